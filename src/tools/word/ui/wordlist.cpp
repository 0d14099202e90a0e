// The "Word" tab widget.
#include "tools/word/ui/wordlist.h"

#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/data_table_export.h"
#include "corpus/tables/list_types.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/word/engine/searcher_wordlist.h"
#include "tools/word/engine/searcher_wordlist_ref.h"
#include "tools/word/engine/wordlist_list_types.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Prefix passed to the base widget for reporting the time a run took.
const QString kTimeLabel = QStringLiteral("Time taken (creating word list results): ");

} // namespace

Wordlist::Wordlist(QWidget *mainWindow, const QString &corpusPath)
    : ListToolWidget(QStringLiteral("Word"), mainWindow, kTimeLabel, corpusPath),
      m_controller(new wordlist::Controller(this)), m_viewer(new wordlist::Viewer(this))
{
    // Registering the metatype lets WordListResult travel through queued signal connections.
    qRegisterMetaType<WordListResult>();
    placeParts(m_controller, m_viewer, m_viewer->tableWidget,
               {QStringLiteral("wordlist_info"), QStringLiteral("wordlist")});
    connect(m_controller, &SearchBarFrame::signalStart, this, &Wordlist::findHitsAI);
    // The viewer's double-clicked text is re-emitted as a QVariant on the tab's own signal.
    connect(m_viewer, &wordlist::Viewer::doubleClickAction, this,
            [this](const QString &text) { emit doubleClickAction(QVariant(text)); });
}

Wordlist::~Wordlist() = default;

SettingsModule &Wordlist::getSettings()
{
    return wordlist_settings::module();
}

void Wordlist::set_format_and_list_types()
{
    SettingsClass &prefs = wordlist_settings::Preferences();
    // With no corpus, both the list-type choices and the chosen type are cleared.
    if (corpus_path.isEmpty()) {
        prefs.set(QStringLiteral("comboBoxListTypes"), QStringList());
        prefs.set(QStringLiteral("comboBoxListType"), QString());
        return;
    }
    // Read as the main window read the corpus at the pick: waiting for a
    // writer's lock, and a corpus that stays busy worded as there.
    Result<CorpusInfoRecord> info = makeError(QString());
    QString reason;
    {
        // Scoped so that the recorded waits belong to this one read. The failure reason is built
        // while they are still in scope.
        const BusyWaitRun waits; // the waits of this read only
        info = readCorpusInfo(corpus_path);
        if (!info)
            reason = corpusPickFailureReason(info.error().message, waits);
    }
    if (!info) {
        // The tab stays usable: no format, the controls unlocked.
        corpus_format.reset();
        m_controller->enable_wordlist_controls();
        showWarning(QStringLiteral("The selected target corpus \"%1\" could not be loaded.\n"
                                   "Reason: %2")
                        .arg(QFileInfo(corpus_path).fileName(), reason));
        return;
    }
    corpus_format = info->text(QString::fromLatin1(info_key::format));
    // Only a raw-files corpus enables the controls. This matches findHits, which builds the list
    // with the engine for raw files and reads the stored list for other formats.
    if (*corpus_format == QLatin1String(kFormatRawFiles))
        m_controller->enable_wordlist_controls();
    else
        m_controller->disable_wordlist_controls();
    const QStringList types =
        listTypesForIndexerType(info->text(QString::fromLatin1(info_key::indexer_type)), true);
    prefs.set(QStringLiteral("comboBoxListTypes"), types);
    // An existing choice is kept. An empty one takes the first offered type, or an empty text when
    // none is offered.
    if (prefs.toString(QStringLiteral("comboBoxListType")).isEmpty())
        prefs.set(QStringLiteral("comboBoxListType"), types.value(0));
}

void Wordlist::set_list_type(const QString &listType)
{
    wordlist_settings::Preferences().set(QStringLiteral("comboBoxListType"), listType);
    // Changing the type refreshes the sort options, since each list type offers its own sort keys.
    set_sort_by_options();
}

void Wordlist::set_sort_by_options()
{
    m_controller->set_sort_by_options();
}

void Wordlist::clear_tool()
{
    m_viewer->clear_view();
    m_controller->clear_search();
}

void Wordlist::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    setFocus();
}

Wordlist::Records Wordlist::buildRecords() const
{
    Records r;
    const SettingsClass &controllers = wordlist_settings::Controllers();
    const SettingsClass &prefs = wordlist_settings::Preferences();
    fillSearchRecords(SearchRecordSources{controllers, dialog_adv_search_settings::Controllers(),
                                          corpus_path, true},
                      r.params, r.context, r.sql);
    // Values below 1 are raised to 1, so a spin box at 0 still means at least one occurrence.
    r.params.min_freq = std::max(1, controllers.toInt(QStringLiteral("spinBoxWordMinFreq")));
    r.params.min_range = std::max(1, controllers.toInt(QStringLiteral("spinBoxWordMinRange")));
    // The combo box holds a label such as "Frequency"; an unknown label becomes "type".
    r.params.sort_by =
        wordlist::sortKeyOfLabel(controllers.toString(QStringLiteral("comboBoxWordSortBy")));
    r.params.invert_order = controllers.toBool(QStringLiteral("checkBoxWordInvert"));
    // Lower-cased because the list-type table matches only lower-case names.
    r.params.list_type = prefs.toString(QStringLiteral("comboBoxListType")).toLower();
    r.params.corpus_format = corpus_format.value_or(QString());
    // Settings are copied now, so later edits in the interface do not reach the running worker.
    takeRunCopies(r.params);
    return r;
}

void Wordlist::findHits()
{
    Records records = buildRecords();
    const QString refusal = startRefusal(records.params.search_query, false);
    // A refusal returns before the view is cleared, so the previous results stay visible.
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    markRunStart();
    m_viewer->clear_view();

    std::unique_ptr<SearchWorker> worker;
    // A generic lambda, so both worker types get the same two connections. W is the concrete class
    // whose signal members are named.
    auto connectCommon = [this](auto *w) {
        using W = std::remove_pointer_t<decltype(w)>;
        connect(w, &W::signalTime, this, &Wordlist::signalTime);
        connect(w, &W::signalResult, this, &Wordlist::showResults);
    };
    // Raw files, or a format that could not be read, build the list with the engine. Any other
    // format reads the stored list from the corpus at corpus_path.
    if (records.params.corpus_format == QLatin1String(kFormatRawFiles) ||
        records.params.corpus_format.isEmpty()) {
        auto *w = new SearcherWordList(records.params, records.context, records.sql);
        connectCommon(w);
        worker.reset(w);
    } else {
        auto *w = new SearcherWordListRef(WordListRefParams{corpus_path}, records.params);
        connectCommon(w);
        worker.reset(w);
    }
    // The unique_ptr is moved, so the tab keeps no pointer to the worker.
    startWorker(m_runner, std::move(worker));
}

void Wordlist::showResults(const WordListResult &result)
{
    // The copy is cheap because the rows are implicitly shared. Only the two display settings are
    // overwritten, from the global Statistics settings.
    WordListResult shown = result;
    shown.float_precision = Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"));
    shown.norm_freq_scaler = Global::Statistics().toInt(QStringLiteral("spinBoxNormFreq"));
    // The list type is read from the settings at display time, not from the run's record.
    m_viewer->show_results(
        shown,
        wordlist_settings::Preferences().toString(QStringLiteral("comboBoxListType")).toLower());
}

} // namespace lexmera
