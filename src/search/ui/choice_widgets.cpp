// Searchable choice lists for the metadata filter dialog; see choice_widgets.h.
#include "search/ui/choice_widgets.h"

#include "search/ui/flow_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace {

// Lower bound for computeWidth: a list with a short title and short options is still this wide.
constexpr int kMinimumListWidth = 160;
// Serves both as the list's minimum height and as the height sizeHint reports.
constexpr int kListHeight = 300;
// The chip footer never gets shorter than this, even when no chip is shown.
constexpr int kChipFooterMinHeight = 30;

} // namespace

// The remove button calls ON_REMOVE with the chip's own text, so one callback can serve many
// chips.
ChoiceChip::ChoiceChip(const QString &text, std::function<void(const QString &)> on_remove,
                       QWidget *parent)
    : QFrame(parent), m_text(text), m_onRemove(std::move(on_remove))
{
    setObjectName(QStringLiteral("ChoiceChip"));
    setStyleSheet(QStringLiteral("#ChoiceChip { border: 1px solid #c9c9c9; border-radius: 10px; "
                                 "background: #f5f5f5; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 1, 4, 1);
    layout->setSpacing(4);
    label = new QLabel(text);
    layout->addWidget(label);
    auto *button = new QToolButton;
    button->setText(QStringLiteral("×"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Remove"));
    button->setStyleSheet(QStringLiteral("font-weight: bold;"));
    removeButton = button;
    layout->addWidget(button);
    // An empty callback makes the button do nothing.
    connect(button, &QToolButton::clicked, this, [this] {
        if (m_onRemove)
            m_onRemove(m_text);
    });
}

ChoiceWidget::ChoiceWidget(const QString &title, const QStringList &options, QWidget *parent,
                           bool show_chips)
    : QFrame(parent), m_showChips(show_chips)
{
    setObjectName(QStringLiteral("ChoiceWidget"));
    setStyleSheet(QStringLiteral("#ChoiceWidget { border: 1px solid #d0d0d0; border-radius: 10px; "
                                 "background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 600;"));
    badge = new QLabel(QStringLiteral("0"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(24);
    badge->setStyleSheet(QStringLiteral("border-radius: 10px; padding: 2px 6px; "
                                        "background: #2b78ff; color: white; font-weight: 600;"));
    header->addWidget(titleLabel);
    header->addWidget(badge);
    header->addStretch();
    layout->addLayout(header);

    searchEdit = new QLineEdit;
    searchEdit->setPlaceholderText(QStringLiteral("search"));
    searchEdit->setStyleSheet(QStringLiteral("QLineEdit { padding: 6px 8px; border: 1px solid "
                                             "#cfcfcf; border-radius: 6px; }"));
    layout->addWidget(searchEdit);
    // Every keystroke re-filters which options are visible; ticks are kept on hidden options.
    connect(searchEdit, &QLineEdit::textChanged, this, &ChoiceWidget::applySearch);

    all_cb = new QCheckBox(QStringLiteral("All"));
    // Tri-state so the box can show "some ticked". Its state is only set from _option_changed.
    all_cb->setTristate(true);
    layout->addWidget(all_cb);
    // Connected to clicked, which fires only on user clicks, so the setCheckState call in
    // _option_changed does not call back into onAllClicked.
    connect(all_cb, &QCheckBox::clicked, this, &ChoiceWidget::onAllClicked);

    optionScroll = new QScrollArea;
    optionScroll->setFrameShape(QFrame::NoFrame);
    // The options sit on the list's white card, not on a grey viewport.
    optionScroll->setStyleSheet(
        QStringLiteral("QScrollArea { border: none; background: transparent; } "
                       "#qt_scrollarea_viewport, #ChoiceOptions { background: transparent; }"));
    optionScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The option content follows the scroll area's width, and since horizontal scrolling is off,
    // the width comes from applyWidth.
    optionScroll->setWidgetResizable(true);
    m_optionContent = new QWidget;
    m_optionContent->setObjectName(QStringLiteral("ChoiceOptions"));
    auto *optionLayout = new QVBoxLayout(m_optionContent);
    optionLayout->setContentsMargins(0, 0, 0, 0);
    optionLayout->setSpacing(2);
    m_options.reserve(size_t(options.size()));
    for (const QString &option : options) {
        auto *box = new QCheckBox(option);
        optionLayout->addWidget(box);
        m_options.push_back({option, box});
        // For repeated option texts, emplace keeps the first box in m_byText, so option_cb returns
        // the first one while m_options keeps both.
        m_byText.emplace(option, box);
        // Any option tick, whether from the user, a chip or code, recomputes the "All" state, the
        // chips and the badge.
        connect(box, &QCheckBox::stateChanged, this, [this] { _option_changed(); });
    }
    optionLayout->addStretch();
    optionScroll->setWidget(m_optionContent);
    layout->addWidget(optionScroll, 1);

    // Owned by the list even when the chips are not shown.
    chipFooter = new QWidget(this);
    m_chipLayout = new FlowLayout(chipFooter, 0, 6, 6);
    chipFooter->setMinimumHeight(kChipFooterMinHeight);
    if (m_showChips)
        layout->addWidget(chipFooter);
    else
        chipFooter->hide();

    setMinimumHeight(kListHeight);
    // Fixed horizontally, with the minimum and maximum width made equal by applyWidth; the list
    // grows only in height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    applyWidth();
    // Style sheets and fonts settle once the list is shown: measure again then.
    QTimer::singleShot(0, this, &ChoiceWidget::applyWidth);
    // The boxes start unticked, so this shows "All" unchecked and a badge of "0".
    _option_changed();
}

QCheckBox *ChoiceWidget::option_cb(const QString &option) const
{
    const auto it = m_byText.find(option);
    return it == m_byText.end() ? nullptr : it->second;
}

QStringList ChoiceWidget::selected_options() const
{
    QStringList out;
    for (const OptionBox &o : m_options)
        if (o.box->isChecked())
            out << o.text;
    return out;
}

// Counts the ticked boxes and derives the "All" state. With 2 of 5 ticked it becomes
// PartiallyChecked and the badge reads "2". With no options, ticked and total are both 0 and the
// first test wins, giving Unchecked.
void ChoiceWidget::_option_changed()
{
    int ticked = 0;
    for (const OptionBox &o : m_options)
        ticked += o.box->isChecked() ? 1 : 0;
    {
        // Blocks all_cb's signals so the state change does not reach listeners as if it were a
        // user edit.
        const QSignalBlocker blocker(all_cb);
        const int total = int(m_options.size());
        all_cb->setCheckState(ticked == 0       ? Qt::Unchecked
                              : ticked == total ? Qt::Checked
                                                : Qt::PartiallyChecked);
    }
    if (m_showChips)
        rebuildChips();
    badge->setText(QString::number(ticked));
}

void ChoiceWidget::applySearch(const QString &text)
{
    // Case-insensitive substring match on the trimmed text: "  nov" shows "November". An empty
    // field shows every option.
    const QString needle = text.trimmed().toLower();
    for (const OptionBox &o : m_options)
        o.box->setVisible(needle.isEmpty() || o.text.toLower().contains(needle));
    // Resizes the content to the options that remain visible, so the scroll range follows the
    // filter.
    m_optionContent->adjustSize();
}

void ChoiceWidget::onAllClicked(bool checked)
{
    // A click leaves the box partly checked or checked (both count as checked)
    // or unchecked; every option, hidden ones too, follows it.
    for (const OptionBox &o : m_options) {
        // Blocking each box stops a separate _option_changed call and stateChanged notice per
        // option; the single call below refreshes everything once.
        const QSignalBlocker blocker(o.box);
        o.box->setChecked(checked);
    }
    _option_changed();
}

// Takes the widest of four parts: title plus badge plus 24, the search field, the "All" box, and
// the widest option plus the scroll bar plus 16. It then adds 24, with 160 as the floor. If the
// widest option is 120, the scroll bar 15 and the others smaller, the result is 120+15+16+24 =
// 175.
int ChoiceWidget::computeWidth() const
{
    const int titleWidth = titleLabel->sizeHint().width() + badge->sizeHint().width() + 24;
    int widest = 0;
    for (const OptionBox &o : m_options)
        widest = std::max(widest, o.box->sizeHint().width());
    const int optionWidth = widest + optionScroll->verticalScrollBar()->sizeHint().width() + 16;
    const int content = std::max(
        {titleWidth, searchEdit->sizeHint().width(), all_cb->sizeHint().width(), optionWidth});
    return std::max(kMinimumListWidth, content + 24);
}

void ChoiceWidget::applyWidth()
{
    const int width = computeWidth();
    setMinimumWidth(width);
    // Setting minimum and maximum to the same value fixes the width, so a layout cannot stretch or
    // squeeze the list.
    setMaximumWidth(width);
}

QSize ChoiceWidget::sizeHint() const
{
    // Once applyWidth has run, the fixed width is reported; before that the width is computed on
    // the spot. The height is always kListHeight.
    const int width = minimumWidth() > 0 ? minimumWidth() : computeWidth();
    return QSize(width, kListHeight);
}

QSize ChoiceWidget::minimumSizeHint() const
{
    // Equal to sizeHint, so a layout never offers less than the full list.
    return sizeHint();
}

void ChoiceWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The chips reflow to the new width only when they are shown.
    if (m_showChips)
        layoutChips();
}

// Removes every chip and creates one per ticked box, in option order, so the chips always mirror
// the ticks.
void ChoiceWidget::rebuildChips()
{
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Hidden at once but deleted later, because a chip's own remove click reaches this
            // code through setChecked, stateChanged and _option_changed while its button is still
            // signalling.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const OptionBox &o : m_options) {
        if (!o.box->isChecked())
            continue;
        QCheckBox *box = o.box;
        m_chipLayout->addWidget(new ChoiceChip(
            o.text,
            [this, box](const QString &) {
                // setChecked emits stateChanged only on a real change, so the explicit call
                // refreshes the list even when the box was already unticked.
                box->setChecked(false);
                _option_changed();
            },
            chipFooter));
    }
    layoutChips();
    // Lays the chips out again after the event loop has run, when the new chips and the footer
    // have their real sizes.
    QTimer::singleShot(0, this, &ChoiceWidget::layoutChips);
}

// Before the footer is first shown its width is 0, so the list's width less 24 (at least 1) is
// used instead. The height is the layout's height for that width, but at least
// kChipFooterMinHeight, and it is fixed so the footer neither clips nor leaves a gap.
void ChoiceWidget::layoutChips()
{
    int width = chipFooter->width();
    if (width <= 0)
        width = std::max(1, this->width() - 24);
    const int height = std::max(kChipFooterMinHeight, m_chipLayout->heightForWidth(width));
    chipFooter->setFixedHeight(height);
    m_chipLayout->setGeometry(QRect(0, 0, width, height));
}

ChoicesWidget::ChoicesWidget(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    scrollArea = new QScrollArea;
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowWidget = new QWidget;
    m_row = new QHBoxLayout(rowWidget);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(10);
    // The stretch stays as the row's last item, so the lists pack to the left.
    m_row->addStretch();
    scrollArea->setWidget(rowWidget);
    outer->addWidget(scrollArea);
}

void ChoicesWidget::add_choice(ChoiceWidget *choice_widget)
{
    // Inserting at count()-1 puts the new list just before the stretch: with two lists the count
    // is 3 and the new one goes to index 2.
    m_row->insertWidget(m_row->count() - 1, choice_widget);
    refresh_layout();
}

void ChoicesWidget::refresh_layout()
{
    // adjustSize lets the row take the new list's width, and invalidate followed by activate
    // re-runs the layout at once, so the scroll range includes it.
    rowWidget->adjustSize();
    m_row->invalidate();
    m_row->activate();
}

void ChoicesWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred until after the show event, when the widgets have their shown sizes.
    QTimer::singleShot(0, this, &ChoicesWidget::refresh_layout);
}

} // namespace lexmera
