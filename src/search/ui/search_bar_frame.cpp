// Shared search-bar behaviour.
#include "search/ui/search_bar_frame.h"

#include "base/global.h"
#include "search/full_regex_processor.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/dialog_adv_search.h"
#include "widgets/bold_label.h"
#include "widgets/named_widget.h"
#include "widgets/settings_io.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <algorithm>

namespace lexmera {

namespace {

// These object names are also the field names in both records, so findChild, updateInterface and
// the copies between the bar's record and the advanced-search record all use the same strings.
const QString kWords = QStringLiteral("checkBoxWords");
const QString kCase = QStringLiteral("checkBoxCase");
const QString kRegex = QStringLiteral("checkBoxRegex");
const QString kFullRegex = QStringLiteral("checkBoxFullRegex");

// The widget of the search row (the search box, "Start", "Adv Search", "AI
// Search"). The other rows may be wider than the scroll area's view and are
// reached by its scroll bar; this one is kept no wider than the view, so the
// box gives up its spare width (down to its minimum) before "Start" leaves
// the view. A control of the row that is disabled while it has the focus
// ("Start" for the length of a run) hands the focus to the first usable
// control of the row, the search box unless it is locked: Qt would pass it
// to the next control of the focus chain and the scroll area scroll that
// into view, taking the box out of it.
class SearchRow : public QWidget
{
public:
    SearchRow(QScrollArea *area, QBoxLayout *rows) : m_view(area->viewport()), m_rows(rows)
    {
        // As high as its controls: spare height stays with the rows' layout.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The viewport's resizes reach eventFilter, so the row's maximum width follows the view's
        // width.
        m_view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::Resize)
            followView();
        // The event is never consumed here, so the view still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        // The row's minimum changes with the font (the layout has taken it
        // in by now).
        if (event->type() == QEvent::LayoutRequest)
            followView();
        return QWidget::event(event);
    }

