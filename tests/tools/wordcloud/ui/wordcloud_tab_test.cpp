// The "Wordcloud" tab with source tabs that export canned text: its sources
// and their label and value lists, the refusals of Start, a cloud made in its
// own thread, copy and save, the scratch pad's AI fill against a local fake
// service, the merged AI warnings, the settings page's switches and a
// settings file read back.
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include "ai/chat_ai_engine.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
#include "tools/wordcloud/ui/appearance_pages.h"
#include "tools/wordcloud/ui/widget_mask_options.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "tools/wordcloud/ui/wordcloud_controller.h"
#include "tools/wordcloud/ui/wordcloud_settings_viewer.h"
#include "tools/wordcloud/ui/wordcloud_viewer.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/tool_registry.h"
#include "widgets/warning_queue.h"
#include "wordcloud_ui_support.h"

#include "../../../test_watchdog.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

// Column titles reported by the Collocate source; its label and value lists must show all of them,
// in this order.
const QStringList kCollocateHeaders = {"Collocate", "Rank",  "Freq(Scaled)", "FreqLR", "FreqL",
                                       "FreqR",     "Range", "Likelihood",   "Effect"};
// The longest wait for a cloud, a box or the AI fill: a hang fails here.
constexpr int kWait = 20000;
// Column titles of the Word source, from which its label and value lists are built.
const QStringList kWordHeaders = {"Type", "POS",   "Headword", "Rank",
                                  "Freq", "Range", "NormFreq", "NormRange"};

// Builds a parent window with eight fake source tabs registered before the Wordcloud tab, then the
// tab itself, then a ChatAI tab registered after it.
class WordcloudTabTest : public WordcloudUiTest
{
protected:
    // First, so that it also watches the tab's end in the members' teardown.
    TestWatchdog watchdog{std::chrono::seconds(90)};

