// The word-list builder page and its simple and advanced imports.
#include "manager/ui/widget_word_list_corpus_builder.h"

#include "base/global.h"
#include "corpus/create/quick_corpus.h"
#include "corpus/tokens/builder_preferences.h"
#include "manager/ui/corpus_created_message.h"
#include "manager/ui/corpus_in_use.h"
#include "widgets/file_io_gui.h"
#include "widgets/file_path_line_edit.h"
#include "widgets/message_box_scroll.h"
#include "widgets/settings_io.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {

namespace {

void bindToWordListRecord(QWidget *owner)
{
    // The SettingsIO is a child of OWNER, so it lives as long as the page. `setValues` fills
    // OWNER's controls from the word-list record. A failure only posts a warning, and the page is
    // still built.
    auto *io = new SettingsIO(owner, &WordListBuilderPreferences::settings());
    const Status filled = io->setValues();
    if (!filled)
        postStatusWarning(owner, filled.error().text(), false);
}

QStringList wordListExtensions()
{
    // The record is read on every call, so a change to `validExtensions` reaches the next dialog
    // or field setup.
    return WordListBuilderPreferences::settings().toStringList(QStringLiteral("validExtensions"));
}

} // namespace

WordListImportPage::WordListImportPage(QWidget *parent, FileIOGUI *fileDialogs,
                                       GetBaseNames baseNames, std::function<bool()> isTabBusy)
    : QWidget(parent), m_fileDialogs(fileDialogs), m_baseNames(std::move(baseNames)),
      m_isTabBusy(std::move(isTabBusy))
{
    // A field filled by Add or emptied by Clear emits `settingsChanged`, and that sets every
    // progress bar of the page back to 0.
    connect(this, &WordListImportPage::settingsChanged, this, &WordListImportPage::reset);
}

