// A new user's road through downloads and the model choice in the real main
// window, against a local HTTPS resource server whose certificate the test
// made: a catalogued corpus not on disk is downloaded from its row, indexed
// and announced as ready; "Update Library" brings a new catalogue and its
// entry into the tree; in File > "Open AI Model Manager..." choosing a ".gguf"
// model makes it the local service's model and choosing a ".bin" model the
// transcription model.
#include "app/main_window.h"

#include "../base/https_test_server.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "base/global.h"
#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "test_base_names.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The manager windows are modal themselves: the answerer leaves them open
// and rejects any other dialog.
void keepManagersOpen(UserAnswers &answers)
{
    answers.onDialog = [](QDialog *dialog) {
        if (!qobject_cast<WidgetCorpusManager *>(dialog) &&
            !qobject_cast<WidgetAIModelManager *>(dialog))
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray catalogue(const QStringList &paths)
{
    QVector<ManifestEntry> entries;
    for (const QString &path : paths)
        entries << *build_manifest_entry(path, 4096);
    return build_resource_manifest(ResourceFamilyConfig::corpora(REMOTE_HOST_BASE()), entries, 5)
        ->toJson();
}

class DownloadsRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.start());
        setResourceServer(server.url(""), server.caFile());
        const GetBaseNames baseNames =
            baseNamesIn(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include"), dir.filePath("data"));
        perUser = *baseNames.get_application_support_path();
        // Models the user already has.
        writeFile(perUser + "/ai_models/default/tiny-chat.gguf", "gguf");
        writeFile(perUser + "/ai_models/user/ggml-small-en.bin", "bin");

        window = std::make_unique<MainWindow>(qApp, baseNames);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
    }
    void TearDown() override
    {
        window.reset();
        setResourceServer(QStringLiteral("https://quillbay.example"));
    }

    QTemporaryDir dir;
    HttpsTestServer server;
    QString perUser;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(DownloadsRoadTest, ACataloguedCorpusIsDownloadedAndTheCatalogueUpdated)
{
    QTemporaryDir source;
    const QString built = buildLibraryTestCorpus(source.filePath("fables.db"), false);
    QFile corpus(built);
    ASSERT_TRUE(corpus.open(QIODevice::ReadOnly));
    server.setReply("/lexmera_resources/corpora/v2/downloads/fables.db",
                    {200, "OK", corpus.readAll()});
    // The catalogue on disk lists a corpus that is not downloaded yet.
    const QString cataloguePath = perUser + "/corpora/default/available_corpora.json";
    writeFile(cataloguePath, catalogue({"downloads/fables.db"}));

    UserAnswers answers;
    keepManagersOpen(answers);
    window->actionOpen_CorpusManager->trigger();
    auto *page =
        qobject_cast<WidgetLibraryManager *>(window->corpusManager->widgetPreBuiltCorpusBuilder);
    ASSERT_NE(page, nullptr);
    TreeWidgetLibrary *tree = page->tree_widget;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree->rowForTreePath("default/downloads/fables.db"); }, 5000));
    QTreeWidgetItem *row = tree->rowForTreePath("default/downloads/fables.db");
    EXPECT_FALSE(tree->entryOf(row).in_local);
    WidgetDownload *download = tree->downloadControl(row);
    ASSERT_TRUE(download && download->isEnabled());

    QTest::mouseClick(download->startButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus Ready") == 1; }, 60000))
        << answers.seen.join('\n').toStdString();
    EXPECT_TRUE(answers.seen.contains("Corpus Ready: The corpus \"fables.db\" is ready for use."));
    row = tree->rowForTreePath("default/downloads/fables.db");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(tree->entryOf(row).in_local);
    EXPECT_EQ(tree->entryOf(row).indexed, std::optional<bool>(true));
    EXPECT_FALSE(tree->downloadControl(row)->isEnabled());
    EXPECT_TRUE(window->status_log_entries.join('\n').contains(
        "Download finished: " + perUser + "/corpora/default/downloads/fables.db"));

    // "Update Library" replaces the catalogue; the tree shows the new entry.
    const QByteArray newer = catalogue({"downloads/fables.db", "downloads/poems.db"});
    server.setReply("/lexmera_resources/corpora/v2/available_corpora.json", {200, "OK", newer});
    QSignalSpy populated(tree, &TreeWidgetLibrary::signalPopulated);
    QTest::mouseClick(page->updater->control<WidgetDownload>("Download")->startButton(),
                      Qt::LeftButton);
    ASSERT_TRUE(populated.wait(30000));
    EXPECT_NE(tree->rowForTreePath("default/downloads/poems.db"), nullptr);
    EXPECT_TRUE(tree->entryOf(tree->rowForTreePath("default/downloads/fables.db")).in_local);
    QFile written(cataloguePath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), newer);
}

TEST_F(DownloadsRoadTest, ChoosingModelsInTheAIModelManagerSetsTheSettings)
{
    UserAnswers answers;
    keepManagersOpen(answers);
    QAction *open = window->findChild<QAction *>("actionOpen_AIModelManager");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "Open AI Model Manager...");
    open->trigger();
    ASSERT_TRUE(window->AIModelManager->isVisible());
    TreeWidgetLibrary *tree = window->AIModelManager->manager->tree_widget;

    const auto selectOf = [&](const QString &treePath) {
        QTreeWidgetItem *row = tree->rowForTreePath(treePath);
        EXPECT_NE(row, nullptr) << treePath.toStdString();
        return row ? tree->actionCell(row)->control<WidgetTogglePushButton>("Select") : nullptr;
    };
    QTest::mouseClick(selectOf("Available Language Models (.gguf)/tiny-chat.gguf"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"),
              perUser + "/ai_models/default/tiny-chat.gguf");
    EXPECT_EQ(Global::AI().toString("current_service"), "Lexmera (Llamafile)");

    QTest::mouseClick(selectOf("User Models/ggml-small-en.bin"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("whisper_model_path"),
              perUser + "/ai_models/user/ggml-small-en.bin");
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"),
              perUser + "/ai_models/default/tiny-chat.gguf");

    // Releasing the language model empties its path; the service stays.
    QTest::mouseClick(selectOf("Available Language Models (.gguf)/tiny-chat.gguf"), Qt::LeftButton);
    EXPECT_EQ(Global::AI().toString("llamafile_model_path"), "");
    EXPECT_EQ(Global::AI().toString("current_service"), "Lexmera (Llamafile)");
    window->AIModelManager->accept();
    EXPECT_FALSE(window->AIModelManager->isVisible());
}

} // namespace lexmera
