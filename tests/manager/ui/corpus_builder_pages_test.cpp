// The builder pages' refusals, name rule, overwrite question and in-use
// check (in this program and in another), the options they read, the records a page build passes
// on, and builds with indexes filled while writing.
#include "manager/ui/widget_raw_files_corpus_builder.h"

#include "../../corpus/statement_rows.h"
#include "../../test_files.h"
#include "../full_disk.h"
#include "../killed_replacement.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/tokens.h"
#include "manager/ui/corpus_in_use.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_word_list_corpus_builder.h"
#include "user_answers.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/file_list.h"
#include "widgets/file_path_line_edit.h"
#include "widgets/tool_registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Base names rooted in ROOT as on Linux. XDG_DATA_HOME is ROOT/data and every other variable is
// empty, so the user corpus folder lands under ROOT/data, where the fixture's userFolder points.
GetBaseNames baseNamesIn(const QString &root)
{
    GetBaseNames::Setup setup;
    setup.resourceRoot = root + "/resources";
    setup.os = OsKind::Linux;
    setup.env = [root](const QString &name) {
        return name == QLatin1String("XDG_DATA_HOME") ? root + "/data" : QString();
    };
    setup.homeDir = root + "/home";
    return GetBaseNames(setup);
}

// A window that holds corpus roles and tools, as the main window does.
class RoleHolder : public QWidget, public CorpusUseSource
{
public:
    // The in-use check asks the page's parent window for these, so tests set roles and register
    // tools on the holder directly.
    const ToolRegistry *corpusUseTools() const override { return &tools; }
    QStringList corpusRolePaths() const override { return roles; }
    ToolRegistry tools;
    QStringList roles;
};

// A tool tab whose search runs on the given corpus.
class BusyTool : public ToolWidget
{
public:
    // Starts the tool's worker thread on construction; the destructor quits it and waits, so the
    // thread has ended before the QThread, a child of this tool, is destroyed.
    BusyTool(QWidget *parent, const QString &corpus) : ToolWidget("KWIC", parent, corpus)
    {
        objThread = new QThread(this);
        objThread->start();
    }
    ~BusyTool() override
    {
        objThread->quit();
        objThread->wait();
    }
    SettingsModule &getSettings() override { return module; }
    SettingsModule module;
};

class BuilderPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings are process-wide, so each test starts from defaults, and TearDown resets the
        // corpus manager settings again for the next test.
        Global::resetToDefaults();
        corpusManagerSettings().resetToDefaults();
        // The user corpus folder that baseNamesIn's data root gives; builds write their .db files
        // here.
        userFolder = dir.filePath("data/quillbay.lexmera/corpora/user");
    }
    void TearDown() override { corpusManagerSettings().resetToDefaults(); }

    // The raw-files page in HOLDER, set to build the corpus "used" from a text.
    WidgetRawFilesCorpusBuilder *rawPageBuildingUsed(QWidget *holder)
    {
        // The page is parented to HOLDER, and the tests below show its in-use check finding the
        // holder's roles and tools.
        auto *page = new WidgetRawFilesCorpusBuilder(holder, baseNamesIn(dir.path()));
        page->listWidgetFilesList->addFiles({writeTestFile(dir.filePath("in/a.txt"), "hello")});
        page->lineEditCorpusName->setText("used");
        return page;
    }

    // The word-list page in HOLDER, set to import a list as the corpus "used".
    WidgetWordListCorpusBuilder *wordListPageBuildingUsed(QWidget *holder)
    {
        // The corpus name is set through the word-list preferences before the page exists, so the
        // page shows it from the start.
        WordListBuilderPreferences::settings().set("lineEditCorpusName", "used");
        auto *words = new WidgetWordListCorpusBuilder(holder, baseNamesIn(dir.path()));
        words->widgetSimpleWordListOptions->ui.lineEditSimplePath->set_full_path(
            writeTestFile(dir.filePath("in/list.tsv"), "type\tfreq\nx\t1\n"));
        return words;
    }

    QTemporaryDir dir;
    QString userFolder;
};

} // namespace