    void SetUp() override
    {
        // The base SetUp resets all settings and fills paths with the resource tree that the tab's
        // constructor takes.
        WordcloudUiTest::SetUp();
        window = std::make_unique<QWidget>();
        // Registration order is the order of the source list; Plot is registered here but the list
        // leaves it out.
        for (const QString &label : QStringList{"KWIC", "Plot", "File View", "Cluster", "N-Gram",
                                                "Collocate", "Word", "Keyword"}) {
            auto *tool = new FakeSourceTool(label, window.get());
            registry.insert(label, tool);
        }
        // Only the table sources get headers; Scratchpad, KWIC and File View have none set.
        source("Collocate")->headers = kCollocateHeaders;
        source("Word")->headers = kWordHeaders;
        source("Keyword")->headers = QStringList{"Type", "Freq_Tar", "Freq_Ref"};
        source("Cluster")->headers = QStringList{"Cluster", "Rank", "Freq"};
        source("N-Gram")->headers = QStringList{"Type", "Freq"};
        // The tab is a child of the window, so window.reset() in TearDown deletes it.
        tab = new Wordcloud(window.get(), QString(), *paths);
        registry.insert("Wordcloud", tab);
        tab->setToolRegistry(&registry);
        // ChatAI is registered after Wordcloud, so it never appears in the source list; the
        // read-back test relies on this.
        registry.insert("ChatAI", new FakeSourceTool("ChatAI", window.get()));
    }
    void TearDown() override
    {
        // An open warning box is closed first so teardown does not leave a modal box behind.
        if (QMessageBox *box = tab->warningQueue()->currentBox())
            box->close();
        // A cloud still being laid out is asked to stop; one that does not
        // end in time fails the test and is left alone rather than waited
        // for without end by the tab's destructor.
        if (tab->objThread) {
            // Only a WordCloudGenerator is asked to stop; any other object in obj is just waited
            // for.
            if (auto *generator = qobject_cast<WordCloudGenerator *>(tab->obj.data()))
                generator->requestStop();
            // The thread's quit is a queued call: events are handled while
            // waiting.
            if (!QTest::qWaitFor([&] { return !tab->objThread; }, kWait)) {
                ADD_FAILURE() << "the cloud's thread did not stop within " << kWait << " ms";
                // On a timeout the tab is detached from the window and taken out of the registry,
                // so window.reset() below does not delete it while its thread still runs.
                tab->setParent(nullptr);
                registry.insert("Wordcloud", nullptr);
                tab = nullptr; // leaked on purpose: its thread still runs
            }
        }
        window.reset();
        // Deferred deletions posted while the window was destroyed are delivered before the
        // settings are reset.
        QCoreApplication::processEvents();
        WordcloudUiTest::TearDown();
    }
    FakeSourceTool *source(const QString &label)
    {
        // The cast holds only for labels registered as FakeSourceTool in SetUp, not for
        // "Wordcloud".
        return static_cast<FakeSourceTool *>(registry.value(label));
    }
    QStringList items(QComboBox *box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The text of the next warning box, which is then closed.
    QString nextWarning()
    {
        QString text;
        // On a timeout the failure is recorded and an empty string is returned, so the caller's
        // comparison also fails, showing the expected text.
        if (!QTest::qWaitFor([&] { return tab->warningQueue()->currentBox() != nullptr; }, kWait))
            ADD_FAILURE() << "no warning box within " << kWait << " ms";
        if (QMessageBox *box = tab->warningQueue()->currentBox()) {
            text = box->text();
            box->close();
            // Events are processed after the close so the queue can move on to its next box.
            QCoreApplication::processEvents();
        }
        return text;
    }
    // Presses Start and waits for the cloud's thread to end.
    void makeCloud()
    {
        // Start must be disabled and a thread must exist right after the click; an ASSERT here
        // only leaves this helper, not the test.
        tab->bar()->pushButtonStart->click();
        ASSERT_FALSE(tab->bar()->pushButtonStart->isEnabled());
        ASSERT_TRUE(tab->objThread);
        ASSERT_TRUE(startComesBack()) << "the cloud did not end within " << kWait << " ms";
        EXPECT_FALSE(tab->objThread);
    }
    void useScratchpad(const QString &text)
    {
        tab->view_controller->scratchpad->textEditScratchPad->setPlainText(text);
        tab->bar()->comboBoxSource->setCurrentText("Scratchpad");
    }
    bool startComesBack()
    {
        // Start becoming enabled again is the sign that the tab has handled the cloud's end.
        return QTest::qWaitFor([&] { return tab->bar()->pushButtonStart->isEnabled(); }, kWait);
    }
    // A small, fast cloud.
    void smallClouds()
    {
        // Both values go into the shared Controllers class that the tab reads when Start is
        // pressed.
        wordcloudControllers().set("spinBoxFontMaxSize", 40);
        wordcloudControllers().set("spinBoxMaxWords", 30);
    }

    std::unique_ptr<QWidget> window;
    ToolRegistry registry;
    Wordcloud *tab = nullptr;
};

TEST_F(WordcloudTabTest, SourcesAreTheTabsBeforeItWithoutPlot)
{
    // Scratchpad comes first, then the tabs registered before Wordcloud in their order, without
    // Plot.
    EXPECT_EQ(items(tab->bar()->comboBoxSource),
              (QStringList{"Scratchpad", "KWIC", "File View", "Cluster", "N-Gram", "Collocate",
                           "Word", "Keyword"}));
    EXPECT_EQ(tab->objectName(), "Wordcloud");
    EXPECT_EQ(tab->controller, tab->bar());
}

TEST_F(WordcloudTabTest, LabelAndValueListsFollowTheSourceAndRememberAChoice)
{
    // Each source picks its own default label and value; switching source also writes the source
    // and value to Controllers at once.
    const struct
    {
        QString source, label, value;
    } defaults[] = {
        {"Scratchpad", "Word", "Freq"}, {"KWIC", "Word", "Freq"},
        {"File View", "Word", "Freq"},  {"Cluster", "Cluster", "Freq"},
        {"N-Gram", "Type", "Freq"},     {"Collocate", "Collocate", "FreqLR"},
        {"Word", "Type", "Freq"},       {"Keyword", "Type", "Freq_Tar"},
    };
    for (const auto &row : defaults) {
        tab->bar()->comboBoxSource->setCurrentText(row.source);
        EXPECT_EQ(tab->bar()->comboBoxLabel->currentText(), row.label) << row.source.toStdString();
        EXPECT_EQ(tab->bar()->comboBoxValue->currentText(), row.value) << row.source.toStdString();
        EXPECT_EQ(wordcloudControllers().toString("comboBoxSource"), row.source);
        EXPECT_EQ(wordcloudControllers().toString("comboBoxValue"), row.value);
    }
    tab->bar()->comboBoxSource->setCurrentText("Collocate");
    EXPECT_EQ(items(tab->bar()->comboBoxLabel), kCollocateHeaders);
    EXPECT_EQ(items(tab->bar()->comboBoxValue), kCollocateHeaders);

    // Choosing NormFreq for Word, switching to Collocate and back must bring NormFreq back, so the
    // value choice is kept per source rather than reset to Freq.
    tab->bar()->comboBoxSource->setCurrentText("Word");
    tab->bar()->comboBoxValue->setCurrentText("NormFreq");
    tab->bar()->comboBoxSource->setCurrentText("Collocate");
    tab->bar()->comboBoxSource->setCurrentText("Word");
    EXPECT_EQ(tab->bar()->comboBoxValue->currentText(), "NormFreq");
    EXPECT_EQ(wordcloudControllers().toString("comboBoxValue"), "NormFreq");
}

TEST_F(WordcloudTabTest, StartRefusesWithoutData)
{
    // Three refusals: a scratch pad of only spaces counts as no data, an empty text export does
    // too, and a source with no export at all gets a message that names the source.
    const struct
    {
        QString source;
        std::optional<SavedContents> contents;
        QString warning;
    } rows[] = {
        {"Scratchpad", std::nullopt, "No data is available to plot."},
        {"Word", SavedContents{".txt", "", {}}, "No data is available to plot."},
        {"Cluster", std::nullopt,
         "No exportable data is available from \"Cluster\" for wordcloud generation."},
    };
    for (const auto &row : rows) {
        // The scratch pad is set to blanks on each row before the source is switched.
        useScratchpad("   ");
        tab->bar()->comboBoxSource->setCurrentText(row.source);
        if (row.source != "Scratchpad")
            source(row.source)->contents = row.contents;
        tab->bar()->pushButtonStart->click();
        EXPECT_EQ(nextWarning(), row.warning) << row.source.toStdString();
        // A refused Start leaves no thread behind and Start enabled.
        EXPECT_FALSE(tab->objThread);
        EXPECT_TRUE(tab->bar()->pushButtonStart->isEnabled());
    }
}

TEST_F(WordcloudTabTest, TableSourcesReportTheirQueryPath)
{
    // Refusals from the scratch pad emit no status; each Start on a table source emits one status
    // naming the query path, chosen by the general useQueryAST setting.
    QSignalSpy status(tab, &ToolWidget::signalStatus);
    useScratchpad("");
    tab->bar()->pushButtonStart->click();
    nextWarning();
    EXPECT_EQ(status.count(), 0);

    tab->bar()->comboBoxSource->setCurrentText("Word");
    tab->bar()->pushButtonStart->click();
    nextWarning();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.takeFirst().at(0).toString(),
              "WordCloud source query path: AST (upstream tool)");

