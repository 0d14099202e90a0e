// The AI settings page and the ChatAI tab in the real main window, against a
// local fake OpenAI-compatible service: LM Studio chosen and applied, the
// OpenAI model list updated and cached, a streamed answer shown chunk by
// chunk, KWIC's exported text sent as source data, and the conversation
// saved as text; the AI header's application icon in every new conversation.
#include "app/main_window.h"

#include "../fake_http_server.h"
#include "../manager/ui/user_answers.h"
#include "../tools/word/word_test_corpora.h"
#include "../widgets/file_dialog_answer.h"
#include "ai/chat_ai_engine.h"
#include "base/api_key_store.h"
#include "base/global.h"
#include "prefs/ai_settings.h"
#include "prefs/dialog_global_settings.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"
#include "tools/chatai/engine/chatai_settings.h"
#include "tools/chatai/ui/chatai.h"
#include "tools/chatai/ui/chatai_controller.h"
#include "tools/chatai/ui/chatai_viewer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace lexmera {
namespace {

using testing::FakeHttpServer;

// Builds one streamed chat-completions event, a "data:" line with a single content delta and a
// blank line after it. The text goes into the JSON string as it stands, with no escaping, so
// callers pass only plain words such as "Hello" and " world".
std::string delta(const std::string &text)
{
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + text +
           "\"},\"finish_reason\":null}]}\n\n";
}

// Each image of TRANSCRIPT's headers as "name: width x height" of the
// picture the document resolves for it ("name: null" for one it cannot).
QStringList headerImages(QTextEdit *transcript)
{
    QTextDocument *document = transcript->document();
    QStringList images;
    // Walks every fragment of every block, so the list holds images in document order, one entry
    // per image fragment.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            // Looks the picture up among the document's resources by the format's name; a name
            // with no picture behind it gives a null QImage, which is reported as "name: null".
            const QImage image =
                document->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
            images
                << name +
                       (image.isNull()
                            ? QStringLiteral(": null")
                            : QStringLiteral(": %1 x %2").arg(image.width()).arg(image.height()));
        }
    }
    return images;
}

