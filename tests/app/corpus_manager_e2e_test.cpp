// A new user's road through the real main window: File > "Open Corpus
// Manager...", a corpus built from two texts and a metadata table and offered
// as target corpus; File > "Open File(s) as 'Quick Corpus'..."; a simple
// word-list import. Every box is answered as a user would.
#include "app/main_window.h"

#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../test_watchdog.h"
#include "../unwritten_pipe.h"
#include "../widgets/file_dialog_answer.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/tokens.h"
#include "manager/library_entry.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_word_list_corpus_builder.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/global_pref_files.h"
#include "tab_window_kit.h"
#include "widgets/checkable_list.h"
#include "widgets/file_list.h"
#include "widgets/file_path_line_edit.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace lexmera {
namespace {

QString scalarText(const QString &path, const QString &sql)
{
    Result<SqliteDb> db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    if (!db)
        return QString();
    const Result<QVariant> value = db->scalar(sql);
    return value ? value->toString() : QString();
}

QString corpusInfoText(const QString &path, const QString &column)
{
    return scalarText(path, QStringLiteral("SELECT \"%1\" FROM corpus_info").arg(column));
}

class CorpusManagerRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        corpusManagerSettings().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = makeMainWindow(dir);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        ASSERT_NE(window->corpusManager, nullptr);
        userFolder = dir.filePath("data/quillbay.lexmera/corpora/user");
    }
    void TearDown() override { corpusManagerSettings().resetToDefaults(); }

    // The word-list tab with the corpus name NAME and the simple word list
    // LIST filled in.
    WidgetWordListCorpusBuilder *simpleWordListTab(const QString &name, const QString &list)
    {
        WidgetWordListCorpusBuilder *tab = window->corpusManager->widgetWordListCorpusBuilder;
        tab->lineEditCorpusName->setText(name);
        tab->widgetSimpleWordListOptions->ui.lineEditSimplePath->set_full_path(list);
        return tab;
    }

    // Presses TAB's button that builds from the simple word list and waits
    // for the build to end; gives the boxes it showed, answered with their
    // default buttons.
    QStringList buildFromSimpleWordList(WidgetWordListCorpusBuilder *tab)
    {
        UserAnswers answers;
        QTest::mouseClick(tab->widgetSimpleWordListOptions->ui.pushButtonCreateFromSimpleWordlist,
                          Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !tab->isBuilding(); }, 60000)) {
            ADD_FAILURE() << "the build did not end";
            return {};
        }
        QCoreApplication::processEvents();
        return answers.seen;
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    QString userFolder;
};