    Global::General().set("useQueryAST", false);
    tab->bar()->pushButtonStart->click();
    nextWarning();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.takeFirst().at(0).toString(),
              "WordCloud source query path: legacy QueryProcessor (upstream tool)");
}

TEST_F(WordcloudTabTest, CloudFromATableSourceAndAFailedCloudKeepsTheImage)
{
    smallClouds();
    tab->bar()->comboBoxSource->setCurrentText("Word");
    // Tab-separated rows under the Word headers, with Freq values 90, 60 and 30 for three words.
    source("Word")->contents = SavedContents{
        ".txt",
        "Type\tPOS\tHeadword\tRank\tFreq\tRange\tNormFreq\tNormRange\n"
        "corpus\t\t\t1\t90\t1\t1\t1\nlanguage\t\t\t2\t60\t1\t1\t1\nword\t\t\t3\t30\t1\t1\t1\n",
        {}};
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText("before");
    // Before the first cloud, copy leaves the clipboard as it was and save returns nothing.
    tab->copy_contents();
    EXPECT_EQ(clipboard->text(), "before") << "nothing to copy before the first cloud";
    EXPECT_FALSE(tab->save_contents().has_value());

    QSignalSpy progress(tab, &ToolWidget::signalProgress);
    makeCloud();
    ASSERT_FALSE(tab->wordcloud.isNull());
    EXPECT_TRUE(tab->imageViewer()->figureCanvas->hasImage());
    // The last progress value reported for a finished cloud is 100.
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    const QImage first = tab->wordcloud;

    // An unknown colour map fails the cloud: a warning, and the image stays.
    wordcloudControllers().set("comboBoxColorTheme", "no-such-map");
    makeCloud();
    EXPECT_TRUE(nextWarning().contains("no-such-map"));
    EXPECT_EQ(tab->wordcloud, first);

    // clear_tool empties the viewer, but the tab keeps its last image: copy still puts an image on
    // the clipboard, and save returns a PNG equal to the first cloud.
    tab->clear_tool();
    EXPECT_FALSE(tab->imageViewer()->figureCanvas->hasImage());
    tab->copy_contents();
    EXPECT_FALSE(clipboard->image().isNull());
    const auto saved = tab->save_contents();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->extension, ".png");
    EXPECT_EQ(saved->image, first);
}