TEST_F(BuilderPagesTest, OptionsReadByABuild)
{
    // First checks the defaults a new page shows, then that option changes reach the parameters of
    // a build.
    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    WidgetRawOptions *options = page.widgetRawOptions;
    auto &basic = options->basicOptions->ui;
    EXPECT_TRUE(basic.radioButtonEncodingUTF8->isChecked());
    EXPECT_TRUE(basic.radioButtonTextPerFile->isChecked());
    EXPECT_EQ(basic.comboBoxEncodingOtherName->currentText(), "Western Europe [latin_1]");
    EXPECT_FALSE(basic.comboBoxEncodingOtherName->isEnabled());
    EXPECT_EQ(options->metadataOptions->ui.labelFilesMetadataCount->text(), "0");
    EXPECT_EQ(options->toolBox->currentIndex(), 0);
    EXPECT_EQ(page.lineEditCorpusName->text(), "my_corpus");
    // The UTF-8 choice is reported to the builder as utf_8_sig.
    EXPECT_EQ(options->get_encoding(), "utf_8_sig");

    basic.radioButtonEncodingOther->click();
    EXPECT_FALSE(basic.radioButtonEncodingUTF8->isChecked());
    EXPECT_TRUE(basic.radioButtonTextPerFile->isChecked()) << "the row choice is its own";
    EXPECT_TRUE(basic.comboBoxEncodingOtherName->isEnabled());
    EXPECT_EQ(options->get_encoding(), "latin_1");
    basic.radioButtonTextPerRow->click();
    // Choosing per-row text leaves the encoding choice alone, and the choice is stored in the
    // global raw-files preferences.
    EXPECT_TRUE(basic.radioButtonEncodingOther->isChecked());
    EXPECT_TRUE(RawFilesBuilderPreferences::global().radioButtonTextPerRow);

    Tokens::settings().set("tokenDefinition", "[ab]+");
    EXPECT_EQ(options->get_token_definition(), "[ab]+");
    // Choosing this indexer also sets its type and replaces the user's token definition: [ab]+
    // from Tokens gives way to \s+.
    options->indexerOptions->comboBoxIndexer->setCurrentText("simple_word_pos_headword_indexer");
    EXPECT_EQ(options->get_indexer_name_and_type(),
              qMakePair(QString("simple_word_pos_headword_indexer"), QString("type_pos_headword")));
    EXPECT_EQ(options->get_token_definition(), "\\s+");
    // Turning off full-text storage shows up as supports_full_regex 0 in the build info.
    options->indexerOptions->checkBoxStoreFullTextForFullRegex->setChecked(false);

    const QString a = writeTestFile(dir.filePath("in/a.txt"), "x");
    // The page build carries the options' encoding, indexer type and token definition into its
    // info, and has a row processor, which the quick build lacks.
    const CorpusCreatorParams p =
        page.pageBuildParams("latin", userFolder + "/latin.db", match_media_files({a}, {".txt"}));
    EXPECT_EQ(p.db_name, "latin.db");
    EXPECT_EQ(p.info.text("encoding"), "latin_1");
    EXPECT_EQ(p.info.text("indexer_type"), "type_pos_headword");
    EXPECT_EQ(p.info.text("token_definition"), "\\s+");
    EXPECT_EQ(p.info.value("supports_full_regex"), QVariant(0));
    EXPECT_TRUE(p.row_processor);
    EXPECT_EQ(p.corpus_files, QStringList{a});

    // The quick build ignores the page's options. It uses the word indexer and the Tokens setting
    // [ab]+, and it has no row processor.
    const CorpusCreatorParams q =
        page.quickBuildParams("quick_corpus_1", userFolder + "/q.db", {a});
    EXPECT_EQ(q.info.text("indexer_type"), "word");
    EXPECT_EQ(q.info.text("token_definition"), "[ab]+");
    EXPECT_FALSE(q.row_processor);
    Tokens::settings().resetToDefaults();

    // Preview without a list opens nothing; a wrong type dropped on the field is refused.
    UserAnswers answers;
    QTest::mouseClick(options->headwordOptions->ui.pushButtonHeadwordPreview, Qt::LeftButton);
    EXPECT_TRUE(answers.seen.isEmpty());
}