TEST_F(CorpusManagerRoadTest, BuildFromTheManagerAndUseAsTarget)
{
    const QString a = writeTestFile(dir.filePath("in/a.txt"), "The cat sat.\nThe dog ran.");
    const QString b = writeTestFile(dir.filePath("in/b.txt"), "A bird sang.");
    const QString meta =
        writeTestFile(dir.filePath("in/meta.tsv"), "filename\tgenre\na.txt\tstory\nb.txt\tsong\n");

    window->actionOpen_CorpusManager->trigger();
    WidgetCorpusManager *manager = window->corpusManager;
    ASSERT_TRUE(manager->isVisible());
    EXPECT_EQ(manager->windowTitle(), "Corpus Manager");
    EXPECT_EQ(window->actionOpen_CorpusManager->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(window->actionCreate_Quick_Corpus->shortcut(), QKeySequence("Ctrl+N"));
    const QStringList tabs = {manager->tabs->tabText(0), manager->tabs->tabText(1),
                              manager->tabs->tabText(2)};
    EXPECT_EQ(tabs, QStringList({"Corpus Library", "Corpus Builder (Files)",
                                 "Corpus Builder (Word Lists)"}));

    manager->tabs->setCurrentIndex(1);
    WidgetRawFilesCorpusBuilder *page = manager->widgetRawFilesCorpusBuilder;
    page->lineEditCorpusName->setText("road test");
    page->listWidgetFilesList->addFiles({a, b});
    page->widgetRawOptions->metadataOptions->ui.listWidgetFilesMetadataList->addFiles({meta});
    EXPECT_EQ(page->widgetRawOptions->metadataOptions->ui.labelFilesMetadataCount->text(), "1");

    qRegisterMetaType<LibraryEntry>();
    QSignalSpy roles(manager, &WidgetCorpusManager::signalCorpusRoleChanged);
    QSignalSpy created(page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    QSignalSpy bar(page->progressBar, &QProgressBar::valueChanged);
    UserAnswers answers({"Use as target corpus"});
    QTest::mouseClick(page->pushButtonCreate, Qt::LeftButton);
    ASSERT_TRUE(created.wait(60000) || created.count() == 1)
        << answers.seen.join("\n").toStdString();
    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    EXPECT_EQ(answers.seen[0], "Information: The corpus has been created. View the corpus in "
                               "the Corpus Library tab.");
    EXPECT_EQ(created.at(0), QVariantList({"user", "road test.db", "Tar"}));

    const QString corpus = userFolder + "/road test.db";
    ASSERT_TRUE(QFileInfo::exists(corpus));
    EXPECT_TRUE(sync_indexed_flag(corpus));
    EXPECT_EQ(corpusInfoText(corpus, "full_name"), "road test");
    EXPECT_EQ(corpusInfoText(corpus, "indexer_type"), "type");
    EXPECT_EQ(corpusInfoText(corpus, "encoding"), "utf_8_sig");
    // The library applies the pending selection at once: the new corpus
    // becomes the target through a role change.
    EXPECT_FALSE(manager->pendingSelection().has_value());
    ASSERT_FALSE(roles.isEmpty());
    EXPECT_EQ(roles.last().at(0).toString(), "tar");
    EXPECT_TRUE(QFileInfo(roles.last().at(1).value<LibraryEntry>().local_path) ==
                QFileInfo(corpus));
    EXPECT_FALSE(page->isBuilding());
    EXPECT_EQ(page->progressBar->value(), 100);
    // The build and the indexing after it share the one bar, which never
    // goes back.
    QList<int> shown;
    for (const QList<QVariant> &value : bar)
        shown << value.at(0).toInt();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << QStringList([&] {
                                                                   QStringList t;
                                                                   for (int v : shown)
                                                                       t << QString::number(v);
                                                                   return t;
                                                               }())
                                                                   .join(' ')
                                                                   .toStdString();
    EXPECT_EQ(shown.last(), 100);
}

// Settings > Global Settings > Files: a type unticked there is gone from the
// corpus manager's file dialogs and Add Directory passes its files over; a
// type switched on again (as a restore of settings does) is back the next
// time the manager opens.
TEST_F(CorpusManagerRoadTest, FileTypesUntickedInGlobalSettingsReachTheManager)
{
    writeTestFile(dir.filePath("mixed/a.txt"), "alpha");
    writeTestFile(dir.filePath("mixed/b.pdf"), "%PDF-1.4 not really");
    writeTestFile(dir.filePath("mixed/c.docx"), "not really");
    writeTestFile(dir.filePath("mixed/d.wav"), "RIFF");

    window->actionSettings_Global->trigger();
    QPointer<GlobalSettings> settings = window->globalSettings;
    ASSERT_TRUE(settings);
    auto *files = static_cast<FileSettings *>(settings->page("Files"));
    ASSERT_NE(files, nullptr);
    const QList<QListWidgetItem *> pdf =
        files->listWidgetCheckable->findItems(".pdf", Qt::MatchExactly);
    ASSERT_EQ(pdf.size(), 1);
    pdf[0]->setCheckState(Qt::Unchecked);
    files->applyButton()->click();
    EXPECT_FALSE(settings && settings->isVisible());
    EXPECT_FALSE(Global::Files().toStringList("validExtensions").contains(".pdf"));

    window->actionOpen_CorpusManager->trigger();
    WidgetCorpusManager *manager = window->corpusManager;
    ASSERT_TRUE(manager->isVisible());
    manager->tabs->setCurrentIndex(1);
    WidgetRawFilesCorpusBuilder *page = manager->widgetRawFilesCorpusBuilder;

    // "Add File(s)": the dialog's filters offer no ".pdf".
    QStringList filters;
    {
        UserAnswers answers;
        answers.onDialog = [&](QDialog *dialog) {
            if (qobject_cast<WidgetCorpusManager *>(dialog))
                return;
            if (auto *chooser = qobject_cast<QFileDialog *>(dialog))
                filters = chooser->nameFilters();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        QTest::mouseClick(page->pushButtonAddFiles, Qt::LeftButton);
    }
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.join(';').contains("*.txt")) << filters.join(';').toStdString();
    EXPECT_TRUE(filters.join(';').contains("*.docx"));
    EXPECT_FALSE(filters.join(';').contains("*.pdf")) << filters.join(';').toStdString();

    // "Add Directory": the folder's ".pdf" is passed over.
    {
        UserAnswers answers;
        answers.onDialog = [&](QDialog *dialog) {
            if (qobject_cast<WidgetCorpusManager *>(dialog))
                return;
            if (auto *chooser = qobject_cast<QFileDialog *>(dialog)) {
                chooser->setDirectory(dir.filePath("mixed"));
                QTimer::singleShot(0, chooser, &QDialog::accept);
            } else {
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        };
        QTest::mouseClick(page->pushButtonAddDir, Qt::LeftButton);
    }
    QStringList names;
    for (const QString &path : page->listWidgetFilesList->getFileNames())
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, QStringList({"a.txt", "c.docx", "d.wav"}));
    manager->accept();

    // Switched on again outside the dialog: the manager reads it when shown.
    Global::Files().set("validExtensions", QStringList{".txt", ".pdf"});
    window->actionOpen_CorpusManager->trigger();
    EXPECT_TRUE(page->acceptedExtensions().contains(".pdf"));
    EXPECT_FALSE(page->acceptedExtensions().contains(".docx"));
    manager->accept();
}

// A build in which every file fails (undecodable text, a damaged DOCX, an
// empty file, a text named .pdf) is a failed build: one box with the failure
// and the report of the files, no closing message, no role, the corpus of
// that name that was there stays as it was, and the page's progress bar,
// which had gone up with the files read, is back at 0.
TEST_F(CorpusManagerRoadTest, ABuildWithoutAnyDocumentFailsAndKeepsTheEarlierCorpus)
{
    window->actionOpen_CorpusManager->trigger();
    WidgetCorpusManager *manager = window->corpusManager;
    manager->tabs->setCurrentIndex(1);
    WidgetRawFilesCorpusBuilder *page = manager->widgetRawFilesCorpusBuilder;
    page->lineEditCorpusName->setText("kept");
    page->listWidgetFilesList->addFiles({writeTestFile(dir.filePath("good/a.txt"), "Good words.")});
    QSignalSpy created(page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    {
        UserAnswers answers({"OK"});
        answers.onDialog = [](QDialog *) {};
        QTest::mouseClick(page->pushButtonCreate, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return created.count() == 1; }, 60000))
            << answers.seen.join("\n").toStdString();
    }
    const QString corpus = userFolder + "/kept.db";
    const QString typesBefore = scalarText(corpus, "SELECT group_concat(type) FROM lexicon");
    ASSERT_FALSE(typesBefore.isEmpty());

    page->clear_raw_files();
    const QStringList bad = {
        writeTestFile(dir.filePath("bad/latin.txt"), "caf\xe9 cr\xe8me"),
        writeTestFile(dir.filePath("bad/broken.docx"), "PK\x03\x04 cut short"),
        writeTestFile(dir.filePath("bad/empty.txt"), ""),
        writeTestFile(dir.filePath("bad/fake.pdf"), "plain text, not a PDF"),
    };
    page->listWidgetFilesList->addFiles(bad);
    ASSERT_EQ(page->listWidgetFilesList->getFileCount(), 4);
    QSignalSpy roles(manager, &WidgetCorpusManager::signalCorpusRoleChanged);
    QSignalSpy bar(page->progressBar, &QProgressBar::valueChanged);
    UserAnswers answers({"Yes"});
    answers.onDialog = [](QDialog *) {};
    QTest::mouseClick(page->pushButtonCreate, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isBuilding(); }, 60000));
    QList<int> shown;
    for (const QList<QVariant> &value : bar)
        shown << value.at(0).toInt();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int v) { return v > 0; }))
        << "the bar went up while the files were read";
    EXPECT_EQ(page->progressBar->value(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.seen.size(), 2) << answers.seen.join("\n").toStdString();
    EXPECT_EQ(answers.seen[0],
              "The corpus already exits: Do you want to overwrite the existing corpus?");
    const QString failure = answers.seen[1];
    EXPECT_TRUE(failure.startsWith("Warning: Corpus creation failed.\n\nNone of the selected "
                                   "files could be used"))
        << failure.toStdString();
    for (const QString &file : bad)
        EXPECT_TRUE(failure.contains(file)) << file.toStdString() << "\n" << failure.toStdString();
    EXPECT_EQ(created.count(), 1) << "no closing message and no library change";
    EXPECT_TRUE(roles.isEmpty());
    EXPECT_EQ(scalarText(corpus, "SELECT group_concat(type) FROM lexicon"), typesBefore);
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.db"});
    manager->accept();
}

