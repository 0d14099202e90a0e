// The metadata filter dialog of a corpus pane; see corpus_metadata_dialog.h.
#include "search/ui/corpus_metadata_dialog.h"

#include "search/doc_filter_manager.h"
#include "search/ui/choice_widgets.h"
#include "search/ui/corpus_list_viewer.h"
#include "widgets/dialog_geometry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Each tick restarts this single-shot wait, so ticks 50 ms apart keep postponing it, and the
// filter is stored once, 120 ms after the last one.
constexpr int kApplyDelayMs = 120;

} // namespace

CorpusMetadataDialog::CorpusMetadataDialog(CorpusListViewer *pane) : QDialog(pane), m_pane(pane)
{
    setWindowTitle(QStringLiteral("Corpus Metadata"));
    setModal(true);
    apply_dialog_geometry(pane, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);

    timerApply = new QTimer(this);
    timerApply->setSingleShot(true);
    timerApply->setInterval(kApplyDelayMs);
    connect(timerApply, &QTimer::timeout, this, &CorpusMetadataDialog::applyFilter);

    choices = new ChoicesWidget;
    layout->addWidget(choices, 1);
    const auto restart = [this] { timerApply->start(); };
    // One choice list per visible column, in the pane's order, offering that column's distinct
    // values; the title falls back to the column name when it has no display name. lists keeps the
    // same order.
    for (const QString &column : pane->metadata_columns) {
        auto *list = new ChoiceWidget(pane->metadata_display_names.value(column, column),
                                      pane->metadata_options(column), nullptr, false);
        choices->add_choice(list);
        lists.emplace_back(column, list);
    }
    tickStoredFilter();
    // Connected after the stored filter is ticked: only the user's changes
    // start the timer.
    for (const auto &[column, list] : lists) {
        for (const ChoiceWidget::OptionBox &o : list->option_cbs())
            connect(o.box, &QCheckBox::stateChanged, this, restart);
        connect(list->all_cb, &QCheckBox::stateChanged, this, restart);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    pushButtonClear = new QPushButton(QStringLiteral("Clear"));
    pushButtonClose = new QPushButton(QStringLiteral("Close"));
    pushButtonClose->setDefault(true);
    buttons->addWidget(pushButtonClear);
    buttons->addWidget(pushButtonClose);
    layout->addLayout(buttons);
    connect(pushButtonClear, &QPushButton::clicked, this, &CorpusMetadataDialog::clearFilter);
    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(this, &QDialog::finished, this, &CorpusMetadataDialog::applyPending);
}

void CorpusMetadataDialog::tickStoredFilter()
{
    const QString path = m_pane->corpus_path;
    const QString role = m_pane->role();
    // The filter is looked up by corpus path and role ("target" or "reference"), so the two panes
    // keep separate filters for the same file.
    const DocFilter filter = doc_filter_manager().read(
        [&](const DocFilterStore &store) { return store.get_filter(path, role); });
    for (const auto &[column, list] : lists) {
        const auto it = filter.find(column);
        // A column missing from the stored filter starts with nothing ticked.
        if (it == filter.end())
            continue;
        for (const QString &value : it->second) {
            // A stored value that is no longer offered is not shown.
            if (QCheckBox *box = list->option_cb(value)) {
                // The box's signals stay blocked while it is ticked; the list's own state is
                // brought up to date once per column by the _option_changed call below.
                const QSignalBlocker blocker(box);
                box->setChecked(true);
            }
        }
        list->_option_changed();
    }
}

void CorpusMetadataDialog::applyFilter()
{
    // Stopping the timer here means a direct call, such as from applyPending, is not followed by a
    // second store when a pending timeout fires.
    timerApply->stop();
    QMap<QString, QStringList> filter;
    for (const auto &[column, list] : lists) {
        const QStringList ticked = list->selected_options();
        // A column with no ticked option is left out of the map, so unticking everything stores an
        // empty filter.
        if (!ticked.isEmpty())
            filter.insert(column, ticked);
    }
    const QString path = m_pane->corpus_path;
    const QString role = m_pane->role();
    doc_filter_manager().write(
        [&](DocFilterStore &store) { store.set_filter(path, filter, role); });
    // Both the badge and addFiles read the stored filter, so they must come after the write.
    m_pane->update_filter_badge();
    m_pane->addFiles();
}

void CorpusMetadataDialog::clearFilter()
{
    // With the timer stopped and the unticking done under blocked signals, no delayed applyFilter
    // can store the old ticks again after the clear.
    timerApply->stop();
    const QString path = m_pane->corpus_path;
    const QString role = m_pane->role();
    doc_filter_manager().write([&](DocFilterStore &store) { store.clear_filter(path, role); });
    for (const auto &[column, list] : lists) {
        for (const ChoiceWidget::OptionBox &o : list->option_cbs()) {
            const QSignalBlocker blocker(o.box);
            o.box->setChecked(false);
        }
        list->_option_changed();
    }
    m_pane->update_filter_badge();
    m_pane->addFiles();
}

void CorpusMetadataDialog::applyPending()
{
    // Connected to finished, so a change made less than 120 ms before Close, Escape or any other
    // end of the dialog is still stored. An idle timer means nothing is pending.
    if (timerApply->isActive())
        applyFilter();
}

} // namespace lexmera
