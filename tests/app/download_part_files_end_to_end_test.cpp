// Files that another program writes in the library's folders under names such
// as "NAME.db.part" or "NAME.gguf.part" (a browser's download, say), kept open
// for writing without any lock, through the real main window against a local
// resource server: its start-up (which lists the AI models), a listing of the
// corpus library, the download of a corpus from its row, "Update Library" and
// the download of a model in the AI Model Manager into the same folders.
// Every such file stays whole and stays the other program's (what it writes
// afterwards lands in it), while a download's file that a killed Lexmera
// left goes at the start-up and at the listing.
#include "app/main_window.h"

#include "../fake_http_server.h"
#include "../manager/download_temporaries.h"
#include "../manager/library_test_corpus.h"
#include "../manager/other_program_writer.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "manager/library_preferences.h"
#include "manager/resource_library.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_library_manager.h"
#include "test_base_names.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lexmera {
namespace {

// "ok" for a whole database at PATH; else what SQLite says.
QString integrity(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error().text();
    const Result<QVariant> checked = db->scalar("PRAGMA integrity_check");
    return checked ? checked->toString() : checked.error().text();
}

QByteArray catalogue(const ResourceFamilyConfig &family, const QString &path, qint64 size)
{
    return build_resource_manifest(family, {*build_manifest_entry(path, size)}, 5)->toJson();
}

class OtherProgramsPartFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        for (const char *name : {"LEXMERA_RESOURCE_SERVER", "LEXMERA_RESOURCE_SERVER_CA_FILE"})
            qunsetenv(name);
        ASSERT_TRUE(dir.isValid());
        baseNames =
            baseNamesIn(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include"), dir.filePath("data"));
        perUser = *baseNames.get_application_support_path();
        ASSERT_TRUE(server.start());
        setResourceServer(QString::fromStdString(server.url()));
    }
    void TearDown() override
    {
        window.reset();
        for (const char *name : {"LEXMERA_RESOURCE_SERVER", "LEXMERA_RESOURCE_SERVER_CA_FILE"})
            qunsetenv(name);
        Global::resetToDefaults();
    }

    QTemporaryDir dir;
    GetBaseNames baseNames;
    QString perUser;
    testing::FakeHttpServer server;
    std::unique_ptr<MainWindow> window;
};