TEST_F(CorpusManagerRoadTest, QuickCorpusFromTheFileMenu)
{
    writeTestFile(dir.filePath("quick/one.txt"), "alpha beta");
    writeTestFile(dir.filePath("quick/two.txt"), "beta gamma");

    UserAnswers answers;
    answers.onDialog = [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), "Choose files to add to your corpus");
        files->setDirectory(dir.filePath("quick"));
        typeFileName(files, "\"one.txt\" \"two.txt\"");
        QTimer::singleShot(0, files, &QDialog::accept);
    };
    WidgetRawFilesCorpusBuilder *page = window->corpusManager->widgetRawFilesCorpusBuilder;
    QSignalSpy progress(page, &WidgetRawFilesCorpusBuilder::quickCorpusProg);
    QSignalSpy created(page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    QSignalSpy bar(window->mainProgress, &QProgressBar::valueChanged);
    window->actionCreate_Quick_Corpus->trigger();
    ASSERT_TRUE(created.wait(60000) || created.count() == 1)
        << answers.seen.join("\n").toStdString();
    EXPECT_EQ(created.at(0), QVariantList({"user", "quick_corpus_1.db", ""}));
    ASSERT_FALSE(answers.seen.isEmpty());
    EXPECT_EQ(answers.seen.last(),
              "Information: A quick corpus (\"quick_corpus_1.db\") has been "
              "created. The corpus can be viewed in the Corpus Manager library");
    ASSERT_FALSE(progress.isEmpty()) << "the creator's progress goes to the main bar";
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    // The bar showed the build's end; the role taken in the closing message
    // then clears the tools and with them the bar.
    QList<int> shown;
    for (const QList<QVariant> &value : bar)
        shown << value.at(0).toInt();
    EXPECT_TRUE(shown.contains(progress.last().at(0).toInt()));
    // One build is one bar: it only goes forward until the build's 100 (the
    // bar does not show 100 while the build is still running).
    const int end = shown.indexOf(100);
    ASSERT_GE(end, 0);
    for (int i = 1; i <= end; ++i)
        EXPECT_GE(shown.at(i), shown.at(i - 1)) << "bar went back at step " << i;
    EXPECT_EQ(shown.count(100), 1) << "100 is shown once, when the build ends";

    const QString corpus = userFolder + "/quick_corpus_1.db";
    ASSERT_TRUE(QFileInfo::exists(corpus));
    EXPECT_EQ(corpusInfoText(corpus, "indexer_type"), "word");
    EXPECT_EQ(corpusInfoText(corpus, "supports_full_regex"), "0");
    EXPECT_EQ(scalarText(corpus, "SELECT COUNT(*) FROM docs"), "2");

    // No file chosen: the warning, and nothing is built.
    UserAnswers cancel;
    window->actionCreate_Quick_Corpus->trigger();
    EXPECT_EQ(cancel.seen, QStringList{"Warning: No file have been chosen"});
}