TEST_F(WordcloudTabTest, SecondStartWhileACloudIsMadeIsRefused)
{
    wordcloudControllers().set("spinBoxMaxWords", 400);
    QString text;
    // 400 distinct words, word i repeated 1 + i % 7 times (word8 twice, word13 seven times), so
    // the layout is still running when the second start comes.
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("word%1 ").arg(i).repeated(1 + i % 7);
    useScratchpad(text);
    tab->bar()->pushButtonStart->click();
    ASSERT_TRUE(tab->isSearchRunning());
    EXPECT_FALSE(tab->bar()->pushButtonStart->isEnabled());
    // generate_wordcloud is called directly because the button is already disabled.
    tab->generate_wordcloud();
    EXPECT_EQ(nextWarning(), "Wait for the previous action to finish.");
    EXPECT_TRUE(startComesBack()) << "the cloud did not end within " << kWait << " ms";
}

// Lets the cloud's thread end without handling anything else on this thread:
// only the thread object's own queued calls (its quit, then its deletion)
// are delivered. False when it does not end in time. wait() rather than
// isFinished(): the latter is already true while the thread is still about
// to emit finished(), before the deletion it triggers has been posted.
bool endThreadOnly(QThread *thread)
{
    QDeadlineTimer deadline(kWait);
    while (!thread->wait(1)) {
        if (deadline.hasExpired())
            return false;
        // Only events posted to the thread object itself are delivered; the tab's own queued
        // handlers stay pending.
        QCoreApplication::sendPostedEvents(thread, QEvent::MetaCall);
    }
    return true;
}

// The end of a cloud is handled even when the thread object is deleted
// before that (the interface thread may run between the two queued calls
// of the thread's end); until the end is handled a second start is refused.
TEST_F(WordcloudTabTest, StartComesBackWhenTheEndedThreadIsDeletedFirst)
{
    smallClouds();
    useScratchpad("alpha beta beta gamma gamma gamma");
    tab->bar()->pushButtonStart->click();
    // The QPointer turns null once the thread object is deleted.
    QPointer<QThread> thread = tab->objThread;
    ASSERT_TRUE(thread);
    ASSERT_TRUE(endThreadOnly(thread))
        << "the cloud's thread did not end within " << kWait << " ms";
    QThread *ended = thread;
    // Delivers the thread's remaining queued call and then its deferred deletion, so the thread
    // object is gone while the tab's handling of the end is still pending.
    QCoreApplication::sendPostedEvents(ended, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(ended, QEvent::DeferredDelete);
    ASSERT_TRUE(thread.isNull());
    // startComesBack processes all events, which lets the tab handle the end it has not seen yet.
    EXPECT_TRUE(startComesBack()) << "Start stayed disabled";
    EXPECT_FALSE(tab->objThread);
    EXPECT_FALSE(tab->wordcloud.isNull());

    // A cloud whose thread has ended but whose end is not handled yet.
    tab->bar()->pushButtonStart->click();
    thread = tab->objThread;
    ASSERT_TRUE(thread);
    ASSERT_TRUE(endThreadOnly(thread))
        << "the cloud's thread did not end within " << kWait << " ms";
    tab->generate_wordcloud();
    EXPECT_EQ(nextWarning(), "Wait for the previous action to finish.");
    EXPECT_TRUE(startComesBack()) << "Start stayed disabled";
    EXPECT_FALSE(tab->objThread);
}

TEST_F(WordcloudTabTest, ClosingTheProgramStopsARunningLayoutAndWaits)
{
    // 2000 words with fonts up to 300 make the layout long enough that it is still running when
    // the tab is deleted.
    wordcloudControllers().set("spinBoxMaxWords", 2000);
    wordcloudControllers().set("spinBoxFontMaxSize", 300);
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("token%1 ").arg(i).repeated(1 + i % 13);
    useScratchpad(text);
    tab->bar()->pushButtonStart->click();
    QPointer<QThread> thread = tab->objThread;
    ASSERT_TRUE(thread && thread->isRunning());
    // The tab is taken out of the registry before it is deleted, so the registry keeps no pointer
    // to it.
    registry.insert("Wordcloud", nullptr);
    delete tab; // as the main window's end deletes it
    // A fresh tab replaces the deleted one so TearDown still has a tab to inspect.
    tab = new Wordcloud(window.get(), QString(), *paths);
    ASSERT_TRUE(thread);
    // The thread object still exists, and it has finished by the time delete returned, so the
    // destructor stopped the layout and waited for it.
    EXPECT_TRUE(thread->isFinished());
}

TEST_F(WordcloudTabTest, ClosingTheProgramAbortsARunningAiFillAndWaits)
{
    FakeHttpServer server;
    // The canned answer is never sent, because the chat request below is held open.
    ASSERT_TRUE(serveLmStudio(server, "unused"));
    // The chat request is answered never: the connection stays open.
    server.on("POST", "/v1/chat/completions",
              [](const FakeHttpServer::Request &, FakeHttpServer::Responder &out) { out.hold(); });
    WidgetScratchPad *pad = tab->view_controller->scratchpad;
    pad->checkBoxAISearch->setChecked(true);
    pad->lineEditAIPrompt->setText("a long story");
    // Return in the prompt field starts the AI fill because AI Prompt is ticked.
    QTest::keyClick(pad->lineEditAIPrompt, Qt::Key_Return);
    QPointer<QThread> thread = tab->aiThread;
    ASSERT_TRUE(thread && thread->isRunning());
    // Waiting for the POST ensures the tab is deleted while the request is in flight, not before
    // it is sent.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &request : server.requests())
                if (request.method == "POST")
                    return true;
            return false;
        },
        kWait))
        << "the chat request did not reach the service within " << kWait << " ms";
    registry.insert("Wordcloud", nullptr);
    delete tab; // as the main window's end deletes it
    tab = new Wordcloud(window.get(), QString(), *paths);
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->isFinished()) << "the request was ended, not waited out";
    server.stop();
}

