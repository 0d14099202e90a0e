// The "Keyword" tab widget.
#include "tools/keyword/ui/keywordlist.h"

#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "search/doc_filter_manager.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keyword_controller.h"
#include "tools/keyword/ui/keyword_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QPushButton>

namespace lexmera {

namespace {

const QString kTimeLabel = QStringLiteral("Time taken (creating keyword results): ");
const QString kWord = QStringLiteral("Word");

} // namespace

// Sources in search-bar order, with Word last; allowedSources cuts the list to Word alone when
// either corpus is a word list, and updateAvailableSources falls back to Word whenever the stored
// choice is not offered.
const QStringList Keywordlist::AVAILABLE_SOURCES = {
    QStringLiteral("Cluster"), QStringLiteral("N-Gram"), QStringLiteral("Collocate"), kWord};

Keywordlist::Keywordlist(QWidget *mainWindow, const QString &tarCorpusPath,
                         const QString &refCorpusPath)
    : ListToolWidget(QStringLiteral("Keyword"), mainWindow, kTimeLabel),
      m_controller(new keyword::Controller(this)), m_viewer(new keyword::Viewer(this))
{
    // Registering the type lets KeywordSearchResult travel through signalResult as a queued
    // signal, since the worker runs in a thread of its own.
    qRegisterMetaType<KeywordSearchResult>();
    // The target path also becomes the base widget's corpus path; neither setter reads the corpus
    // format, which waits for set_format_and_list_types.
    setTarCorpusPath(tarCorpusPath);
    setRefCorpusPath(refCorpusPath);
    placeParts(m_controller, m_viewer, m_viewer->tableWidget,
               {QStringLiteral("keywordlist_info"), QStringLiteral("keywordlist")});
    connect(m_controller, &SearchBarFrame::signalStart, this, &Keywordlist::findHitsAI);
    // The viewer's double-click value goes out unchanged as the tab's own signal: the type text,
    // or the row's jump record.
    connect(m_viewer, &keyword::Viewer::doubleClickAction, this,
            [this](const QVariant &value) { emit doubleClickAction(value); });
}

Keywordlist::~Keywordlist() = default;

void Keywordlist::setTarCorpusPath(const QString &path)
{
    tarcorpus_path = path;
    ListToolWidget::setCorpusPath(path);
}

void Keywordlist::setRefCorpusPath(const QString &path)
{
    refcorpus_path = path;
}

// Any corpus change made through the base widget's interface goes to the target; the reference
// changes only through setRefCorpusPath.
void Keywordlist::setCorpusPath(const QString &path)
{
    setTarCorpusPath(path);
}

// Target first, then reference, skipping empty paths; with only a reference loaded the list holds
// just that one path.
QStringList Keywordlist::corpusPaths() const
{
    QStringList paths;
    for (const QString &path : {tarcorpus_path, refcorpus_path}) {
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

SettingsModule &Keywordlist::getSettings()
{
    return keyword_settings::module();
}

void Keywordlist::set_format_and_list_types()
{
    SettingsClass &prefs = keyword_settings::Preferences();
    // Without both corpora, the list types and the chosen type are emptied, so the source choice
    // stays disabled until both are loaded.
    if (tarcorpus_path.isEmpty() || refcorpus_path.isEmpty()) {
        prefs.set(QStringLiteral("comboBoxListTypes"), QStringList());
        prefs.set(QStringLiteral("comboBoxListType"), QString());
        updateAvailableSources();
        return;
    }
    // A corpus that cannot be read keeps the list types it had (a search
    // then reports the failure); the reason is shown once here.
    auto read = [this](const QString &path, const QString &role) {
        const BusyWaitRun waits; // the waits of this read only
        Result<KeywordCorpusShape> shape = readKeywordCorpusShape(path);
        if (!shape)
            showWarning(QStringLiteral("The selected %1 corpus \"%2\" could not be loaded.\n"
                                       "Reason: %3")
                            .arg(role, QFileInfo(path).fileName(),
                                 corpusPickFailureReason(shape.error().message, waits)));
        return shape;
    };
    const Result<KeywordCorpusShape> tar = read(tarcorpus_path, QStringLiteral("target"));
    // With the target unreadable, its format is cleared, the wordlist controls are enabled and the
    // reference is not read; the stored list types stay as they were.
    if (!tar) {
        tar_corpus_format.clear();
        enable_wordlist_controls();
        updateAvailableSources();
        return;
    }
    tar_corpus_format = tar->format;
    // A target of raw files enables the wordlist controls, and any other format disables them.
    if (tar_corpus_format == QLatin1String(kFormatRawFiles))
        enable_wordlist_controls();
    else
        disable_wordlist_controls();
    const Result<KeywordCorpusShape> ref = read(refcorpus_path, QStringLiteral("reference"));
    // With the reference unreadable, only its format is cleared; the list types from the last
    // successful read remain.
    if (!ref) {
        ref_corpus_format.clear();
        updateAvailableSources();
        return;
    }
    ref_corpus_format = ref->format;
    // The chosen list type stays when offered exactly (lower case).
    const QStringList types = commonKeywordListTypes(*tar, *ref);
    prefs.set(QStringLiteral("comboBoxListTypes"), types);
    // A stored type that is not offered is replaced by the first common type; when the corpora
    // share no type, value(0) stores an empty type, and guardRefusal then refuses with "cannot be
    // compared".
    if (!types.contains(prefs.toString(QStringLiteral("comboBoxListType"))))
        prefs.set(QStringLiteral("comboBoxListType"), types.value(0));
    updateAvailableSources();
}

QStringList Keywordlist::allowedSources(bool *enabled) const
{
    bool choice = true;
    QStringList sources = AVAILABLE_SOURCES;
    // Three cases: with either corpus missing, all four sources are offered but the choice is
    // disabled; with a word list on either side, only Word is offered and the choice is disabled;
    // otherwise all four are offered and the choice is enabled.
    if (tarcorpus_path.isEmpty() || refcorpus_path.isEmpty()) {
        choice = false;
    } else if (tar_corpus_format == QLatin1String(kFormatWordList) ||
               ref_corpus_format == QLatin1String(kFormatWordList)) {
        sources = QStringList{kWord};
        choice = false;
    }
    if (enabled)
        *enabled = choice;
    return sources;
}

void Keywordlist::updateAvailableSources()
{
    bool enabled = false;
    const QStringList sources = allowedSources(&enabled);
    SettingsClass &controllers = keyword_settings::Controllers();
    // The stored source is written back after the fallback, so the settings always hold what the
    // bar shows; for example, a stored "N-Gram" with a word-list target becomes "Word".
    QString source = controllers.toString(QStringLiteral("comboBoxSource"), kWord);
    if (!sources.contains(source))
        source = kWord;
    controllers.set(QStringLiteral("comboBoxSource"), source);
    m_controller->set_sources(sources, source);
    m_controller->set_source_enabled(enabled);
}

void Keywordlist::set_list_type(const QString &listType)
{
    keyword_settings::Preferences().set(QStringLiteral("comboBoxListType"), listType);
}

void Keywordlist::disable_wordlist_controls()
{
    m_controller->disable_wordlist_controls();
}

void Keywordlist::enable_wordlist_controls()
{
    m_controller->enable_wordlist_controls();
}

void Keywordlist::clear_tool()
{
    // The view is cleared before the search bar.
    m_viewer->clear_view();
    m_controller->clear_search();
}

void Keywordlist::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    // The bar's set-up disables the source choice; the corpora loaded now
    // decide it again, so loading settings does not lock it.
    updateAvailableSources();
    setFocus();
}

Keywordlist::Records Keywordlist::buildRecords() const
{
    Records r;
    // The target's parameters, context and SQL come from the shared search records built from the
    // Keyword and advanced-search controllers; the reference gets only the document-filter terms
    // below.
    fillSearchRecords(SearchRecordSources{keyword_settings::Controllers(),
                                          dialog_adv_search_settings::Controllers(), tarcorpus_path,
                                          true},
                      r.params, r.context, r.sql);
    takeKeywordSettings(r.keyword, r.params);

    // The reference's own document filter, without the fallback to a filter
    // stored for the corpus without a role; never the advanced-search terms.
    const QString ref = refcorpus_path;
    // The reference's filter terms are joined with '|' into one query text.
    r.refSql.search_query = doc_filter_manager()
                                .read([&](const DocFilterStore &store) {
                                    return store.build_sql_terms(
                                        ref, QString::fromLatin1(kDocFilterRoleReference), false);
                                })
                                .join(QLatin1Char('|'));

    KeywordListParams &k = r.keyword;
    // Both paths and the formats last read by set_format_and_list_types go into the keyword
    // record, so the run uses the values held at the time of the click.
    k.tar_corpus_path = tarcorpus_path;
    k.tar_corpus_format = tar_corpus_format;
    k.ref_corpus_path = refcorpus_path;
    k.ref_corpus_format = ref_corpus_format;
    return r;
}

QString Keywordlist::guardRefusal() const
{
    // The checks run in a fixed order and the first match wins; with only a reference loaded, the
    // refusal names the missing target, not the list type.
    if (tarcorpus_path.isEmpty() && refcorpus_path.isEmpty())
        return QStringLiteral("No target or reference corpora have been loaded. Choose them using "
                              "the File Menu->Corpus Manager.");
    if (tarcorpus_path.isEmpty())
        return QStringLiteral("No target corpus has been loaded. Choose one using the File "
                              "Menu->Corpus Manager.");
    if (refcorpus_path.isEmpty())
        return QStringLiteral("No reference corpus has been loaded. Choose one using the File "
                              "Menu->Corpus Manager.");
    if (keyword_settings::Preferences().toString(QStringLiteral("comboBoxListType")).isEmpty())
        return QStringLiteral("The target and reference corpora wordlist cannot be compared.");
    return QString();
}

void Keywordlist::findHits()
{
    // The busy guard first (no term needed), then the tab's four.
    QString refusal = isSearchRunning() || runEndPending() || isSavingDataTables()
                          ? startRefusal(QString(), false)
                          : QString();
    if (refusal.isEmpty())
        refusal = guardRefusal();
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    Records records = buildRecords();
    markRunStart();
    m_viewer->clear_view();

    auto worker = std::make_unique<SearcherKeywordList>(
        records.keyword, records.params, records.context, records.sql, records.refSql);
    // The time and result signals are connected before startWorker hands the worker to m_runner,
    // so no signal can arrive before its connection exists.
    connect(worker.get(), &SearcherKeywordList::signalTime, this, &Keywordlist::signalTime);
    connect(worker.get(), &SearcherKeywordList::signalResult, this, &Keywordlist::showResults);
    startWorker(m_runner, std::move(worker));
}

void Keywordlist::showResults(const KeywordSearchResult &result)
{
    keyword::ShownKeywords shown;
    shown.result = result;
    // Precision and scaler are read from the global statistics when the result arrives; the
    // defaults, 3 and 1000000, match those of ShownKeywords.
    shown.float_precision = Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    shown.norm_freq_scaler = Global::Statistics().toInt(QStringLiteral("spinBoxNormFreq"), 1000000);
    m_viewer->show_results(
        shown,
        keyword_settings::Preferences().toString(QStringLiteral("comboBoxListType")).toLower());
}

} // namespace lexmera