// A quick corpus whose files all fail: the warning, no closing message, and
// the main window's bar, which showed the build, does not stay part way.
TEST_F(CorpusManagerRoadTest, AFailedQuickCorpusLeavesNoBarPartWay)
{
    writeTestFile(dir.filePath("quick/latin.txt"), "caf\xe9 cr\xe8me");
    writeTestFile(dir.filePath("quick/empty.txt"), "");
    UserAnswers answers;
    answers.onDialog = [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        if (!files)
            return;
        files->setDirectory(dir.filePath("quick"));
        typeFileName(files, "\"latin.txt\" \"empty.txt\"");
        QTimer::singleShot(0, files, &QDialog::accept);
    };
    WidgetRawFilesCorpusBuilder *page = window->corpusManager->widgetRawFilesCorpusBuilder;
    QSignalSpy progress(page, &WidgetRawFilesCorpusBuilder::quickCorpusProg);
    window->actionCreate_Quick_Corpus->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isBuilding(); }, 60000));
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    EXPECT_TRUE(answers.seen[0].startsWith("Warning: Corpus creation failed."))
        << answers.seen[0].toStdString();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GT(progress.first().at(0).toInt() + progress.value(1).value(0).toInt(), 0)
        << "the bar showed the files read";
    EXPECT_EQ(window->mainProgress->value(), 0);
    EXPECT_EQ(page->progressBar->value(), 0);
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/quick_corpus_1.db"));
}