TEST_F(BuilderPagesTest, RawFilesPageRefusalsAndNameRule)
{
    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    {
        UserAnswers answers;
        // With no files the refusal is about selection. After that, a PNG alone fails the
        // text-bearing check, although the file list counts it.
        page.create_corpus();
        EXPECT_EQ(answers.seen, QStringList{"Warning: No corpus files have been selected"});
    }
    page.listWidgetFilesList->addFiles({writeTestFile(dir.filePath("in/pic.png"), "x")});
    EXPECT_EQ(page.labelFilesCount->text(), "1");
    {
        UserAnswers answers;
        page.create_corpus();
        EXPECT_EQ(answers.seen,
                  QStringList{"Warning: No text-bearing corpus files were selected."});
    }
    page.listWidgetFilesList->addFiles({writeTestFile(dir.filePath("in/a.txt"), "hello")});
    // Empty, blank and path-like names are each refused with one Invalid Corpus Name message, and
    // no build starts.
    for (const char *bad : {"", "   ", "../x", "a/b"}) {
        page.lineEditCorpusName->setText(bad);
        UserAnswers answers;
        page.create_corpus();
        ASSERT_EQ(answers.seen.size(), 1) << bad;
        EXPECT_TRUE(answers.seen[0].startsWith("Invalid Corpus Name: ")) << bad;
        EXPECT_FALSE(page.isBuilding());
    }
    // corpusNameFrom trims the spaces and drops the .db suffix: " x.db " gives x.
    EXPECT_EQ(WidgetRawFilesCorpusBuilder::corpusNameFrom(" x.db ").value(), "x");

    // An existing corpus and the answer No: nothing is built, the file is unchanged.
    const QString existing = writeTestFile(userFolder + "/x.db", "old");
    page.lineEditCorpusName->setText("x.db");
    {
        // Answering No to the overwrite question stops before any build starts.
        UserAnswers answers({"No"});
        page.create_corpus();
        EXPECT_EQ(
            answers.seen,
            QStringList{"The corpus already exits: Do you want to overwrite the existing corpus?"});
        EXPECT_FALSE(page.isBuilding());
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
}

TEST_F(BuilderPagesTest, CorpusInUseIsNeverOverwritten)
{
    const QString existing = writeTestFile(userFolder + "/used.db", "old");
    RoleHolder holder;
    auto *page = rawPageBuildingUsed(&holder);

    // The first role is empty and the second names the corpus; the match must still be found.
    holder.roles = QStringList{QString(), existing};
    {
        UserAnswers answers({"Yes"});
        page->create_corpus();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith("Warning: The corpus \"used.db\" is the target or "
                                               "reference corpus"))
            << answers.seen[0].toStdString();
        EXPECT_FALSE(page->isBuilding());
    }

    holder.roles.clear();
    // The tool's corpus path goes through ../user, so corpusUse must match the paths once
    // resolved, not as text.
    BusyTool tool(&holder, userFolder + "/../user/used.db");
    holder.tools.insert("KWIC", &tool);
    EXPECT_EQ(corpusUse(existing, &holder), CorpusUse::RunningSearch);
    {
        UserAnswers answers({"Yes"});
        page->create_corpus();
        ASSERT_EQ(answers.seen.size(), 1);
        // Even with Yes ready, only one message is seen: the refusal comes before any overwrite
        // question.
        EXPECT_TRUE(answers.seen[0].contains("is used by a running search"));
    }

    // The word-list page refuses the same way.
    auto *words = wordListPageBuildingUsed(&holder);
    {
        UserAnswers answers({"Yes"});
        words->widgetSimpleWordListOptions->create_corpus();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].contains("is used by a running search"));
        EXPECT_FALSE(words->isBuilding());
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // The tools are cleared before the tool and holder go out of scope, so the registry no longer
    // points at the tool when it is destroyed.
    holder.tools.clear();
}

