// The Wordcloud's bar and its appearance tool box.
#include "tools/wordcloud/ui/wordcloud_controller.h"

#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "tools/wordcloud/ui/appearance_pages.h"
#include "tools/wordcloud/ui/widget_mask_options.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {
namespace wordcloud {

namespace {

// AdjustToContents widens the list to its longest item. Minimum lets it grow but not shrink below
// that width, and Fixed keeps its height.
QComboBox *sizedList(const QString &objectName)
{
    auto *list = new QComboBox;
    list->setObjectName(objectName);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return list;
}

// The scroll area of the bar's row. It asks for the row's whole width (a
// plain QScrollArea caps its size hint at a few dozen characters) and gives
// way below it: a bar wide enough shows the row whole, a narrower one
// scrolls it.
class RowScrollArea : public QScrollArea
{
public:
    QSize sizeHint() const override
    {
        // With no row widget set, the hint counts only the frame.
        const int row = widget() ? widget()->sizeHint().width() : 0;
        return QSize(row + 2 * frameWidth(), QScrollArea::sizeHint().height());
    }
};

} // namespace

Controller::Controller(QWidget *parent) : SearchBar(parent)
{
    scrollArea = new RowScrollArea;
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The horizontal bar is always shown, so the bar's height stays the same whether or not the
    // row overflows; syncHeight counts the scroll bar in.
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // When the bar is wider than the row, the row is stretched to fill the area.
    scrollArea->setWidgetResizable(true);

    m_row = new QWidget;
    auto *row = new QHBoxLayout(m_row);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    comboBoxSource = new QComboBox;
    comboBoxSource->setObjectName(QStringLiteral("comboBoxSource"));
    comboBoxSource->addItem(QStringLiteral("Scratchpad"));
    comboBoxLabel = sizedList(QStringLiteral("comboBoxLabel"));
    comboBoxValue = sizedList(QStringLiteral("comboBoxValue"));
    spinBoxMaxWords = new QSpinBox;
    spinBoxMaxWords->setObjectName(QStringLiteral("spinBoxMaxWords"));
    // 0 to 9999 words.
    spinBoxMaxWords->setRange(0, 9999);
    pushButtonStart = new QPushButton(QStringLiteral("Start"));
    pushButtonStart->setObjectName(QStringLiteral("pushButtonStart"));
    row->addWidget(boldLabel(QStringLiteral("Source")));
    row->addWidget(comboBoxSource);
    row->addWidget(boldLabel(QStringLiteral("Output label")));
    row->addWidget(comboBoxLabel);
    row->addWidget(boldLabel(QStringLiteral("Output value")));
    row->addWidget(comboBoxValue);
    row->addWidget(boldLabel(QStringLiteral("Max. Words")));
    row->addWidget(spinBoxMaxWords);
    scrollArea->setWidget(m_row);

    // "Start" follows the row outside its scroll area, so that it stays whole
    // in view when the row scrolls; the free space comes after it.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(scrollArea);
    layout->addWidget(pushButtonStart, 0, Qt::AlignTop);
    layout->addStretch(1);

    connect(pushButtonStart, &QPushButton::clicked, this, &Controller::signalStart);
    setupInterface();
    updateSizing();
}

void Controller::setupInterface()
{
    // settingsIO is made only once; a later call only reloads the values.
    if (!settingsIO)
        settingsIO =
            new SettingsIO(this, wordcloud_settings::module().find(QStringLiteral("Controllers")));
    settingsIO->setValues();
}

void Controller::updateSizing()
{
    // Example: the constructor and a resize in the same turn of the event loop lead to a single
    // syncHeight.
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, &Controller::syncHeight);
}

void Controller::resizeEvent(QResizeEvent *event)
{
    SearchBar::resizeEvent(event);
    updateSizing();
}

void Controller::syncHeight()
{
    m_syncPending = false;
    // Activating first makes the row's size hint reflect its current contents.
    m_row->layout()->activate();
    // Takes the larger of the scroll bar's hint and the style's extent, since the bar is always
    // shown.
    const int bar = std::max(scrollArea->horizontalScrollBar()->sizeHint().height(),
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Example: a row hint of 24, a bar of 16 and no frame give 40.
    const int height = m_row->layout()->sizeHint().height() + bar + 2 * scrollArea->frameWidth();
    // setFixedHeight causes a resize and another sync. That sync finds the height unchanged and
    // stops here, so there is no loop.
    if (scrollArea->height() != height || maximumHeight() != height) {
        scrollArea->setFixedHeight(height);
        setFixedHeight(height);
        updateGeometry();
    }
    // Applies the new fixed height to the parent's layout at once, instead of waiting for its next
    // pass.
    if (QWidget *owner = parentWidget(); owner && owner->layout()) {
        owner->layout()->invalidate();
        owner->layout()->activate();
    }
}

// The pages are made without a parent; adding them to the tool box puts them under it.
ViewController::ViewController(QWidget *parent, const GetBaseNames &paths) : QWidget(parent)
{
    auto *group = new QGroupBox(QStringLiteral("Appearance"));
    toolbox = new WidgetArrowToolBox;
    toolbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    scratchpad = new WidgetScratchPad;
    mask_options = new WidgetMaskOptions(nullptr, paths);
    color_options = new WidgetColorOptions(nullptr, paths);
    font_options = new WidgetFontOptions;
    toolbox->addItem(scratchpad, QStringLiteral("Scratchpad"));
    toolbox->addItem(mask_options, QStringLiteral("Mask settings"));
    toolbox->addItem(color_options, QStringLiteral("Color settings"));
    toolbox->addItem(font_options, QStringLiteral("Font settings"));
    toolbox->setCurrentIndex(0);

    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(toolbox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(group);

    connect(toolbox, &QToolBox::currentChanged, this, &ViewController::setUpPage);
}

void ViewController::setUpPage(int index)
{
    QWidget *page = toolbox->widget(index);
    // The ready flag is set even before any types arrive, so a later set_mask_types fills the page
    // at once.
    if (page == mask_options && !m_maskPageReady) {
        m_maskPageReady = true;
        if (m_hasMaskTypes)
            mask_options->set_mask_types(m_categories, m_mask);
    } else if (page == color_options && !m_colorPageReady) {
        m_colorPageReady = true;
        if (m_hasColormapTypes)
            color_options->set_colormap_types(m_families, m_theme);
    } else if (page == font_options && !m_fontPageReady) {
        m_fontPageReady = true;
        // The stored family is read before add_fonts, because adding items to an empty combo box
        // makes the first item current. A family not in the list gives index -1, which leaves no
        // family selected.
        if (font_options->fontComboBox->count() == 0) {
            const QString kept =
                wordcloud_settings::module()
                    .get(QStringLiteral("Controllers"), QStringLiteral("fontComboBox"))
                    .toString();
            font_options->add_fonts();
            font_options->fontComboBox->setCurrentIndex(font_options->fontComboBox->findText(
                kept, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    }
}

// The values are always kept, so a page first opened later still gets them.
void ViewController::set_colormap_types(const QStringList &families, const QString &theme)
{
    m_families = families;
    m_theme = theme;
    m_hasColormapTypes = true;
    if (m_colorPageReady)
        color_options->set_colormap_types(families, theme);
}

void ViewController::set_mask_types(const QStringList &categories, const QString &current)
{
    m_categories = categories;
    m_mask = current;
    m_hasMaskTypes = true;
    if (m_maskPageReady)
        mask_options->set_mask_types(categories, current);
}

} // namespace wordcloud
} // namespace lexmera