// A word-list import that fails (a column named twice) shows its warning and
// leaves its bar at 0, not at the 100 of an import that ended.
TEST_F(CorpusManagerRoadTest, AFailedWordListImportLeavesItsBarAtZero)
{
    const QString list =
        writeTestFile(dir.filePath("lists/twice.tsv"), "type\tfreq\tfrequency\nthe\t10\t10\n");
    WidgetWordListCorpusBuilder *tab = simpleWordListTab("twice", list);
    QProgressBar *bar = tab->widgetSimpleWordListOptions->ui.progressBarSimpleWordList;
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    const QStringList seen = buildFromSimpleWordList(tab);
    ASSERT_EQ(seen.size(), 1) << seen.join("\n").toStdString();
    EXPECT_TRUE(seen[0].contains("occurs more than once")) << seen[0].toStdString();
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/twice.db"));
}

// A word list given as a named pipe: reading it would wait for a writer for
// good, and with it the import, which cannot be stopped and which the page
// waits for when it closes. The import is refused in words at once, nothing
// is left in the library's folder, and the window closes.
TEST_F(CorpusManagerRoadTest, AWordListThatIsANamedPipeIsRefusedWithoutWaiting)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(120));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("lists")));
    const QString list = dir.filePath("lists/piped.tsv");
    UnwrittenPipe pipe(list);
    ASSERT_TRUE(pipe.made());
    WidgetWordListCorpusBuilder *tab = simpleWordListTab("piped", list);
    QSignalSpy created(tab, &WidgetWordListCorpusBuilder::corpusCreated);
    const QStringList seen = buildFromSimpleWordList(tab);
    ASSERT_EQ(seen.size(), 1) << seen.join("\n").toStdString();
    EXPECT_EQ(seen[0].toStdString(),
              ("Warning: The following errors occurred and the corpus cannot be created.\nSee "
               "the error report below.\nThe following word list file could not be read.\n" +
               list +
               "\n\nError report:\nException: Not a regular file (a named pipe or a "
               "device): " +
               list)
                  .toStdString());
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_FALSE(pipe.opened()) << "the import waited on the pipe";
    closeMainWindow(window);
}

// Input files that are named pipes, one for each way the converters read a
// file (text, DOCX and EPUB archives, PDF): each is listed among the files
// that could not be read, in words, without waiting on it, and the corpus is
// built from the other file.
TEST_F(CorpusManagerRoadTest, InputFilesThatAreNamedPipesAreListedAsUnreadable)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(120));
    const QString good = writeTestFile(dir.filePath("in/a.txt"), "Good words.");
    std::vector<std::unique_ptr<UnwrittenPipe>> pipes;
    QStringList piped;
    for (const char *name : {"b.txt", "c.docx", "d.pdf", "e.epub"}) {
        piped << dir.filePath("in/") + name;
        pipes.push_back(std::make_unique<UnwrittenPipe>(piped.last()));
        ASSERT_TRUE(pipes.back()->made());
    }
    window->actionOpen_CorpusManager->trigger();
    WidgetCorpusManager *manager = window->corpusManager;
    manager->tabs->setCurrentIndex(1);
    WidgetRawFilesCorpusBuilder *page = manager->widgetRawFilesCorpusBuilder;
    page->lineEditCorpusName->setText("piped");
    page->listWidgetFilesList->addFiles(QStringList{good} + piped);
    ASSERT_EQ(page->listWidgetFilesList->getFileCount(), 5);
    QSignalSpy created(page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    UserAnswers answers;
    answers.onDialog = [](QDialog *) {};
    QTest::mouseClick(page->pushButtonCreate, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isBuilding(); }, 60000));
    QCoreApplication::processEvents();
    QStringList report;
    for (const QString &path : piped)
        report << path + "\nException: Not a regular file (a named pipe or a device): " + path;
    EXPECT_EQ(answers.seen.filter("could not be read").join('|').toStdString(),
              ("Warning: The following user files could not be read.\nSee the error report "
               "below.\n" +
               report.join("\n\n"))
                  .toStdString());
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(scalarText(userFolder + "/piped.db", "SELECT group_concat(doc_file_name) FROM docs"),
              "a.txt");
    for (const auto &pipe : pipes)
        EXPECT_FALSE(pipe->opened()) << "the build waited on a pipe";
    manager->accept();
}