TEST_F(WordcloudTabTest, PromptRefusalsAndMergedAiWarnings)
{
    WidgetScratchPad *pad = tab->view_controller->scratchpad;
    pad->lineEditAIPrompt->setText("   ");
    // With AI Prompt unticked, a fill does nothing and queues no warning; ticked with a blank
    // prompt, it warns and starts no thread.
    tab->populate_scratchpad_with_ai();
    EXPECT_FALSE(tab->aiThread) << "nothing while AI Prompt is unticked";
    EXPECT_TRUE(tab->warningQueue()->pending().isEmpty());

    pad->checkBoxAISearch->setChecked(true);
    QTest::keyClick(pad->lineEditAIPrompt, Qt::Key_Return);
    EXPECT_EQ(nextWarning(), "No AI prompt has been entered.");
    EXPECT_FALSE(tab->aiThread);

    // Only the generic "The prompt could not be processed" gives way.
    tab->collectAiWarning("Key missing.");
    tab->collectAiWarning("  ");
    tab->collectAiWarning("The prompt could not be processed");
    tab->collectAiWarning("The request could not be completed. Please try again.");
    tab->collectAiWarning("Key missing.");
    tab->aiSearchFinished();
    EXPECT_EQ(nextWarning(),
              "Key missing.\n\nThe request could not be completed. Please try again.");
}