TEST_F(OtherProgramsPartFilesTest, StayWholeThroughStartUpListingAndDownloads)
{
    // What the server offers: the corpus big.db, the corpus catalogue and the
    // model llama.gguf, each catalogued on disk already.
    QTemporaryDir source;
    const QByteArray corpusBody =
        readTestFile(buildLibraryTestCorpus(source.filePath("big.db"), false));
    const QByteArray modelBody("the model's bytes");
    const QString corpora = perUser + "/corpora/default";
    const QString models = perUser + "/ai_models/default";
    const QByteArray corpusCatalogue =
        catalogue(ResourceFamilyConfig::corpora(REMOTE_HOST_BASE()), "big.db", corpusBody.size());
    writeTestFile(corpora + "/available_corpora.json", corpusCatalogue);
    writeTestFile(models + "/available_ai_models.json",
                  catalogue(ResourceFamilyConfig::aiModels(REMOTE_HOST_BASE()), "llama.gguf",
                            modelBody.size()));
    server.reply("GET", "/lexmera_resources/corpora/v2/big.db", 200, corpusBody.toStdString());
    server.reply("GET", "/lexmera_resources/corpora/v2/available_corpora.json", 200,
                 corpusCatalogue.toStdString());
    server.reply("GET", "/lexmera_resources/ai_models/v2/llama.gguf", 200, modelBody.toStdString());

    // Another program's files, each written and held open by a process of
    // its own; three of them beside a file that Lexmera downloads.
    const QStringList parts = {
        corpora + "/big.db.part",
        corpora + "/mydata.db.part",
        corpora + "/available_corpora.json.part",
        perUser + "/corpora/user/notes.db.part",
        models + "/llama.gguf.part",
        models + "/mine/llama.gguf.part",
        models + "/ggml-base.bin.part",
    };
    std::vector<std::unique_ptr<OtherProgramWriter>> writers;
    for (const QString &part : parts) {
        writers.push_back(std::make_unique<OtherProgramWriter>(part, "begun;"));
        ASSERT_TRUE(writers.back()->startUntilReady()) << part.toStdString();
    }
    const auto expectPartsWhole = [&](const char *after) {
        for (const QString &part : parts)
            EXPECT_EQ(readTestFile(part).toStdString(), "begun;")
                << after << ": " << part.toStdString();
    };
    // Downloads that a killed Lexmera left: no program holds them.
    const QString leftModel = models + "/.llama.gguf.downloading-0badc0de";
    const QString leftCorpus = corpora + "/.mydata.db.downloading-0badc0de";
    writeTestFile(leftModel, "killed");
    writeTestFile(leftCorpus, "killed");

    window = std::make_unique<MainWindow>(qApp, baseNames);
    window->show();
    ASSERT_TRUE(window->showPostViewActions());
    expectPartsWhole("the start-up");
    EXPECT_FALSE(QFileInfo::exists(leftModel)) << "the start-up's model listing removes it";

    UserAnswers answers;
    answers.onDialog = [](QDialog *dialog) {
        if (!qobject_cast<WidgetCorpusManager *>(dialog) &&
            !qobject_cast<WidgetAIModelManager *>(dialog))
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
    window->actionOpen_CorpusManager->trigger();
    window->corpusManager->_ensure_library_tree_loaded();
    auto *page =
        qobject_cast<WidgetLibraryManager *>(window->corpusManager->widgetPreBuiltCorpusBuilder);
    ASSERT_NE(page, nullptr);
    expectPartsWhole("the corpus listing");
    EXPECT_FALSE(QFileInfo::exists(leftCorpus)) << "the corpus listing removes it";

    TreeWidgetLibrary *corpusTree = page->tree_widget;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return corpusTree->rowForTreePath("default/big.db"); }, 5000));
    WidgetDownload *corpusDownload =
        corpusTree->downloadControl(corpusTree->rowForTreePath("default/big.db"));
    ASSERT_TRUE(corpusDownload && corpusDownload->isEnabled());
    QTest::mouseClick(corpusDownload->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString()
        << window->status_log_entries.join('\n').toStdString();
    EXPECT_EQ(integrity(corpora + "/big.db"), "ok");
    expectPartsWhole("the corpus download");

    const int before = window->status_log_entries.size();
    QTest::mouseClick(page->updater->control<WidgetDownload>("Download")->startButton(),
                      Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !window->status_log_entries.mid(before).filter("Download finished: ").isEmpty();
        },
        30000))
        << window->status_log_entries.join('\n').toStdString();
    EXPECT_EQ(readTestFile(corpora + "/available_corpora.json"), corpusCatalogue);
    expectPartsWhole("Update Library");
    QTest::qWait(1200); // the ring's second and the tree's rebuild
    window->corpusManager->accept();

    window->findChild<QAction *>("actionOpen_AIModelManager")->trigger();
    ASSERT_TRUE(window->AIModelManager->isVisible());
    TreeWidgetLibrary *modelTree = window->AIModelManager->manager->tree_widget;
    QTreeWidgetItem *modelRow =
        modelTree->rowForTreePath("Available Language Models (.gguf)/llama.gguf");
    ASSERT_NE(modelRow, nullptr);
    WidgetDownload *modelDownload = modelTree->downloadControl(modelRow);
    ASSERT_TRUE(modelDownload && modelDownload->isEnabled());
    QTest::mouseClick(modelDownload->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("AI Model Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString()
        << window->status_log_entries.join('\n').toStdString();
    EXPECT_EQ(readTestFile(models + "/llama.gguf"), modelBody);
    expectPartsWhole("the model download");
    window->AIModelManager->accept();

    // Each file is still the other program's: what it writes now lands there.
    for (size_t i = 0; i < writers.size(); ++i) {
        ASSERT_TRUE(writers[i]->write("ended\n"));
        ASSERT_TRUE(writers[i]->closeInputAndWait());
        EXPECT_EQ(readTestFile(parts[int(i)]).toStdString(), "begun;ended")
            << parts[int(i)].toStdString();
    }
    EXPECT_EQ(integrity(corpora + "/big.db"), "ok");
    EXPECT_EQ(readTestFile(models + "/llama.gguf"), modelBody);
    for (const QString &target :
         {corpora + "/big.db", corpora + "/available_corpora.json", models + "/llama.gguf"})
        EXPECT_EQ(downloadTemporaries(target), QStringList()) << target.toStdString();
}

} // namespace
} // namespace lexmera