    bool focusNextPrevChild(bool next) override
    {
        QWidget *leaving = window()->focusWidget();
        // Only a focused control that is disabled and inside this row is handled here; every other
        // focus move takes Qt's usual path.
        if (!leaving || leaving->isEnabled() || !isAncestorOf(leaving))
            return QWidget::focusNextPrevChild(next);
        // Controls are tried in layout order (the search box first), skipping the one losing the
        // focus and any that is disabled, hidden or not reachable by Tab.
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget *control = layout()->itemAt(i)->widget();
            if (control && control != leaving && control->isEnabled() && control->isVisible() &&
                (control->focusPolicy() & Qt::TabFocus)) {
                control->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
        return false; // Qt clears the focus; nothing scrolls
    }

private:
    void followView()
    {
        // The rows' layout margins are subtracted from the view's width; e.g. a view 800 wide with
        // margins of 9 on each side gives a maximum of 782, while a view 400 wide with a row
        // minimum of 500 keeps 500.
        const QMargins margins = m_rows->contentsMargins();
        // A view narrower than the row's minimum keeps the row at that
        // minimum, "Start" beside the box at its least width; the scroll bar
        // reaches what lies past the view.
        setMaximumWidth(std::max(minimumSizeHint().width(),
                                 m_view->width() - margins.left() - margins.right()));
    }

    QWidget *m_view;
    QBoxLayout *m_rows;
};

} // namespace

SearchBarFrame::SearchBarFrame(QWidget *parent) : SearchBar(parent) {}

AdvancedSearchDialog *SearchBarFrame::advancedSearchDialog() const
{
    // Null while no dialog is stored or when the stored one is not an AdvancedSearchDialog.
    return qobject_cast<AdvancedSearchDialog *>(dialogAdvancedSearch);
}

SettingsClass *SearchBarFrame::record() const
{
    // Null until bindControls has created the binding.
    return settingsIO ? settingsIO->settings() : nullptr;
}

void SearchBarFrame::addFullRegexCheckBox()
{
    // Must run after the form exists and before bindControls, which looks the new box up by its
    // object name.
    auto *regex = findChild<QCheckBox *>(kRegex);
    Q_ASSERT(regex && regex->parentWidget());
    checkBoxFullRegex = new QCheckBox(QStringLiteral("Full Regex"), regex->parentWidget());
    checkBoxFullRegex->setObjectName(kFullRegex);
    QWidget *row = regex->parentWidget();
    // The new box goes into the first box layout under the row that holds "Regex"; if none holds
    // it, the box is left unplaced.
    for (auto *layout : row->findChildren<QBoxLayout *>()) {
        const int index = layout->indexOf(regex);
        if (index >= 0) {
            layout->insertWidget(index + 1, checkBoxFullRegex);
            return;
        }
    }
}

void SearchBarFrame::createAdvancedSearchDialog(bool listOnly)
{
    // The cast gives both branches of the conditional one common type.
    AdvancedSearchDialog *dialog =
        listOnly ? static_cast<AdvancedSearchDialog *>(new DialogAdvancedSearchListOnly(this))
                 : new DialogAdvancedSearch(this);
    // Modal although it is shown later with show(): other windows are blocked while it is open,
    // with no nested event loop.
    dialog->setModal(true);
    dialog->resize(600, 600);
    dialogAdvancedSearch = dialog;
}

void SearchBarFrame::bindControls(SettingsClass *controllers)
{
    comboBoxSearchTerm = findChild<QComboBox *>(QStringLiteral("comboBoxSearchTerm"));
    // Needs comboBoxSearchTerm found first; holdSearchRowToView asserts on it and returns early
    // without it.
    holdSearchRowToView();
    checkBoxWords = findChild<QCheckBox *>(kWords);
    checkBoxCase = findChild<QCheckBox *>(kCase);
    checkBoxRegex = findChild<QCheckBox *>(kRegex);
    // Null on tabs where addFullRegexCheckBox was not run.
    checkBoxFullRegex = findChild<QCheckBox *>(kFullRegex);
    checkBoxAdvSearch = findChild<QCheckBox *>(QStringLiteral("checkBoxAdvSearch"));
    checkBoxAISearch = findChild<QCheckBox *>(QStringLiteral("checkBoxAISearch"));
    pushButtonStart = findChild<QPushButton *>(QStringLiteral("pushButtonStart"));
    // Created last, after every control is found; from here on record() is non-null.
    settingsIO = new SettingsIO(this, controllers);
}

void SearchBarFrame::setupInterface()
{
    // The controls take the record's values first, so the couplings below start from the stored
    // state. Full Regex goes before toggleAdvancedSearch, which returns early while it is on.
    settingsIO->setValues();
    applyFullRegexMode();
    // False, so filling the bar never opens the dialog.
    toggleAdvancedSearch(false);
    // Repeated searches may appear in the history, and no completion is offered from it.
    comboBoxSearchTerm->setDuplicatesEnabled(true);
    comboBoxSearchTerm->setCompleter(nullptr);
}

void SearchBarFrame::setupConnections()
{
    // Enter does not add an item of its own; addSearchItem maintains the history.
    comboBoxSearchTerm->setInsertPolicy(QComboBox::NoInsert);
    connect(pushButtonStart, &QPushButton::clicked, this, &SearchBarFrame::signalStart);
    // Slots run in the order they were connected, so signalStart listeners see the text before
    // addSearchItem puts it into the history.
    connect(comboBoxSearchTerm->lineEdit(), &QLineEdit::returnPressed, this,
            &SearchBarFrame::signalStart);
    connect(comboBoxSearchTerm->lineEdit(), &QLineEdit::returnPressed, this,
            &SearchBarFrame::addSearchItem);
    connect(checkBoxAdvSearch, &QCheckBox::toggled, this,
            [this](bool checked) { toggleAdvancedSearch(checked); });
    // Connected only if createAdvancedSearchDialog ran before this.
    if (AdvancedSearchDialog *dialog = advancedSearchDialog())
        connect(dialog, &AdvancedSearchDialog::signalClosed, this,
                &SearchBarFrame::applyDialogSettings);
    connect(this, &SearchBar::valueChanged, this, &SearchBarFrame::updateInterface);
}

void SearchBarFrame::updateInterface(QWidget *control)
{
    // A null control is ignored.
    if (!control)
        return;
    const QString name = control->objectName();
    // A changed "Regex" only recomputes "Words"; a changed "Full Regex" recomputes the whole mode.
    if (name == kRegex) {
        toggleRegex();
    } else if (name == kFullRegex) {
        applyFullRegexMode();
    }
}

void SearchBarFrame::toggleRegex()
{
    // Only the tick is checked here, not whether the Full Regex box is enabled.
    const bool fullRegexTicked = checkBoxFullRegex && checkBoxFullRegex->isChecked();
    checkBoxWords->setEnabled(!fullRegexTicked && !checkBoxRegex->isChecked());
}

bool SearchBarFrame::fullRegexOn() const
{
    // A box that is ticked but disabled (the corpus lacks the capability) counts as off.
    return checkBoxFullRegex && checkBoxFullRegex->isEnabled() && checkBoxFullRegex->isChecked();
}

void SearchBarFrame::applyFullRegexMode()
{
    if (fullRegexOn()) {
        checkBoxRegex->setChecked(true);
        checkBoxRegex->setEnabled(false);
        checkBoxWords->setChecked(false);
        checkBoxWords->setEnabled(false);
        checkBoxAdvSearch->setChecked(false);
        checkBoxAdvSearch->setEnabled(false);
        // The search box is re-enabled because a ticked "Adv Search" with the term list on may
        // have disabled it.
        comboBoxSearchTerm->setEnabled(true);
        return;
    }
    // "Words" is not enabled here; toggleRegex decides it from "Regex" and "Full Regex".
    checkBoxRegex->setEnabled(true);
    checkBoxAdvSearch->setEnabled(true);
    toggleRegex();
}

void SearchBarFrame::toggleAdvancedSearch(bool show)
{
    // Full Regex wins: "Adv Search" is unticked and the box usable, whatever SHOW says.
    if (fullRegexOn()) {
        checkBoxAdvSearch->setChecked(false);
        comboBoxSearchTerm->setEnabled(true);
        return;
    }
    if (checkBoxAdvSearch->isChecked()) {
        const bool listOn =
            dialog_adv_search_settings::Controllers().toBool(QStringLiteral("groupBoxListSearch"));
        comboBoxSearchTerm->setEnabled(!listOn);
        // The connection passes the new checked state, so only ticking the box opens the dialog;
        // unticking takes the else branch.
        if (show)
            showAdvSearchDialog();
    } else {
        comboBoxSearchTerm->setEnabled(true);
    }
}

void SearchBarFrame::updateSizing()
{
    adjustSize();
    updateGeometry();
    // E.g. a font 16 pixels high gives 3 * (16 + 24) = 120 pixels.
    setMinimumHeight(3 * (fontMetrics().height() + 24));
}

void SearchBarFrame::set_full_regex_available(bool enabled, const QString &tooltip)
{
    // Tabs without the Full Regex box have nothing to change.
    if (!checkBoxFullRegex)
        return;
    {
        // While blocked, the box emits no signals, so the unticking is written into the record
        // directly.
        const QSignalBlocker blocker(checkBoxFullRegex);
        if (!enabled) {
            checkBoxFullRegex->setChecked(false);
            if (SettingsClass *r = record())
                r->set(kFullRegex, false);
        }
        // Enabling the box again does not tick it again.
        checkBoxFullRegex->setEnabled(enabled);
        checkBoxFullRegex->setToolTip(tooltip);
    }
    // Outside the blocker, so the changes applyFullRegexMode makes to the other boxes signal as
    // usual.
    applyFullRegexMode();
}

void SearchBarFrame::update_full_regex_capability(const QString &corpusPath)
{
    const FullRegexCapability capability =
        FullRegexProcessor::get_full_regex_capability(corpusPath);
    // The shared Global field is cleared before the bar's own box and record.
    if (!capability.available)
        Global::Controllers().set(kFullRegex, false);
    // The tip is emptied while the capability is available.
    set_full_regex_available(capability.available,
                             capability.available ? QString() : capability.reason);
}

void SearchBarFrame::set_search_query_hint()
{
    const QString tip = QStringLiteral("Non-token prefix syntax: type_[...]\n"
                                       "Examples: the_[?], the_[ 10]\n"
                                       "Non-token search must attach to the preceding token.");
    comboBoxSearchTerm->setToolTip(tip);
    comboBoxSearchTerm->lineEdit()->setToolTip(tip);
}

void SearchBarFrame::showAdvSearchDialog()
{
    AdvancedSearchDialog *dialog = advancedSearchDialog();
    SettingsClass *own = record();
    // Does nothing before the dialog and the binding exist.
    if (!dialog || !own)
        return;
    SettingsClass &adv = dialog_adv_search_settings::Controllers();
    // The dialog's list group starts from the bar's current options; both records use the same
    // field names.
    for (const QString &field : {kWords, kCase, kRegex})
        adv.set(field, own->toBool(field));
    // Refilled after the copy, so the dialog shows the copied values.
    dialog->setupInterface();
    // Shown without a nested event loop; "Apply" reports through signalClosed.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void SearchBarFrame::applyDialogSettings()
{
    SettingsClass &adv = dialog_adv_search_settings::Controllers();
    // The options come back only while the list group is on; otherwise the bar keeps its own.
    if (adv.toBool(QStringLiteral("groupBoxListSearch"))) {
        if (SettingsClass *own = record()) {
            for (const QString &field : {kWords, kCase, kRegex})
                own->set(field, adv.toBool(field));
        }
    }
    // An empty search text is not added to the history.
    if (!comboBoxSearchTerm->currentText().isEmpty())
        addSearchItem();
    // Virtual, so the tab's own steps run too. applyLock comes last because setupInterface
    // re-enables controls.
    setupInterface();
    applyLock();
}

void SearchBarFrame::applyLock()
{
    if (!m_locked)
        return;
    // "Start", "AI Search" and "Full Regex" are not part of the lock.
    for (QWidget *control : QList<QWidget *>{comboBoxSearchTerm, checkBoxWords, checkBoxCase,
                                             checkBoxRegex, checkBoxAdvSearch}) {
        if (control)
            control->setEnabled(false);
    }
}

void SearchBarFrame::disable_wordlist_controls()
{
    m_locked = true;
    applyLock();
}

void SearchBarFrame::enable_wordlist_controls()
{
    m_locked = false;
    // "Words" is left to toggleRegex, and toggleAdvancedSearch(false) may disable the search box
    // again for the term list without opening the dialog.
    for (QWidget *control :
         QList<QWidget *>{comboBoxSearchTerm, checkBoxCase, checkBoxRegex, checkBoxAdvSearch})
        control->setEnabled(true);
    toggleRegex();
    toggleAdvancedSearch(false);
}

void SearchBarFrame::addSearchItem()
{
    // Blocked so that changing the history emits no signals from the search box.
    const QSignalBlocker blocker(comboBoxSearchTerm);
    const QString text = comboBoxSearchTerm->currentText();
    comboBoxSearchTerm->insertItem(0, text);
    // The typed text is set again, so it stays shown whatever the insertion does to the current
    // item.
    comboBoxSearchTerm->setEditText(text);
}

void SearchBarFrame::clear_search()
{
    comboBoxSearchTerm->clearEditText();
}

void SearchBarFrame::holdSearchRowToView()
{
    // The bar's own scroll area; the dialog it owns has others.
    auto *area = findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *contents = area ? area->widget() : nullptr;
    auto *rows = contents ? qobject_cast<QBoxLayout *>(contents->layout()) : nullptr;
    Q_ASSERT(rows && comboBoxSearchTerm);
    if (!rows || !comboBoxSearchTerm)
        return;
    // Looks for the row layout, among the rows, that holds the search box.
    for (int i = 0; i < rows->count(); ++i) {
        QLayout *row = rows->itemAt(i)->layout();
        if (!row || row->indexOf(comboBoxSearchTerm) < 0)
            continue;
        rows->takeAt(i); // the item is ROW itself, now without a parent
        auto *holder = new SearchRow(area, rows);
        // As a widget's top-level layout it would take the style's margins; zero keeps the
        // controls where they were.
        row->setContentsMargins(0, 0, 0, 0);
        holder->setLayout(row); // the row's controls become the holder's children
        // Put back at the same index, so the order of the rows is kept.
        rows->insertWidget(i, holder);
        return;
    }
}

QVBoxLayout *SearchBarFrame::scrollingRows()
{
    // The bar's own layout, without margins, so the scroll area fills the bar.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Always shown, so the height left for the rows is the same whether or not they are wider than
    // the view.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *contents = new QWidget;
    area->setWidget(contents);
    outer->addWidget(area);
    // This contents layout is the one holdSearchRowToView later finds through the bar's direct
    // scroll-area child.
    return new QVBoxLayout(contents);
}

QHBoxLayout *SearchBarFrame::searchQueryRow()
{
    auto *row = new QHBoxLayout;
    row->addWidget(boldLabel(QStringLiteral("Search Query")));
    // The object names match the constants that bindControls and addFullRegexCheckBox look up.
    row->addWidget(named(new QCheckBox(QStringLiteral("Words")), QStringLiteral("checkBoxWords")));
    row->addWidget(named(new QCheckBox(QStringLiteral("Case")), QStringLiteral("checkBoxCase")));
    row->addWidget(named(new QCheckBox(QStringLiteral("Regex")), QStringLiteral("checkBoxRegex")));
    return row;
}

QHBoxLayout *SearchBarFrame::searchTermRow()
{
    auto *row = new QHBoxLayout;
    auto *search = named(new QComboBox, QStringLiteral("comboBoxSearchTerm"));
    search->setEditable(true);
    search->setMinimumWidth(300);
    search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Stretch 1 gives the box the row's spare width; SearchRow's maximum width makes it give that
    // width back first.
    row->addWidget(search, 1);
    row->addWidget(
        named(new QPushButton(QStringLiteral("Start")), QStringLiteral("pushButtonStart")));
    row->addWidget(
        named(new QCheckBox(QStringLiteral("Adv Search")), QStringLiteral("checkBoxAdvSearch")));
    row->addWidget(
        named(new QCheckBox(QStringLiteral("AI Search")), QStringLiteral("checkBoxAISearch")));
    return row;
}

} // namespace lexmera