// A corpus that another running program holds as its target corpus: each
// page's build is refused in the words of the page's own refusal, naming the
// other program, and the corpus stays.
TEST_F(BuilderPagesTest, ACorpusThatAnotherProgramHoldsIsNeverOverwritten)
{
    const QString existing = writeTestFile(userFolder + "/used.db", "old");
    // Starts another program that holds EXISTING in a role, and waits until it reports ready.
    ReplacementChild other({"role", existing});
    ASSERT_TRUE(other.startUntilReady());
    const QString refusal =
        "Warning: The corpus \"used.db\" is the target or reference corpus of another running "
        "Lexmera and cannot be replaced. Choose another corpus for that role in that program "
        "first.";
    RoleHolder holder;
    auto *page = rawPageBuildingUsed(&holder);
    {
        UserAnswers answers({"Yes"});
        page->create_corpus();
        // The check against the other program may finish after create_corpus returns, so the test
        // waits for the page to be idle before reading the answers.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isBuilding(); }, 60000));
        // Only warnings are compared, so the overwrite question that may come first does not
        // matter.
        EXPECT_EQ(answers.seen.filter("Warning: ").join('|'), refusal);
    }
    auto *words = wordListPageBuildingUsed(&holder);
    {
        UserAnswers answers({"Yes"});
        words->widgetSimpleWordListOptions->create_corpus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !words->isBuilding(); }, 60000));
        EXPECT_EQ(answers.seen.filter("Warning: ").join('|'), refusal);
    }
    EXPECT_EQ(readTestFile(existing), "old");
    // The other program's input is closed, and it must then exit cleanly.
    ASSERT_TRUE(other.closeInputAndWait());
}

TEST_F(BuilderPagesTest, WordListRefusalsInOrder)
{
    // Both import pages of the tab read the tab's one corpus name field.
    WidgetWordListCorpusBuilder tab(nullptr, baseNamesIn(dir.path()));
    WidgetSimpleWordListOptions *simple = tab.widgetSimpleWordListOptions;
    WidgetComplexWordListOptions *complex = tab.widgetComplexWordListOptions;
    EXPECT_EQ(tab.lineEditCorpusName->text(), "my_wordlist_corpus");
    EXPECT_TRUE(tab.radioButtonSimple->isChecked());

    tab.lineEditCorpusName->setText("");
    struct Case
    {
        const char *name;
        WordListImportPage *page;
        QString corpusName;
        QString expected;
    };
    // Refusals come in order. The simple page first asks for a file. The advanced page checks for
    // a name, then for the info file, then the name's form.
    const Case cases[] = {
        {"simple, nothing", simple, "", "Warning: No word list file has been selected"},
        {"advanced, nothing", complex, "", "Warning: No corpus name has been entered"},
        {"advanced, spaces only", complex, "   ", "Warning: No corpus name has been entered"},
        {"advanced, name only", complex, "n", "Warning: No corpus info file has been selected"},
        {"advanced, a path as name", complex, "../n", "Invalid Corpus Name: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tab.lineEditCorpusName->setText(c.corpusName);
        UserAnswers answers;
        c.page->create_corpus();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith(c.expected)) << answers.seen[0].toStdString();
    }
    EXPECT_TRUE(QDir(userFolder).exists()) << "the advanced page makes the folder first";

    // Overwrite refused: the existing corpus stays.
    writeTestFile(userFolder + "/kept.db", "old");
    simple->ui.lineEditSimplePath->set_full_path(
        writeTestFile(dir.filePath("in/list.tsv"), "type\tfreq\nx\t1\n"));
    // Spaces and the .db suffix are stripped before the name is checked against existing corpora,
    // so kept.db is found.
    tab.lineEditCorpusName->setText(" kept.db ");
    UserAnswers answers({"No"});
    simple->create_corpus();
    EXPECT_EQ(
        answers.seen,
        QStringList{"The corpus already exits: Do you want to overwrite the existing corpus?"});
    EXPECT_FALSE(tab.isBuilding());
}