// A simple word list without a line of column names ("the<TAB>100"): the
// report box says in words that the first line is taken as the column names
// and which names are accepted, never the database's own text, and nothing
// is built.
TEST_F(CorpusManagerRoadTest, AWordListWithoutColumnNamesIsRefusedInWords)
{
    const QString list = writeTestFile(dir.filePath("lists/bare.tsv"), "the\t100\nof\t50\n");
    WidgetWordListCorpusBuilder *tab = simpleWordListTab("bare", list);
    QSignalSpy created(tab, &WidgetWordListCorpusBuilder::corpusCreated);
    const QStringList seen = buildFromSimpleWordList(tab);
    ASSERT_EQ(seen.size(), 1) << seen.join("\n").toStdString();
    const QString report = seen[0];
    EXPECT_TRUE(report.startsWith("Warning: The following errors occurred and the corpus cannot "
                                  "be created.\nSee the error report below.\nThe following word "
                                  "list file could not be read.\n" +
                                  list))
        << report.toStdString();
    for (const char *part :
         {"The first line of the file is taken as the column names, and it reads: \"the\" and "
          "\"100\".",
          "No column names the word: that column must be named \"type\".",
          "No column names the frequency: that column must be named \"freq\" or "
          "\"frequency\".",
          "Accepted column names, in upper or lower case: \"type\" and \"freq\"",
          "begins:\ntype\tfreq\nthe\t100\n"})
        EXPECT_TRUE(report.contains(part)) << part << "\n" << report.toStdString();
    EXPECT_FALSE(report.contains("constraint")) << report.toStdString();
    EXPECT_TRUE(created.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/bare.db"));
}

// Frequencies that are no counts, a sum beyond the largest count and a NUL
// inside a word: the report box names the entry, its line, the column and
// what is wrong, no corpus is written and nothing is left in the folder; the
// word-list file of a complex import is checked the same way, and so are the
// totals and the case flag of its word-list information file.
TEST_F(CorpusManagerRoadTest, WordListValuesThatAreNoCountsAreRefusedInWords)
{
    using namespace std::string_literals;
    const QString hint = "A count is written with the digits 0 to 9 alone: no sign, decimal "
                         "point, exponent or digit group separator.";
    struct Case
    {
        const char *name;
        std::string entries; // below "the<TAB>100" on line 2
        QStringList words;
    };
    const Case cases[] = {
        {"a word",
         "cat\tabc\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"abc\".", hint}},
        {"an empty value",
         "cat\t\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not an empty value.", hint}},
        {"negative",
         "cat\t-5\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"-5\".", hint}},
        {"a fraction",
         "cat\t2.5\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"2.5\".", hint}},
        {"an exponent",
         "cat\t1e300\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"1e300\".", hint}},
        {"too large",
         "cat\t99999999999999999999999\n",
         {"Entry 2 (line 3): \"freq\" must be at most 9007199254740991, the largest count that "
          "fits, not \"99999999999999999999999\".",
          hint}},
        {"a sum too large",
         "cat\t9007199254740000\ndog\t900\n",
         {"Entry 3 (line 4): with this entry the values of \"freq\" add up to more than "
          "9007199254740991, the largest count that fits."}},
        {"a NUL inside a word",
         "th\0e\t5\n"s,
         {"Entry 2 (line 3): \"type\" holds a NUL character (a zero byte), which no value may "
          "hold: \"th<NUL>e\"."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString list =
            writeTestFile(dir.filePath("lists/counts.tsv"),
                          QByteArray::fromStdString("type\tfreq\nthe\t100\n" + c.entries));
        WidgetWordListCorpusBuilder *tab = simpleWordListTab("counts", list);
        QSignalSpy created(tab, &WidgetWordListCorpusBuilder::corpusCreated);
        const QStringList seen = buildFromSimpleWordList(tab);
        ASSERT_EQ(seen.size(), 1) << seen.join("\n").toStdString();
        EXPECT_TRUE(seen[0].startsWith("Warning: The following errors occurred and the corpus "
                                       "cannot be created.\nSee the error report below.\nThe "
                                       "following word list file could not be read.\n" +
                                       list + "\n\nError report:\n" + c.words.join('\n')))
            << seen[0].toStdString();
        EXPECT_TRUE(created.isEmpty());
        EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList());
    }

    window->actionOpen_CorpusManager->trigger();
    WidgetCorpusManager *manager = window->corpusManager;
    manager->tabs->setCurrentIndex(2);
    WidgetWordListCorpusBuilder *tab = manager->widgetWordListCorpusBuilder;
    QTest::mouseClick(tab->radioButtonComplex, Qt::LeftButton);
    WidgetComplexWordListOptions *complex = tab->widgetComplexWordListOptions;
    ASSERT_TRUE(complex->isVisible());
    complex->ui.lineEditCorpusInfoPath->set_full_path(
        writeTestFile(dir.filePath("lists/corpus_info.tsv"), "type_count\ttoken_count\n2\t105\n"));
    const QString info =
        writeTestFile(dir.filePath("lists/wordlist_info.tsv"),
                      "search_with_case\ttype_count\ttoken_count\tfile_count\n0\t2\t105\t1\n");
    const QString badInfo =
        writeTestFile(dir.filePath("lists/bad_wordlist_info.tsv"),
                      "search_with_case\ttype_count\ttoken_count\tfile_count\n2\t2\t-5\t1\n");
    const QString data = writeTestFile(dir.filePath("lists/wordlist.tsv"),
                                       "type\tpos\tfreq\nthe\tDT\t100\ncat\tNN\t5\n");
    const QString badData = writeTestFile(dir.filePath("lists/bad_wordlist.tsv"),
                                          "type\tpos\tfreq\nthe\tDT\t100\ncat\tNN\t-5\n");
    struct ComplexCase
    {
        QString info, data, report;
    };
    const ComplexCase complexCases[] = {
        {info, badData,
         "The following wordlist data file could not be read.\n" + badData +
             "\n\nError report:\nEntry 2 (line 3): \"freq\" must be a whole number from 0, not "
             "\"-5\".\n" +
             hint},
        {badInfo, data,
         "The following wordlist info file could not be read.\n" + badInfo +
             "\n\nError report:\nEntry 1 (line 2): \"search_with_case\" must be 0 or 1, not "
             "\"2\".\nEntry 1 (line 2): \"token_count\" must be a whole number from 0, not "
             "\"-5\".\n" +
             hint},
    };
    QSignalSpy created(tab, &WidgetWordListCorpusBuilder::corpusCreated);
    for (const ComplexCase &c : complexCases) {
        complex->ui.lineEditWordListInfoPath->set_full_path(c.info);
        complex->ui.lineEditWordListDataPath->set_full_path(c.data);
        UserAnswers answers;
        answers.onDialog = [](QDialog *) {};
        QTest::mouseClick(complex->ui.pushButtonCorpusCreateFromComplexWordlist, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isBuilding(); }, 60000));
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
        EXPECT_TRUE(answers.seen[0].contains(c.report)) << answers.seen[0].toStdString();
        EXPECT_TRUE(created.isEmpty());
        EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList());
    }
    manager->accept();
}

TEST_F(CorpusManagerRoadTest, SimpleWordListImport)
{
    const QString list =
        writeTestFile(dir.filePath("lists/words.tsv"), "type\tfreq\nthe\t10\ncat\t2\n");
    WidgetWordListCorpusBuilder *tab = simpleWordListTab("words", list);

    QSignalSpy created(tab, &WidgetWordListCorpusBuilder::corpusCreated);
    UserAnswers answers({"Use as reference corpus"});
    QTest::mouseClick(tab->widgetSimpleWordListOptions->ui.pushButtonCreateFromSimpleWordlist,
                      Qt::LeftButton);
    ASSERT_TRUE(created.wait(60000) || created.count() == 1)
        << answers.seen.join("\n").toStdString();
    EXPECT_EQ(created.at(0), QVariantList({"user", "words.db", "Ref"}));
    EXPECT_EQ(corpusInfoText(userFolder + "/words.db", "format"), "word_list");
}

} // namespace
} // namespace lexmera