WordListImportPage::~WordListImportPage()
{
    // An import cannot be stopped; its thread never outlives the page.
    if (objThread) {
        // The thread quits once the creator emits `signalFinished`, so `wait` blocks until the
        // import ends. `objThread` is a QPointer, so it is already null if the thread has deleted
        // itself.
        objThread->quit();
        objThread->wait();
    }
    // This covers a page destroyed before the result or finished handler could restore the cursor.
    // Without it, the busy cursor would stay on for the whole application.
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

void WordListImportPage::setUpFields(
    const QList<std::tuple<QPushButton *, QPushButton *, LineEditFilePathDragDrop *>> &fields)
{
    // Each tuple holds the Add button, the Clear button and the field they serve.
    for (const auto &[add, clear, field] : fields) {
        field->setValidExtensions(wordListExtensions());
        connect(field, &LineEditFilePathDragDrop::signalWarning, this,
                &WordListImportPage::showWarning);
        // The field is copied into a plain variable because C++17 lambdas cannot capture
        // structured bindings.
        LineEditFilePathDragDrop *f = field;
        connect(add, &QPushButton::clicked, this, [this, f] { openFile(f); });
        connect(clear, &QPushButton::clicked, this, [this, f] {
            f->clear_contents();
            emit settingsChanged();
        });
    }
    // Binding runs after the buttons are wired and the extensions are set, so the controls already
    // exist when the record fills them.
    bindToWordListRecord(this);
}

void WordListImportPage::openFile(LineEditFilePathDragDrop *field)
{
    // Both pages share one FileIOGUI owned by the tab, so the extensions are set again before
    // every dialog.
    m_fileDialogs->setValidExtensions(wordListExtensions());
    const QString file = m_fileDialogs->openFile(this, QStringLiteral("Open File"));
    if (file.isEmpty())
        return;
    field->set_full_path(file);
    emit settingsChanged();
}

void WordListImportPage::reset()
{
    for (QProgressBar *bar : findChildren<QProgressBar *>())
        bar->setValue(0);
}

void WordListImportPage::showWarning(const QString &message)
{
    // `m_boxes` queues the box, so a warning raised while another box is open waits for that box
    // to close.
    m_boxes.show(
        [this, message] { QMessageBox::warning(this, QStringLiteral("Warning"), message); });
}

void WordListImportPage::show_scroll_warning(const QString &message, const QString &details)
{
    m_boxes.show([this, message, details] {
        MessageBoxScroll::run(this, QStringLiteral("Warning"), message, details);
    });
}

bool WordListImportPage::refuseWhileBusy()
{
    // A click during this page's own import is ignored without a message. Any other import of the
    // tab (in practice the other page) gets a warning.
    if (isBuilding())
        return true; // this page's own import: nothing to say
    if (m_isTabBusy && m_isTabBusy()) {
        showWarning(QStringLiteral("Wait for the previous action to finish."));
        return true;
    }
    return false;
}

std::optional<QString> WordListImportPage::corpusName()
{
    // The name comes from the record under the key that matches the line edit's object name, not
    // from the widget. A name made only of whitespace is refused before it is normalized.
    const QString typed =
        WordListBuilderPreferences::settings().toString(QStringLiteral("lineEditCorpusName"));
    if (typed.trimmed().isEmpty()) {
        showWarning(QStringLiteral("No corpus name has been entered"));
        return std::nullopt;
    }
    const Result<QString> name = normalize_quick_corpus_name(typed);
    if (!name) {
        // This box opens at once rather than through `m_boxes`.
        QMessageBox::warning(this, QStringLiteral("Invalid Corpus Name"), name.error().message);
        return std::nullopt;
    }
    return *name;
}

QString WordListImportPage::userFolder()
{
    const Result<QString> folder = m_baseNames.get_writable_path(QStringLiteral("corpora/user"));
    // A missing writable path and a failed `mkpath` give the same warning and both return an empty
    // string.
    if (!folder || !QDir().mkpath(*folder)) {
        showWarning(QStringLiteral("The folder for user corpora could not be created."));
        return QString();
    }
    return *folder;
}

bool WordListImportPage::mayWrite(const QString &folder, const QString &name)
{
    // For example, folder F and name "words" give F/words.db. When that file does not exist, the
    // import goes ahead without asking.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".db"));
    if (!QFileInfo::exists(path))
        return true;
    const CorpusUse use = corpusUse(path, this);
    // A corpus in use is never overwritten. A free one is overwritten only after an explicit Yes,
    // because the box defaults to No.
    if (use != CorpusUse::Free) {
        showWarning(
            corpusInUseMessage(use, QFileInfo(path).fileName(), QStringLiteral("overwritten")));
        return false;
    }
    return QMessageBox::warning(this, QStringLiteral("The corpus already exits"),
                                QStringLiteral("Do you want to overwrite the existing corpus?"),
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void WordListImportPage::start(WordListCorpusCreator *creator, QPushButton *create,
                               QProgressBar *progress)
{
    // The file name is taken before the creator moves to its thread, while it can still be read
    // from this thread.
    const QString fileName = QFileInfo(creator->databasePath()).fileName();
    auto *thread = new QThread;
    // The creator now lives in the new thread, so its signals reach the page through queued
    // connections and the lambdas run in the interface thread. Every connection is made before
    // `start`, so no early signal is lost.
    creator->moveToThread(thread);
    connect(creator, &WordListCorpusCreator::signalWarning, this, &WordListImportPage::showWarning);
    connect(creator, &WordListCorpusCreator::signalWarningScroll, this,
            &WordListImportPage::show_scroll_warning);
    connect(creator, &WordListCorpusCreator::signalProgress, progress, &QProgressBar::setValue);
    connect(creator, &WordListCorpusCreator::signalResult, this, [this, fileName] {
        // `m_result` tells the finished handler that this run succeeded, so the bar stays where
        // the import left it.
        m_result = true;
        if (m_cursorSet) {
            m_cursorSet = false;
            QApplication::restoreOverrideCursor();
        }
        show_corpus_created_message(QStringLiteral("user"), fileName, QStringLiteral("normal"));
    });
    connect(creator, &WordListCorpusCreator::signalFinished, this, [this, progress] {
        if (m_result)
            return;
        // A failed import built nothing: its bar does not stay where it stopped.
        progress->setValue(0);
        if (m_cursorSet) {
            m_cursorSet = false;
            QApplication::restoreOverrideCursor();
        }
    });
    // Shutdown runs in this order: `signalFinished` quits the thread, and `finished` then deletes
    // the creator and the thread and re-enables Create. Deleting the thread nulls `objThread`,
    // which ends `isBuilding`.
    connect(creator, &WordListCorpusCreator::signalFinished, thread, &QThread::quit);
    connect(thread, &QThread::started, creator, &WordListCorpusCreator::create_corpus);
    connect(thread, &QThread::finished, creator, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, create, [create] { create->setEnabled(true); });
    objThread = thread;
    obj = creator;

    // The flag is cleared before each run, so an earlier success cannot hide a failure of this
    // one.
    m_result = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorSet = true;
    create->setEnabled(false);
    thread->start();
}

void WordListImportPage::show_corpus_created_message(const QString &repoType, const QString &path,
                                                     const QString &)
{
    // The kind argument is not used. The role the user picks in the closing box goes out with
    // `corpusCreated`.
    m_boxes.show([this, repoType, path] {
        const QString role = askCorpusRole(
            this, QStringLiteral(
                      "The corpus has been created. View the corpus in the Corpus Library tab."));
        emit corpusCreated(repoType, path, role);
    });
}

void WidgetSimpleWordListOptions::build()
{
    // `setupUi` has to run first, because `setUpFields` uses the ui's buttons and fields. The tab
    // calls `build` once, right after constructing the page.
    ui.setupUi(this);
    setUpFields(
        {{ui.pushButtonSimpleAddFile, ui.pushButtonSimpleClearFile, ui.lineEditSimplePath}});
    connect(ui.pushButtonCreateFromSimpleWordlist, &QPushButton::clicked, this,
            &WidgetSimpleWordListOptions::create_corpus);
}

void WidgetSimpleWordListOptions::create_corpus()
{
    // The checks run in this order: busy, file chosen, name, folder, then overwrite. Each refusal
    // shows its own message and stops.
    if (refuseWhileBusy())
        return;
    const QString wordList = ui.lineEditSimplePath->get_full_path();
    if (wordList.isEmpty()) {
        showWarning(QStringLiteral("No word list file has been selected"));
        return;
    }
    const std::optional<QString> name = corpusName();
    if (!name)
        return;
    const QString folder = userFolder();
    if (folder.isEmpty() || !mayWrite(folder, *name))
        return;
    WordListImportParams params;
    params.db_name = *name + QStringLiteral(".db");
    params.save_to_path = folder;
    params.wordlist_path = wordList;
    // When `radioButtonShowEncodingErrors` is unset, the default `true` makes decoding strict.
    const bool strict =
        Global::Files().toBool(QStringLiteral("radioButtonShowEncodingErrors"), true);
    start(new CorpusCreatorFromSimpleWordList(params,
                                              strict ? DecodeErrors::Strict : DecodeErrors::Ignore),
          ui.pushButtonCreateFromSimpleWordlist, ui.progressBarSimpleWordList);
}

void WidgetComplexWordListOptions::build()
{
    ui.setupUi(this);
    setUpFields({{ui.pushButtonCorpusInfoAddFile, ui.pushButtonCorpusInfoClearFile,
                  ui.lineEditCorpusInfoPath},
                 {ui.pushButtonWordListInfoAddFile, ui.pushButtonWordListInfoClearFile,
                  ui.lineEditWordListInfoPath},
                 {ui.pushButtonWordListDataAddFile, ui.pushButtonWordListDataClearFile,
                  ui.lineEditWordListDataPath}});
    connect(ui.pushButtonCorpusCreateFromComplexWordlist, &QPushButton::clicked, this,
            &WidgetComplexWordListOptions::create_corpus);
}

void WidgetComplexWordListOptions::create_corpus()
{
    if (refuseWhileBusy())
        return;
    // Unlike the simple page, this one checks the name and the folder before the files. It asks
    // about overwriting only after all three files are present.
    const std::optional<QString> name = corpusName();
    if (!name)
        return;
    const QString folder = userFolder();
    if (folder.isEmpty())
        return;
    const struct
    {
        LineEditFilePathDragDrop *field;
        const char *missing;
    } files[] = {
        {ui.lineEditCorpusInfoPath, "No corpus info file has been selected"},
        {ui.lineEditWordListInfoPath, "No wordlist info file has been selected"},
        {ui.lineEditWordListDataPath, "No wordlist file has been selected"},
    };
    // The files are checked in table order, and only the first missing one is named. With the
    // corpus info and word-list info files chosen but no data file, the warning is "No wordlist
    // file has been selected".
    for (const auto &f : files) {
        if (f.field->get_full_path().isEmpty()) {
            showWarning(QString::fromLatin1(f.missing));
            return;
        }
    }
    if (!mayWrite(folder, *name))
        return;
    WordListImportParams params;
    params.db_name = *name + QStringLiteral(".db");
    params.save_to_path = folder;
    params.corpus_info_path = ui.lineEditCorpusInfoPath->get_full_path();
    params.wordlist_info_path = ui.lineEditWordListInfoPath->get_full_path();
    params.wordlist_path = ui.lineEditWordListDataPath->get_full_path();
    const bool strict =
        Global::Files().toBool(QStringLiteral("radioButtonShowEncodingErrors"), true);
    start(new CorpusCreatorFromComplexWordList(params, strict ? DecodeErrors::Strict
                                                              : DecodeErrors::Ignore),
          ui.pushButtonCorpusCreateFromComplexWordlist, ui.progressBarComplexWordList);
}

WidgetWordListCorpusBuilder::WidgetWordListCorpusBuilder(QWidget *parent, GetBaseNames baseNames)
    : QWidget(parent), loadFileIOGUI(std::make_unique<FileIOGUI>(wordListExtensions()))
{
    lineEditCorpusName = new QLineEdit;
    // The object name is also the record key: `corpusName` reads "lineEditCorpusName" from the
    // same record.
    lineEditCorpusName->setObjectName(QStringLiteral("lineEditCorpusName"));
    radioButtonSimple = new QRadioButton(QStringLiteral("Simple Word List"));
    radioButtonSimple->setObjectName(QStringLiteral("radioButtonSimple"));
    radioButtonComplex = new QRadioButton(QStringLiteral("Advanced Word List"));
    radioButtonComplex->setObjectName(QStringLiteral("radioButtonComplex"));
    stackedWidget = new QStackedWidget;
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Corpus name")));
    nameRow->addWidget(lineEditCorpusName);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(radioButtonSimple);
    kindRow->addWidget(radioButtonComplex);
    kindRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(kindRow);
    layout->addWidget(stackedWidget);
    // The tab's own controls are bound before the pages exist, so each page
    // keeps announcing its own changes.
    bindToWordListRecord(this);

    // Both pages get this check, so each one sees the other's import through the tab.
    const auto tabBusy = [this] { return isBuilding(); };
    widgetSimpleWordListOptions =
        new WidgetSimpleWordListOptions(this, loadFileIOGUI.get(), baseNames, tabBusy);
    widgetSimpleWordListOptions->build();
    widgetComplexWordListOptions =
        new WidgetComplexWordListOptions(this, loadFileIOGUI.get(), baseNames, tabBusy);
    widgetComplexWordListOptions->build();
    stackedWidget->addWidget(widgetSimpleWordListOptions);
    stackedWidget->addWidget(widgetComplexWordListOptions);
    // The radio buttons were filled from the record above, so the page shown at the start follows
    // the stored choice. Later changes go through the `clicked` handlers below, which react only
    // to the user.
    stackedWidget->setCurrentIndex(radioButtonComplex->isChecked() ? 1 : 0);

    // Each page's `corpusCreated` is passed on unchanged as the tab's own signal.
    for (WordListImportPage *page :
         {static_cast<WordListImportPage *>(widgetSimpleWordListOptions),
          static_cast<WordListImportPage *>(widgetComplexWordListOptions)})
        connect(page, &WordListImportPage::corpusCreated, this,
                &WidgetWordListCorpusBuilder::corpusCreated);
    connect(radioButtonSimple, &QRadioButton::clicked, this,
            [this] { stackedWidget->setCurrentIndex(0); });
    connect(radioButtonComplex, &QRadioButton::clicked, this,
            [this] { stackedWidget->setCurrentIndex(1); });
}

WidgetWordListCorpusBuilder::~WidgetWordListCorpusBuilder() = default;

bool WidgetWordListCorpusBuilder::isBuilding() const
{
    // This is true while either page still has a live import thread.
    return widgetSimpleWordListOptions->isBuilding() || widgetComplexWordListOptions->isBuilding();
}

void WidgetWordListCorpusBuilder::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // One pixel wider and back, so the pages lay themselves out at the final size.
    QTimer::singleShot(1, this, [this] {
        resize(width() + 1, height());
        resize(width() - 1, height());
    });
}

} // namespace lexmera
