// The raw-files builder page: its controls, a build from the page, quick
// corpora, and the creator and indexer runs.
#include "manager/ui/widget_raw_files_corpus_builder.h"

#include "base/global.h"
#include "corpus/create/corpus_indexer.h"
#include "corpus/create/quick_corpus.h"
#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/tokens.h"
#include "manager/ui/corpus_created_message.h"
#include "manager/ui/corpus_in_use.h"
#include "manager/ui/widget_raw_options.h"
#include "widgets/file_io_gui.h"
#include "widgets/file_list.h"
#include "widgets/message_box_scroll.h"
#include "widgets/settings_io.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace {

// Repository type recorded for every build this page starts; it reaches the closing message and
// the corpusCreated signal unchanged.
const QString kUserRepo = QStringLiteral("user");
// With indexing after the build, the page's one bar shows both runs: the
// build fills it up to this mark and the indexing the rest, so the bar never
// goes back within one build.
constexpr int kBuildShareWithIndexing = 80;
// Text of the box refuseWhileBuilding shows when Create or a quick corpus is asked for during a
// running build.
const QString kBusyMessage = QStringLiteral("Wait for the previous action to finish.");

// Read from the files record on each call, so the constructor and each Create use the extension
// list as it stands at that moment rather than a copy taken once.
QStringList textExtensionsNow()
{
    return Global::Files().toStringList(QStringLiteral("validExtensions"));
}

} // namespace