TEST_F(WordcloudTabTest, AiFillWritesTheScratchPadFromTheService)
{
    FakeHttpServer server;
    // The service answers with padded text, which must land in the scratch pad trimmed, as "cats
    // and dogs", and also be stored in Controllers.
    ASSERT_TRUE(serveLmStudio(server, "  cats and dogs  "));
    // The system prompt is set before the fill; the request body must carry it and the user prompt
    // trimmed and quoted.
    wordcloudPreferences().set("plainTextEditSystemPrompt", "Write plain prose.");

    WidgetScratchPad *pad = tab->view_controller->scratchpad;
    pad->checkBoxAISearch->setChecked(true);
    pad->lineEditAIPrompt->setText("  a text about pets ");
    QTest::keyClick(pad->lineEditAIPrompt, Qt::Key_Return);
    ASSERT_TRUE(tab->aiThread);
    EXPECT_FALSE(tab->bar()->pushButtonStart->isEnabled());
    EXPECT_FALSE(pad->lineEditAIPrompt->isEnabled());
    // A second fill while one runs is refused with its own message.
    tab->populate_scratchpad_with_ai();
    EXPECT_EQ(nextWarning(), "Wait for the previous AI action to finish.");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->aiThread; }, kWait))
        << "the AI fill did not end within " << kWait << " ms";
    EXPECT_EQ(pad->textEditScratchPad->toPlainText(), "cats and dogs");
    EXPECT_EQ(wordcloudControllers().toString("textEditScratchPad"), "cats and dogs");
    EXPECT_TRUE(tab->bar()->pushButtonStart->isEnabled());
    EXPECT_TRUE(pad->lineEditAIPrompt->isEnabled());
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    const std::string &body = requests.back().body;
    EXPECT_NE(body.find("Write plain prose."), std::string::npos);
    EXPECT_NE(body.find("\"a text about pets\""), std::string::npos);

    // A failed fill leaves the text and shows the service's warning once.
    server.reply("POST", "/v1/chat/completions", 500, R"({"error":{"message":"down"}})");
    QTest::keyClick(pad->lineEditAIPrompt, Qt::Key_Return);
    EXPECT_FALSE(nextWarning().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->aiThread; }, kWait))
        << "the failed AI fill did not end within " << kWait << " ms";
    EXPECT_EQ(pad->textEditScratchPad->toPlainText(), "cats and dogs");
    server.stop();
}

TEST_F(WordcloudTabTest, QualitativeMapsAppearAfterApplyOnly)
{
    // Qualitative maps such as tab10 join the theme list only when Apply is pressed, and the
    // current theme stays cividis.
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->color_options);
    QComboBox *themes = tab->view_controller->color_options->comboBoxColorTheme;
    EXPECT_FALSE(items(themes).contains("tab10"));

    WordcloudSettingsViewer page;
    // This connection stands in for the settings dialog that passes Apply on to the tab.
    QObject::connect(&page, &SettingsPage::updateSettings, tab, &Wordcloud::apply_preferences);
    page.checkBoxShowColorQualitative->setChecked(true);
    EXPECT_FALSE(items(themes).contains("tab10")) << "not before Apply";
    page.applyButton()->click();
    EXPECT_TRUE(items(themes).contains("tab10"));
    EXPECT_EQ(themes->currentText(), "cividis");

    // All four category switches off: the mask list holds "custom" only.
    for (QCheckBox *box : {page.checkBoxShowMasksDefault, page.checkBoxShowMasksRegular,
                           page.checkBoxShowMasksBrands, page.checkBoxShowMasksSolid})
        box->setChecked(false);
    // A PNG written into the custom folder; with all four category switches off, it is the only
    // mask listed.
    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::black);
    ASSERT_TRUE(png.save(masks("custom/mine.png")));
    page.applyButton()->click();
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->mask_options);
    QListWidget *list = tab->view_controller->mask_options->listWidgetMasks;
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "custom/mine.png");
}

TEST_F(WordcloudTabTest, SettingsReadBackRestoreSourceLabelAndScratchPad)
{
    // Stored values that setupInterface reads back into the source, label and value lists and the
    // scratch pad.
    wordcloudControllers().set("comboBoxSource", "Word");
    wordcloudControllers().set("comboBoxLabel", "Headword");
    wordcloudControllers().set("comboBoxValue", "Range");
    wordcloudControllers().set("textEditScratchPad", "stored text");
    wordcloudControllers().set("checkBoxAISearch", true);
    wordcloudControllers().set("labelTextColorSetting", "#0000ffff");
    tab->setupInterface();
    EXPECT_EQ(tab->bar()->comboBoxSource->currentText(), "Word");
    EXPECT_EQ(tab->bar()->comboBoxLabel->currentText(), "Headword");
    EXPECT_EQ(tab->bar()->comboBoxValue->currentText(), "Range");
    EXPECT_EQ(tab->view_controller->scratchpad->textEditScratchPad->toPlainText(), "stored text");
    // The AI prompt field is enabled because checkBoxAISearch was stored as ticked.
    EXPECT_TRUE(tab->view_controller->scratchpad->lineEditAIPrompt->isEnabled());

    // A source the list does not offer keeps the shown one and is written back.
    wordcloudControllers().set("comboBoxSource", "ChatAI");
    tab->setupInterface();
    EXPECT_EQ(tab->bar()->comboBoxSource->currentText(), "Word");
    EXPECT_EQ(wordcloudControllers().toString("comboBoxSource"), "Word");
}

} // namespace