// Each test gets a fresh temporary data folder, a running fake service and a main window wired to
// that service.
class ChatAIEndToEndTest : public ::testing::Test
{
protected:
    // The order matters: the environment and the engine's setup are set before the window is
    // built, so the window starts with no update check, keeps its data under the temporary folder
    // and sends OpenAI requests to the fake service.
    void SetUp() override
    {
        qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
        ASSERT_TRUE(dir.isValid());
        // Redirects the data folder, so the model cache written by "Update" lands under dir/data,
        // where the first test reads it.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        Global::resetToDefaults();
        chatai_settings::module().resetToDefaults();
        // API keys go to an in-memory credential store, and no .env path is read.
        setCredentialStore(std::make_shared<InMemoryCredentialStore>());
        setDotEnvPath(QString());
        ASSERT_TRUE(server.start());
        ChatAIEngine::Setup setup;
        // The OpenAI base URL points at the fake service; the timeouts keep a stalled request from
        // outlasting the test's own waits.
        setup.openaiBaseUrl = QString::fromStdString(server.url("/v1"));
        setup.chatTimeoutMs = 10000;
        setup.modelsTimeoutMs = 5000;
        ChatAIEngine::setSetup(setup);
        QDir(dir.path()).mkpath("resources");
        window = std::make_unique<MainWindow>(
            qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
        ASSERT_TRUE(window->showPostViewActions());
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The flag is set before the window is destroyed; the server stops only after the window
        // is gone, and the engine's default setup is restored for later tests.
        window->clean_close = true;
        window.reset();
        server.stop();
        ChatAIEngine::setSetup(ChatAIEngine::Setup());
        qunsetenv("XDG_DATA_HOME");
    }

    // Creates the global settings dialog again on each call; returns null if the "AI" page is not
    // an AISettings.
    AISettings *openAIPage()
    {
        window->createDialogGlobalSettings();
        return qobject_cast<AISettings *>(window->globalSettings->page("AI"));
    }

    QTemporaryDir dir;
    FakeHttpServer server;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ChatAIEndToEndTest, ChooseTheServiceUpdateModelsAndChatWithSourceData)
{
    // Three models are listed; the cache later counts all three and two of them as recommended.
    server.reply("GET", "/v1/models", 200,
                 R"({"data":[{"id":"gpt-4o"},{"id":"o3"},{"id":"gpt-4o-realtime"}]})");
    // These gate the first streamed answer: it sends "Hello", then blocks until the test sets
    // release, or for at most 10 s, before it sends " world".
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> chats{0};
    server.on("POST", "/v1/chat/completions",
              [&](const FakeHttpServer::Request &, FakeHttpServer::Responder &out) {
                  // Only the first chat request blocks; the second, with source data, streams
                  // straight through.
                  const bool first = ++chats == 1;
                  out.begin();
                  out.send(delta("Hello"));
                  if (first) {
                      std::unique_lock<std::mutex> lock(mutex);
                      released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
                  }
                  out.send(delta(" world"));
                  out.send("data: [DONE]\n\n");
                  out.end();
              });

    // Global Settings > AI: LM Studio at the fake service's address, applied.
    AISettings *page = openAIPage();
    ASSERT_TRUE(page);
    page->comboCurrentService->setCurrentText("LM Studio (Bridge)");
    page->lineEditLMStudioEndpoint->clear();
    QTest::keyClicks(page->lineEditLMStudioEndpoint, QString::fromStdString(server.url("/v1")));
    page->applyButton()->click();
    // The dialog may be hidden or already deleted after Apply, so either counts as closed.
    QTRY_VERIFY_WITH_TIMEOUT(!window->globalSettings || !window->globalSettings->isVisible(), 5000);
    EXPECT_EQ(Global::AI().toString("current_service"), "LM Studio (Bridge)");
    EXPECT_EQ(Global::AI().toString("lmstudio_endpoint"),
              QString::fromStdString(server.url("/v1")));

    // "Update" for OpenAI lists the service's models and writes the cache.
    page = openAIPage();
    {
        UserAnswers answers;
        page->btnUpdateOpenAIModels->click();
        // Exactly one box is expected; UserAnswers answers it and records its text.
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_TRUE(answers.seen[0].startsWith("Information: Updated model list for openai."));
    }
    EXPECT_EQ(page->comboOpenAIModel->count(), 2); // the realtime model is not recommended
    // The cache path lies under the XDG_DATA_HOME set in SetUp.
    QFile cache(dir.filePath("data/quillbay.lexmera/ai_models/openai_models_latest.json"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(cache.readAll()).object();
    EXPECT_EQ(written.value("count_all").toInt(), 3);
    EXPECT_EQ(written.value("count_recommended").toInt(), 2);
    window->globalSettings->close();

    // ChatAI: Shift+Enter sends; the answer streams in under the AI header.
    auto *chat = qobject_cast<ChatAI *>(window->tools.value("ChatAI"));
    ASSERT_TRUE(chat);
    window->tabWidgetTools->setCurrentWidget(chat);
    // Kept so the test can check that the token label changes once the answer is complete.
    const QString labelsBefore = chat->chatViewer->labelTotalTokens->text();
    QTextEdit *transcript = chat->chatViewer->textEditChatUI;
    QTest::keyClicks(chat->chatController->textEdit, "Say hello");
    // Shift+Return sends the prompt from the text edit.
    QTest::keyClick(chat->chatController->textEdit, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(transcript->toPlainText().contains("Hello"), 10000);
    // While the server is blocked only the first chunk can have arrived, which shows that the
    // answer is drawn chunk by chunk.
    EXPECT_FALSE(transcript->toPlainText().contains("Hello world"));
    EXPECT_TRUE(transcript->toPlainText().contains("AI  (LMStudio)"));
    {
        // Release is set under the mutex, so the waiting handler cannot miss it, and then every
        // waiter is woken.
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    QTRY_VERIFY_WITH_TIMEOUT(
        chat->chatController->pushButtonStart->isEnabled() && !chat->isRequestRunning(), 10000);
    EXPECT_TRUE(transcript->toPlainText().contains("Hello world"));
    EXPECT_NE(chat->chatViewer->labelTotalTokens->text(), labelsBefore);

    // Source data: KWIC's exported text goes with the prompt.
    chat->chatController->checkBoxUseSource->setChecked(true);
    chat->chatController->comboBoxSource->setCurrentText("KWIC");
    // The expected source text is KWIC's own saved contents; an empty optional stands for an empty
    // string in the check below.
    const std::optional<SavedContents> kwic = window->tools.value("KWIC")->save_contents();
    QTest::keyClicks(chat->chatController->textEdit, "About this");
    QTest::keyClick(chat->chatController->textEdit, Qt::Key_Return, Qt::ShiftModifier);
    // Waits until the second request has reached the server and the tab is idle again.
    QTRY_VERIFY_WITH_TIMEOUT(chats == 2 && chat->chatController->pushButtonStart->isEnabled() &&
                                 !chat->isRequestRunning(),
                             10000);
    QString sent;
    // Keeps the content of the last message of the last chat request, which is the prompt with the
    // source data after it.
    for (const auto &request : server.requests()) {
        if (request.path == "/v1/chat/completions")
            sent = QJsonDocument::fromJson(QByteArray::fromStdString(request.body))
                       .object()
                       .value("messages")
                       .toArray()
                       .last()
                       .toObject()
                       .value("content")
                       .toString();
    }
    EXPECT_EQ(sent, "About this:\n>>>SOURCE DATA>>>\n" + (kwic ? kwic->text : QString()));

    // Save Results writes the conversation as text.
    const QString target = dir.filePath("chat.txt");
    // Registers the answer before the action is triggered, since the file dialog is opened from
    // within the trigger.
    answerWindow("Save Results", [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        chooseInFileDialog(dialog, target);
    });
    window->findChild<QAction *>("actionSave_Results")->trigger();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // The file must match the transcript exactly, so both the prompt and the source label appear
    // in it.
    EXPECT_EQ(text, transcript->toPlainText());
    EXPECT_TRUE(text.contains("Say hello"));
    EXPECT_TRUE(text.contains("Source: KWIC"));
}

// A new conversation begins with the AI header and its application icon: at
// start, after Clear, and after a new target corpus, which clears every tool.
TEST_F(ChatAIEndToEndTest, EveryNewConversationShowsTheApplicationIconInItsHeader)
{
    auto *chat = qobject_cast<ChatAI *>(window->tools.value("ChatAI"));
    ASSERT_TRUE(chat);
    window->tabWidgetTools->setCurrentWidget(chat);
    QTextEdit *transcript = chat->chatViewer->textEditChatUI;
    // The expected size comes from the icon file in the source tree; each header check expects
    // exactly one image of that size.
    const QImage icon(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/icons/Lexmera.png"));
    ASSERT_FALSE(icon.isNull());
    const QStringList one{
        QStringLiteral("lexmera-chat-icon: %1 x %2").arg(icon.width()).arg(icon.height())};
    EXPECT_EQ(headerImages(transcript), one) << "at start";

    chat->chatController->pushButtonClear->click();
    EXPECT_EQ(headerImages(transcript), one) << "after Clear";

    word_test::TextCorpus content;
    content.texts = {{"a.txt", "the cat sat\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "cats", content);
    // A new target corpus with no reference corpus; this clears every tool, ChatAI among them.
    window->update_corpus_roles("tar", corpus, QString());
    EXPECT_EQ(headerImages(transcript), one) << "after a new target corpus";
}

// The local service with a chosen model but no llamafile runtime: one Start
// gives one box, the one that names the missing program and the folder it
// is looked for in, and the transcript keeps no empty AI header.
TEST_F(ChatAIEndToEndTest, TheLocalServiceWithoutItsRuntimeSaysSoOnceAndLeavesNoEmptyAnswer)
{
    ChatAIEngine::Setup setup = ChatAIEngine::setup();
    // The resource root has no "binaries" folder, so no llamafile program can be found in it.
    setup.resourceRoot = dir.filePath("resources"); // no "binaries" folder
    ChatAIEngine::setSetup(setup);
    const QString model = dir.filePath("models/tiny.gguf");
    QDir().mkpath(dir.filePath("models"));
    QFile file(model);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The model file only has to exist and carry these four bytes.
    file.write("GGUF");
    file.close();
    Global::AI().set("current_service", ChatAIEngine::SERVICE_LLAMAFILE());
    Global::AI().set("llamafile_model_path", model);
    // Nobody serves at this address.
    server.stop();
    Global::AI().set("llamafile_endpoint", QString::fromStdString(server.url("/v1")));

    auto *chat = qobject_cast<ChatAI *>(window->tools.value("ChatAI"));
    ASSERT_TRUE(chat);
    window->tabWidgetTools->setCurrentWidget(chat);
    QTextEdit *transcript = chat->chatViewer->textEditChatUI;
    UserAnswers answers;
    QTest::keyClicks(chat->chatController->textEdit, "Hello there");
    chat->chatController->pushButtonStart->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        !chat->isRequestRunning() && chat->chatController->pushButtonStart->isEnabled(), 10000);
    // Gives a second, queued box time to appear before the list of boxes is compared.
    QTest::qWait(100); // a second box would be queued behind the first
    EXPECT_EQ(answers.seen,
              QStringList{"Warning: Lexmera (Llamafile) runtime files are missing. Reinstall or "
                          "repair the app.\n\nThe llamafile server program is looked for in the "
                          "folder " +
                          QDir::toNativeSeparators(dir.filePath("resources/binaries")) +
                          " as \"llamafile-thin\" or as a file whose name begins with "
                          "\"llamafile-\"; there is none."});
    const QString shown = transcript->toPlainText();
    // The count of "AI  (" headers must be one: the greeting's header stays, and no empty answer
    // header is left behind.
    EXPECT_EQ(shown.count("AI  ("), 1) << "only the greeting's header\n" << shown.toStdString();
    EXPECT_TRUE(shown.trimmed().endsWith("Hello there")) << shown.toStdString();
}

} // namespace
} // namespace lexmera