WidgetRawFilesCorpusBuilder::WidgetRawFilesCorpusBuilder(QWidget *parent, GetBaseNames baseNames)
    : QWidget(parent), m_baseNames(std::move(baseNames))
{
    // The name field starts with the name stored in the builder record, so the last typed name
    // comes back with the page.
    lineEditCorpusName = new QLineEdit(
        RawFilesBuilderPreferences::settings().toString(QStringLiteral("lineEditCorpusName")));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Corpus Name")));
    nameRow->addWidget(lineEditCorpusName);

    auto *filesBox = new QGroupBox;
    pushButtonAddFiles = new QPushButton(QStringLiteral("Add File(s)"));
    pushButtonAddDir = new QPushButton(QStringLiteral("Add Directory"));
    pushButtonClear = new QPushButton(QStringLiteral("Clear"));
    labelFilesCount = new QLabel(QStringLiteral("0"));
    auto *buttonsRow = new QHBoxLayout;
    buttonsRow->addWidget(pushButtonAddFiles);
    buttonsRow->addWidget(pushButtonAddDir);
    buttonsRow->addWidget(pushButtonClear);
    buttonsRow->addStretch();
    buttonsRow->addWidget(new QLabel(QStringLiteral("No. of files:")));
    buttonsRow->addWidget(labelFilesCount);
    listWidgetFilesList = new ListViewDragDrop;
    listWidgetFilesList->setObjectName(QStringLiteral("listWidgetFilesList"));
    // Whether the list shows full paths or bare names follows the files record, not the builder
    // record.
    listWidgetFilesList->setDisplayFullPath(
        Global::Files().toBool(QStringLiteral("radioButtonFullPath")));
    checkBoxAutoGenerateMetadata =
        new QCheckBox(QStringLiteral("Auto-generate metadata from parent folder name"));
    checkBoxAutoGenerateMetadata->setObjectName(QStringLiteral("checkBoxAutoGenerateMetadata"));
    auto *filesLayout = new QVBoxLayout(filesBox);
    filesLayout->addLayout(buttonsRow);
    filesLayout->addWidget(listWidgetFilesList);
    filesLayout->addWidget(checkBoxAutoGenerateMetadata);

    pushButtonCreate = new QPushButton(QStringLiteral("Create"));
    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // The bar's 0..100 range is the scale showBuildProgress maps both runs onto.
    progressBar->setRange(0, 100);
    auto *createRow = new QHBoxLayout;
    createRow->addWidget(pushButtonCreate);
    createRow->addWidget(progressBar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    // Stretch factors 2 and 3 give the options area more of the spare height than the file list.
    layout->addWidget(filesBox, 2);
    layout->addWidget(new QLabel(QStringLiteral("Options")));
    // The page's own controls are bound first; the option pages then bind
    // theirs, so each page keeps announcing its own changes.
    auto *io = new SettingsIO(this, &RawFilesBuilderPreferences::settings());
    // A failed fill only posts a warning; the page goes on with the controls' default values.
    const Status filled = io->setValues();
    if (!filled)
        postStatusWarning(this, filled.error().text(), false);
    // Created after the page's SettingsIO has filled its controls, so that binding never sees the
    // option pages' controls.
    widgetRawOptions = new WidgetRawOptions;
    layout->addWidget(widgetRawOptions, 3);
    layout->addLayout(createRow);

    // Must exist before setTextExtensions, which hands the accepted list to these dialogs.
    m_fileDialogs = std::make_unique<FileIOGUI>();
    setTextExtensions(textExtensionsNow());

    connect(pushButtonAddFiles, &QPushButton::clicked, this,
            &WidgetRawFilesCorpusBuilder::add_raw_files);
    connect(pushButtonAddDir, &QPushButton::clicked, this,
            &WidgetRawFilesCorpusBuilder::add_dir_of_raw_files);
    connect(pushButtonClear, &QPushButton::clicked, this,
            &WidgetRawFilesCorpusBuilder::clear_raw_files);
    connect(pushButtonCreate, &QPushButton::clicked, this,
            &WidgetRawFilesCorpusBuilder::create_corpus);
    // The count follows every change of the list, including drag and drop, not only the three
    // buttons.
    connect(listWidgetFilesList, &ListViewDragDrop::signalFileListChanged, this,
            &WidgetRawFilesCorpusBuilder::update_raw_file_count);
    connect(lineEditCorpusName, &QLineEdit::textEdited, this,
            &WidgetRawFilesCorpusBuilder::settingsChanged);
    // Any settings change puts the bar back to zero, so a finished build's full bar does not stay
    // on screen once the inputs differ.
    connect(this, &WidgetRawFilesCorpusBuilder::settingsChanged, this,
            [this] { progressBar->setValue(0); });
}

// The indexer is asked to stop before the waits, so waiting on its thread ends early; waiting on
// the creator's thread blocks until its build has run to the end.
WidgetRawFilesCorpusBuilder::~WidgetRawFilesCorpusBuilder()
{
    // A build cannot be stopped; indexing can. Neither thread outlives the page.
    if (indexer)
        indexer->stop();
    // The QPointers turn null once a finished thread has deleted itself, so only threads still
    // alive are quit and waited for.
    for (QThread *thread : {objThread.data(), indexThread.data()}) {
        if (thread) {
            thread->quit();
            thread->wait();
        }
    }
    // Pops the wait cursor only if a build pushed it and it was not popped yet.
    restoreCursor();
}

void WidgetRawFilesCorpusBuilder::setTextExtensions(const QStringList &textExtensions)
{
    // The list accepts the upper-case spellings as well, while the file dialogs get the accepted
    // list as it is.
    m_accepted = builderAcceptedExtensions(textExtensions);
    listWidgetFilesList->setValidExtensions(withUpperCaseExtensions(m_accepted));
    m_fileDialogs->setValidExtensions(m_accepted);
}

QString WidgetRawFilesCorpusBuilder::get_next_quick_corpus_name(const QString &folder)
{
    // Thin static wrapper so the main window can use the quick-corpus naming rule through this
    // class.
    return lexmera::get_next_quick_corpus_name(folder);
}

Result<QString> WidgetRawFilesCorpusBuilder::normalize_quick_corpus_name(const QString &name)
{
    return lexmera::normalize_quick_corpus_name(name);
}

Result<QString> WidgetRawFilesCorpusBuilder::corpusNameFrom(const QString &typed)
{
    // Page builds and quick corpora share the quick-corpus name rule, so a name typed on the page
    // is checked and trimmed the same way.
    return lexmera::normalize_quick_corpus_name(typed);
}

QString WidgetRawFilesCorpusBuilder::userCorporaFolder() const
{
    // On failure the empty string tells create_corpus the folder is unavailable; on success the
    // folder is made if missing.
    const Result<QString> folder = m_baseNames.get_writable_path(QStringLiteral("corpora/user"));
    if (!folder)
        return QString();
    QDir().mkpath(*folder);
    return *folder;
}

void WidgetRawFilesCorpusBuilder::add_raw_files()
{
    // An empty result adds nothing, but settingsChanged is still emitted, so the bar is reset even
    // when the dialog was cancelled.
    const QStringList files = m_fileDialogs->openFiles(this);
    if (!files.isEmpty())
        listWidgetFilesList->addFiles(files);
    emit settingsChanged();
}

void WidgetRawFilesCorpusBuilder::add_dir_of_raw_files()
{
    const QStringList files = m_fileDialogs->openDir(this);
    if (!files.isEmpty())
        listWidgetFilesList->addFiles(files);
    emit settingsChanged();
}

void WidgetRawFilesCorpusBuilder::clear_raw_files()
{
    // Clearing also emits settingsChanged, which resets the bar.
    listWidgetFilesList->removeFiles();
    emit settingsChanged();
}

void WidgetRawFilesCorpusBuilder::update_raw_file_count()
{
    labelFilesCount->setText(QString::number(listWidgetFilesList->getFileCount()));
}

void WidgetRawFilesCorpusBuilder::showWarning(const QString &message)
{
    // The message is captured by value because the box may open only later, after boxes already
    // queued in m_boxes have closed.
    m_boxes.show(
        [this, message] { QMessageBox::warning(this, QStringLiteral("Warning"), message); });
}

void WidgetRawFilesCorpusBuilder::show_scroll_warning(const QString &message,
                                                      const QString &details)
{
    // Same queueing as showWarning; the details text goes into the scrolling area of the box.
    m_boxes.show([this, message, details] {
        MessageBoxScroll::run(this, QStringLiteral("Warning"), message, details);
    });
}

bool WidgetRawFilesCorpusBuilder::refuseWhileBuilding()
{
    // m_building stays true until the closing message has been answered or a failure has been
    // handled in finishBuild.
    if (!m_building)
        return false;
    showWarning(kBusyMessage);
    return true;
}

bool WidgetRawFilesCorpusBuilder::refuseCorpusInUse(const QString &corpusPath)
{
    // Any answer other than Free refuses; the message names the file and says it would be
    // overwritten.
    const CorpusUse use = corpusUse(corpusPath, this);
    if (use == CorpusUse::Free)
        return false;
    showWarning(
        corpusInUseMessage(use, QFileInfo(corpusPath).fileName(), QStringLiteral("overwritten")));
    return true;
}

CorpusCreatorParams
WidgetRawFilesCorpusBuilder::pageBuildParams(const QString &corpusName, const QString &corpusPath,
                                             const MediaMatchingResult &media) const
{
    // Gathers inputs from three sources: the option pages (encoding, indexer, token definition,
    // metadata, headword list), the global Tokens and builder records, and the media matching's
    // result.
    const RawFilesBuilderPreferences prefs = RawFilesBuilderPreferences::global();
    const Tokens tokens = Tokens::global();
    RawBuildChoices choices;
    choices.corpus_name = corpusName;
    choices.encoding = widgetRawOptions->get_encoding();
    choices.indexer = widgetRawOptions->get_indexer_name_and_type().first;
    choices.token_definition = widgetRawOptions->get_token_definition();
    choices.ignore_header = tokens.groupBoxIgnoreHeader;
    choices.ignore_items = tokens.groupBoxIgnoreNonEmbedTags;
    choices.number_replace = tokens.groupBoxReplaceNumbers;
    choices.supports_full_regex = prefs.checkBoxStoreFullTextForFullRegex;

    CorpusCreatorParams p;
    // The path is split into file name and folder, e.g. "/data/corpora/user/novels.db" gives
    // db_name "novels.db" and save_to_path "/data/corpora/user".
    p.db_name = QFileInfo(corpusPath).fileName();
    p.save_to_path = QFileInfo(corpusPath).absolutePath();
    p.info = raw_build_info(choices);
    p.corpus_files = media.corpus_files;
    p.metadata_files = widgetRawOptions->get_metadata_files();
    p.grouping_list_file = widgetRawOptions->get_headword_path();
    p.auto_metadata_docs = prefs.checkBoxAutoGenerateMetadata;
    p.row_processor = prefs.radioButtonTextPerRow;
    p.auto_srt_documents = media.auto_srt_documents;
    p.auto_image_matches = media.auto_image_matches;
    p.auto_audio_matches = media.auto_audio_matches;
    p.auto_video_matches = media.auto_video_matches;
    p.auto_whisper_audio_files = media.auto_whisper_audio_files;
    p.bundled_whisperfile_path = m_baseNames.get_whisperfile_binary_path();
    // The transcriber is the bundled binary; only the model path comes from the AI record.
    p.whisper.whisper_binary_path = p.bundled_whisperfile_path;
    p.whisper.whisper_model_path = Global::AI().toString(QStringLiteral("whisper_model_path"));
    takeBuildSettings(p);
    return p;
}

CorpusCreatorParams WidgetRawFilesCorpusBuilder::quickBuildParams(const QString &corpusName,
                                                                  const QString &corpusPath,
                                                                  const QStringList &files) const
{
    // A quick corpus has no metadata files, headword list or media matching; only the files, the
    // info built from the name and stored token definition, and the auto-metadata choice are set.
    CorpusCreatorParams p;
    p.db_name = QFileInfo(corpusPath).fileName();
    p.save_to_path = QFileInfo(corpusPath).absolutePath();
    p.info = quick_corpus_info(corpusName,
                               Tokens::settings().toString(QStringLiteral("tokenDefinition")));
    p.corpus_files = files;
    p.auto_metadata_docs = RawFilesBuilderPreferences::global().checkBoxAutoGenerateMetadata;
    takeBuildSettings(p);
    return p;
}

void WidgetRawFilesCorpusBuilder::create_corpus()
{
    // Each check below shows a box and returns before any thread starts, so a refused Create
    // leaves no build state behind.
    if (refuseWhileBuilding())
        return;
    const QStringList listed = listWidgetFilesList->getFileNames();
    if (listed.isEmpty()) {
        showWarning(QStringLiteral("No corpus files have been selected"));
        return;
    }
    // Splits the listed files into text documents and media; media that cannot be matched produce
    // warnings, not a refusal.
    const MediaMatchingResult media = match_media_files(listed, textExtensionsNow());
    // The ignored-media report is queued and the build goes on with what remains.
    if (!media.warnings.isEmpty())
        show_scroll_warning(
            QStringLiteral("Some selected media files were ignored during auto-matching."),
            media.warnings.join(QStringLiteral("\n\n")));
    // Audio queued for transcription counts as text-bearing, so a list of audio files alone still
    // builds.
    if (media.corpus_files.isEmpty() && media.auto_whisper_audio_files.isEmpty()) {
        showWarning(QStringLiteral("No text-bearing corpus files were selected."));
        return;
    }
    const Result<QString> name = corpusNameFrom(lineEditCorpusName->text());
    if (!name) {
        // Shown directly rather than through m_boxes, so it opens at once and blocks until closed.
        QMessageBox::warning(this, QStringLiteral("Invalid Corpus Name"), name.error().message);
        return;
    }
    const QString folder = userCorporaFolder();
    if (folder.isEmpty()) {
        showWarning(QStringLiteral("The folder for user corpora could not be created."));
        return;
    }
    // E.g. the name "novels" gives "<folder>/novels.db".
    const QString corpusPath = QDir(folder).filePath(*name + QStringLiteral(".db"));
    // For an existing file the in-use check comes first; only a free corpus gets the overwrite
    // question, whose default button is No.
    if (QFileInfo::exists(corpusPath)) {
        if (refuseCorpusInUse(corpusPath))
            return;
        const auto answer =
            QMessageBox::warning(this, QStringLiteral("The corpus already exits"),
                                 QStringLiteral("Do you want to overwrite the existing corpus?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    startCreator(pageBuildParams(*name, corpusPath, media), Kind::Normal);
}

bool WidgetRawFilesCorpusBuilder::create_quick_corpus(const QStringList &files,
                                                      const QString &corpusName)
{
    if (refuseWhileBuilding())
        return false;
    const Result<QString> name = corpusNameFrom(corpusName);
    if (!name) {
        QMessageBox::warning(this, QStringLiteral("Invalid Corpus Name"), name.error().message);
        return false;
    }
    // Also makes the "corpora/user" folder when it is missing.
    const Result<QString> path = m_baseNames.get_application_support_path(
        QStringLiteral("corpora/user/") + *name + QStringLiteral(".db"));
    if (!path) {
        showWarning(path.error().text());
        return false;
    }
    const QString &corpusPath = *path;
    // Unlike a page build, a quick corpus never overwrites: an existing file is refused without a
    // question.
    if (QFileInfo::exists(corpusPath)) {
        QMessageBox::warning(this, QStringLiteral("Corpus Already Exists"),
                             QStringLiteral("A corpus named \"%1\" already exists.").arg(*name));
        return false;
    }
    startCreator(quickBuildParams(*name, corpusPath, files), Kind::Quick);
    return true;
}

void WidgetRawFilesCorpusBuilder::startCreator(CorpusCreatorParams params, Kind kind)
{
    // All pending fields are set before the thread starts, because the result and finish slots
    // read them when the creator reports.
    m_building = true;
    m_pendingRepoType = kUserRepo;
    // Only the file name is kept, e.g. "novels.db"; it is what the closing message shows and
    // corpusCreated sends.
    m_pendingPath = params.db_name;
    m_pendingKind = kind;
    // With the key missing from the builder record, indexing defaults to on.
    m_indexesRequested =
        RawFilesBuilderPreferences::settings().toBool(QStringLiteral("checkBoxBuildIndexes"), true);
    // The indexes led by id or doc_id are filled as the rows are written.
    params.index_while_writing = m_indexesRequested;
    // Both flags are cleared so the finish slots can tell whether a result arrived in this build.
    m_creatorResult = false;
    m_indexerResult = false;

    auto *thread = new QThread;
    auto *creator = new CorpusCreator(std::move(params));
    creator->moveToThread(thread);
    // A quick corpus reports through quickCorpusProg to the main window, leaving this page's bar
    // alone; a page build uses step 0 when indexing follows and -1 when it has the bar to itself.
    if (kind == Kind::Quick)
        connect(creator, &CorpusCreator::signalProgress, this,
                &WidgetRawFilesCorpusBuilder::quickCorpusProg);
    else
        connect(creator, &CorpusCreator::signalProgress, this,
                [this](int percent) { showBuildProgress(m_indexesRequested ? 0 : -1, percent); });
    connect(creator, &CorpusCreator::signalWarning, this,
            &WidgetRawFilesCorpusBuilder::showWarning);
    // The cursor is popped at once; m_cursorSet keeps the later restoreCursor in finishBuild from
    // popping it a second time.
    connect(creator, &CorpusCreator::signalWarningNoFiles, this, [this] {
        restoreCursor();
        showWarning(QStringLiteral("No corpus files have been selected"));
    });
    connect(creator, &CorpusCreator::signalWarningScroll, this,
            &WidgetRawFilesCorpusBuilder::show_scroll_warning);
    // signalResult is expected before signalFinished; onCreatorFinished relies on m_creatorResult
    // already being set when a result came.
    connect(creator, &CorpusCreator::signalResult, this,
            &WidgetRawFilesCorpusBuilder::onCreatorResult);
    connect(creator, &CorpusCreator::signalFinished, this,
            &WidgetRawFilesCorpusBuilder::onCreatorFinished);
    // When the creator finishes its thread quits, and the thread's finished signal deletes both
    // objects, which turns objThread and obj null.
    connect(creator, &CorpusCreator::signalFinished, thread, &QThread::quit);
    connect(thread, &QThread::started, creator, &CorpusCreator::create_corpus);
    connect(thread, &QThread::finished, creator, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    objThread = thread;
    obj = creator;

    // Pushed once per build; m_cursorSet records it so restoreCursor pops exactly one level.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorSet = true;
    thread->start();
}

void WidgetRawFilesCorpusBuilder::onCreatorResult(const QString &path)
{
    // Set first so the later signalFinished does not treat the run as failed.
    m_creatorResult = true;
    // An empty path skips indexing even when it was asked for, and the build ends with the closing
    // message.
    if (m_indexesRequested && !path.isEmpty()) {
        startIndexer(path);
        return;
    }
    finishBuild(true);
}

void WidgetRawFilesCorpusBuilder::onCreatorFinished()
{
    // Without a result the creator has warned already (or found no files).
    if (!m_creatorResult)
        finishBuild(false);
}

void WidgetRawFilesCorpusBuilder::showBuildProgress(int step, int percent)
{
    // Values outside 0..100 are clamped first. Worked numbers with a mark of 80: step 0 at 50
    // gives 50*80/100 = 40; step 1 at 50 gives 80 + 50*20/100 = 90; step -1 at 50 gives 50;
    // integer division makes step 0 at 99 give 79.
    percent = std::clamp(percent, 0, 100);
    int value = percent;
    if (step == 0)
        value = percent * kBuildShareWithIndexing / 100;
    else if (step == 1)
        value = kBuildShareWithIndexing + percent * (100 - kBuildShareWithIndexing) / 100;
    progressBar->setValue(value);
}

void WidgetRawFilesCorpusBuilder::startIndexer(const QString &path)
{
    // A quick corpus showed its build on the main window's bar: the page's
    // own bar shows the indexing alone. A page build goes on on its bar.
    const bool quick = m_pendingKind == Kind::Quick;
    if (quick)
        progressBar->setValue(0);
    auto *thread = new QThread;
    auto *worker = new CorpusIndexer(path);
    worker->moveToThread(thread);
    connect(worker, &CorpusIndexer::signalProgress, this,
            [this, quick](int percent) { showBuildProgress(quick ? -1 : 1, percent); });
    connect(worker, &CorpusIndexer::signalWarning, this, &WidgetRawFilesCorpusBuilder::showWarning);
    connect(worker, &CorpusIndexer::signalResult, this,
            &WidgetRawFilesCorpusBuilder::onIndexerResult);
    connect(worker, &CorpusIndexer::signalFinished, this,
            &WidgetRawFilesCorpusBuilder::onIndexerFinished);
    // Same lifetime chain as the creator: finished quits the thread, and the thread's end deletes
    // both objects and nulls the QPointers.
    connect(worker, &CorpusIndexer::signalFinished, thread, &QThread::quit);
    connect(thread, &QThread::started, worker, &CorpusIndexer::run);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    indexThread = thread;
    indexer = worker;
    thread->start();
}

void WidgetRawFilesCorpusBuilder::onIndexerResult()
{
    // Set before finishBuild so onIndexerFinished, which follows, does not report a failure.
    m_indexerResult = true;
    finishBuild(true);
}

void WidgetRawFilesCorpusBuilder::onIndexerFinished()
{
    if (!m_indexerResult)
        finishBuild(false);
}

void WidgetRawFilesCorpusBuilder::finishBuild(bool showMessage)
{
    // The cursor is popped on success and on failure alike; on success m_building stays true until
    // the closing message is answered.
    restoreCursor();
    if (!showMessage) {
        // Nothing was built (or the indexes were not): neither bar stays
        // where the run stopped. A quick corpus showed its build on the main
        // window's bar.
        progressBar->setValue(0);
        // The main window's bar is reset only when the quick corpus's creator itself failed; a
        // failure during indexing leaves that bar as the creator left it.
        if (m_pendingKind == Kind::Quick && !m_creatorResult)
            emit quickCorpusProg(0);
        m_building = false;
        return;
    }
    // The kind string is "quick" or "normal" and selects the text of the closing message.
    show_corpus_created_message(m_pendingRepoType, m_pendingPath,
                                m_pendingKind == Kind::Quick ? QStringLiteral("quick")
                                                             : QStringLiteral("normal"));
}

void WidgetRawFilesCorpusBuilder::restoreCursor()
{
    // Guard that makes repeated calls harmless; the destructor, the no-files warning and
    // finishBuild may each call it.
    if (!m_cursorSet)
        return;
    m_cursorSet = false;
    QApplication::restoreOverrideCursor();
}

void WidgetRawFilesCorpusBuilder::show_corpus_created_message(const QString &repoType,
                                                              const QString &path,
                                                              const QString &kind)
{
    // The quick text names the corpus by the path given, here the file name; the normal text names
    // no corpus.
    const QString text =
        kind == QLatin1String("quick")
            ? QStringLiteral("A quick corpus (\"%1\") has been created. The corpus can be viewed "
                             "in the Corpus Manager library")
                  .arg(path)
            : QStringLiteral("The corpus has been created. View the corpus in the Corpus "
                             "Library tab.");
    // The creator's report of the files it could not read comes before its
    // result: the question waits until that list has been closed.
    m_boxes.show([this, repoType, path, text] {
        // The answer is the role chosen for the new corpus; it is passed on unchanged with
        // corpusCreated.
        const QString role = askCorpusRole(this, text);
        // The build has ended once its message is answered; the library may
        // now act on the new file.
        m_building = false;
        emit corpusCreated(repoType, path, role);
    });
}

} // namespace lexmera