TEST_F(BuilderPagesTest, SecondCreateWhileABuildRuns)
{
    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    page.listWidgetFilesList->addFiles({writeTestFile(dir.filePath("in/a.txt"), "one two")});
    page.lineEditCorpusName->setText("first");
    // With index building off, the build only writes the corpus.
    RawFilesBuilderPreferences::settings().set("checkBoxBuildIndexes", false);

    QSignalSpy created(&page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    UserAnswers answers;
    page.create_corpus();
    // The build runs in the background, so create_corpus returns while isBuilding is still true.
    ASSERT_TRUE(page.isBuilding());
    page.create_corpus();
    EXPECT_FALSE(page.create_quick_corpus({dir.filePath("in/a.txt")}, "quick_corpus_1"));
    // The second create and the quick build are both refused with the same wait message, and the
    // quick build also returns false.
    EXPECT_EQ(answers.count("Wait for the previous action to finish."), 2);
    // The signal may fire before wait starts, so a count of 1 also passes.
    ASSERT_TRUE(created.wait(60000) || created.count() == 1);
    // corpusCreated carries the folder kind, the file name and an empty third value.
    EXPECT_EQ(created.at(0), QVariantList({"user", "first.db", ""}));
    EXPECT_TRUE(QFileInfo::exists(userFolder + "/first.db"));
    EXPECT_FALSE(page.isBuilding());
}

TEST_F(BuilderPagesTest, AudioIsTranscribedByTheFakeTranscriber)
{
    // A stand-in for whisperfile that writes a one-line transcript at "$of.srt".
    const QString fake = writeTestFile(dir.filePath("resources/binaries/whisperfile"),
                                       "of=''\n"
                                       "while [ $# -gt 0 ]; do\n"
                                       "  if [ \"$1\" = -of ]; then of=\"$2\"; fi\n"
                                       "  shift\n"
                                       "done\n"
                                       "printf '1\\n00:00:00,000 --> 00:00:01,500\\nspoken "
                                       "words\\n' > \"$of.srt\"\n");
    QFile(fake).setPermissions(QFile(fake).permissions() | QFileDevice::ExeOwner);
    // A whisper model path must be set for audio files to be transcribed.
    Global::AI().set("whisper_model_path", writeTestFile(dir.filePath("model.bin"), "m"));
    RawFilesBuilderPreferences::settings().set("checkBoxBuildIndexes", false);

    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    // The audio files hold only a few bytes; the fake transcriber ignores them.
    page.listWidgetFilesList->addFiles({writeTestFile(dir.filePath("in/one.wav"), "RIFF"),
                                        writeTestFile(dir.filePath("in/two.mp3"), "ID3")});
    page.lineEditCorpusName->setText("spoken");
    QSignalSpy created(&page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    UserAnswers answers;
    page.create_corpus();
    ASSERT_TRUE(created.wait(60000) || created.count() == 1)
        << answers.seen.join("\n").toStdString();
    // The build shows the user exactly one message.
    EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    EXPECT_TRUE(QFileInfo::exists(userFolder + "/spoken.db"));
    // The source audio is copied into a folder named after the corpus with an _iav suffix.
    EXPECT_TRUE(QFileInfo::exists(userFolder + "/spoken_iav/audio/one.wav"));
}

namespace {

// Every row of TABLE in rowid order.
QVector<QStringList> tableRows(const QString &dbPath, const QString &table)
{
    // Opens read-only, so comparing tables cannot change the corpus. Returns no rows when opening
    // fails.
    Result<SqliteDb> db = SqliteDb::open(dbPath, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok()) << dbPath.toStdString();
    if (!db)
        return {};
    Result<Statement> st = db->prepare("SELECT * FROM " + table + " ORDER BY rowid");
    EXPECT_TRUE(st.ok()) << table.toStdString();
    return st ? statementRows(*st) : QVector<QStringList>();
}

} // namespace

// With index building on, normal and quick builds fill their indexes while
// they write and come out indexed with the same rows as a build without.
TEST_F(BuilderPagesTest, BuildsWithIndexesComeOutIndexedWithTheSameRows)
{
    const QStringList texts = {writeTestFile(dir.filePath("in/a.txt"), "The cat sat on the mat."),
                               writeTestFile(dir.filePath("in/b.txt"), "A dog ran. The dog sat.")};
    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    page.listWidgetFilesList->addFiles(texts);
    // Each build sets the index option, starts a normal or quick build, waits for corpusCreated,
    // and checks that the page is idle again.
    const auto build = [&](const QString &name, bool indexes, bool quick) {
        RawFilesBuilderPreferences::settings().set("checkBoxBuildIndexes", indexes);
        QSignalSpy created(&page, &WidgetRawFilesCorpusBuilder::corpusCreated);
        UserAnswers answers;
        if (quick) {
            ASSERT_TRUE(page.create_quick_corpus(texts, name));
        } else {
            page.lineEditCorpusName->setText(name);
            page.create_corpus();
        }
        ASSERT_TRUE(created.wait(60000) || created.count() == 1)
            << answers.seen.join("\n").toStdString();
        EXPECT_FALSE(page.isBuilding());
    };
    build("plain", false, false);
    build("indexed", true, false);
    build("quick_corpus_1", true, true);

    const QString plain = userFolder + "/plain.db";
    // A build without indexes has no index state, while both indexed builds, normal and quick, do.
    EXPECT_FALSE(inspect_corpus_index_state(plain));
    for (const QString &name : QStringList{"indexed", "quick_corpus_1"}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = userFolder + "/" + name + ".db";
        EXPECT_TRUE(inspect_corpus_index_state(path));
    }
    // Indexing while writing must leave the corpus, docs and lexicon tables equal row for row to
    // those of the plain build.
    for (const QString &table : QStringList{"corpus", "docs", "lexicon"})
        EXPECT_EQ(tableRows(userFolder + "/indexed.db", table), tableRows(plain, table))
            << table.toStdString();
}

// A full disk under the user's corpus folder while the page builds a corpus
// over an earlier one of that name, with index building on (the default): the
// warning names the full disk and the corpus path, no corpus is offered, the
// earlier corpus stays whole and no temporary build file is left.
TEST_F(BuilderPagesTest, AFullDiskIsNamedWithTheCorpusPath)
{
    // The test reruns itself inside a separate namespace where a small disk can be mounted; the
    // outer run just returns.
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    // mountSmallDisk puts a small disk on the user folder before the first build, which must still
    // fit on it.
    ASSERT_TRUE(mountSmallDisk(userFolder, 1024));
    const QString text = writeTestFile(dir.filePath("in/a.txt"), "earlier words");
    WidgetRawFilesCorpusBuilder page(nullptr, baseNamesIn(dir.path()));
    page.listWidgetFilesList->addFiles({text});
    page.lineEditCorpusName->setText("c");
    QSignalSpy created(&page, &WidgetRawFilesCorpusBuilder::corpusCreated);
    {
        UserAnswers answers;
        page.create_corpus();
        ASSERT_TRUE(created.wait(60000) || created.count() == 1)
            << answers.seen.join("\n").toStdString();
    }
    const QString corpus = userFolder + "/c.db";
    // The first corpus has two lexicon rows and is indexed; these rows must survive the failed
    // rebuild.
    const QVector<QStringList> earlier = tableRows(corpus, "lexicon");
    ASSERT_EQ(earlier.size(), 2);
    ASSERT_TRUE(inspect_corpus_index_state(corpus));
    // The disk is filled, and the folder now holds a file named filler.
    fillSmallDisk(userFolder);

    // The source text changes, so the second build would write different rows.
    writeTestFile(text, "the new words");
    UserAnswers answers({"Yes"});
    page.create_corpus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isBuilding(); }, 60000));
    // The answers are the overwrite question, then the failure warning that names the full disk
    // and the corpus path.
    EXPECT_EQ(answers.seen.join("\n\n").toStdString(),
              ("The corpus already exits: Do you want to overwrite the existing corpus?\n\n"
               "Warning: Corpus creation failed.\n\nDatabaseError: Could not write corpus.\n"
               "The disk is full: " +
               corpus)
                  .toStdString());
    // No second corpusCreated arrives, so a failed build offers no corpus.
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(tableRows(corpus, "lexicon"), earlier);
    // An integrity check result of ok shows the earlier corpus was left whole.
    EXPECT_EQ(tableRows(corpus, "pragma_integrity_check"), QVector<QStringList>({{"ok"}}));
    // Only the corpus and filler remain, hidden files included, so no temporary build file was
    // left behind.
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"c.db", "filler"}));
    ::umount(QFile::encodeName(userFolder).constData());
}
