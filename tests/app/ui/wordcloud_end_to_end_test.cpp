// The Wordcloud tab in the real main window: a cloud from typed scratch-pad
// text, a cloud from KWIC's shown results after a search, a cloud in the
// shape of the default cloud mask, Save Results writing the PNG, and the
// scratch pad written by "AI Prompt" from a local fake AI service.
#include "../../tools/wordcloud/ui/wordcloud_ui_support.h"
#include "../../tools/kwic/ui/kwic_ui_corpora.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include "app/ui/main_window.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/wordcloud/ui/widget_mask_options.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "tools/wordcloud/ui/wordcloud_controller.h"
#include "tools/wordcloud/ui/wordcloud_tool.h"
#include "tools/wordcloud/ui/wordcloud_viewer.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/warning_queue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

class WordcloudEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
        Global::resetToDefaults();
        kwic_settings::module().resetToDefaults();
        wordcloud_settings::module().resetToDefaults();
        wordcloudControllers().set("spinBoxFontMaxSize", 60);
        ASSERT_TRUE(dir.isValid());
        copyWordcloudResources(dir.filePath("resources"), {"cividis", "viridis"});
        window = std::make_unique<MainWindow>(
            qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
        QCoreApplication::processEvents();
        tab = qobject_cast<Wordcloud *>(window->tools.value("Wordcloud"));
        ASSERT_NE(tab, nullptr);
        window->tabWidgetTools->setCurrentWidget(tab);
    }
    void TearDown() override
    {
        window->clean_close = true;
        window.reset();
        wordcloud_settings::module().resetToDefaults();
        kwic_settings::module().resetToDefaults();
        Global::resetToDefaults();
    }
    // Start, then the end of the cloud's thread; no warning on the way.
    void makeCloud()
    {
        const QImage before = tab->wordcloud;
        tab->bar()->pushButtonStart->click();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return tab->bar()->pushButtonStart->isEnabled(); }, 60000));
        QCoreApplication::processEvents();
        ASSERT_FALSE(tab->warningQueue()->currentBox())
            << tab->warningQueue()->currentBox()->text().toStdString();
        ASSERT_NE(tab->wordcloud, before);
        EXPECT_TRUE(tab->imageViewer()->figureCanvas->hasImage());
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    Wordcloud *tab = nullptr;
};

TEST_F(WordcloudEndToEnd, CloudsFromTheScratchPadFromKwicAndInTheShapeOfTheMask)
{
    EXPECT_EQ(tab->bar()->comboBoxSource->count(), 8);

    // Typed text, Start: a cloud in the view.
    auto *pad = tab->view_controller->scratchpad->textEditScratchPad;
    pad->clear();
    QTest::keyClicks(pad, "tea coffee tea water tea coffee juice tea");
    makeCloud();

    // With "Use mask" and the default cloud, the cloud takes its shape: the
    // image has the drawing's proportions and its corners stay background.
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->mask_options);
    WidgetMaskOptions *masks = tab->view_controller->mask_options;
    EXPECT_EQ(masks->labelCurrentMask->text(), "default/cloud.svg");
    masks->checkBoxUseMask->setChecked(true);
    makeCloud();
    EXPECT_NEAR(double(tab->wordcloud.width()) / tab->wordcloud.height(), 1000.0 / 640, 0.01);
    for (const QPoint corner : {QPoint(5, 5), QPoint(tab->wordcloud.width() - 5, 5)})
        EXPECT_EQ(tab->wordcloud.pixelColor(corner), QColor(Qt::white));
    masks->checkBoxUseMask->setChecked(false);

    // Save Results writes the cloud as a PNG.
    const QString target = dir.filePath("cloud.png");
    answerWindow("Save Results", [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/Wordcloud_results.png"));
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->accept();
    });
    window->findChild<QAction *>("actionSave_Results")->trigger();
    EXPECT_EQ(QImage(target).size(), tab->wordcloud.size());
    if (window->lastInfoBox())
        window->lastInfoBox()->close();

    // A KWIC search, then the source "KWIC": its shown lines make the cloud.
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "the black cat sat near the small dog today .\n";
    kwic_ui_test::CorpusSpec spec;
    spec.texts = {{"story.txt", text}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", spec);
    window->update_corpus_roles("tar", corpus, QString());
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    window->tabWidgetTools->setCurrentWidget(kwic);
    QTest::keyClicks(kwic->kwicController()->comboBoxSearchTerm, "cat");
    QTest::keyClick(kwic->kwicController()->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    window->tabWidgetTools->setCurrentWidget(tab);
    tab->bar()->comboBoxSource->setCurrentText("KWIC");
    EXPECT_EQ(tab->bar()->comboBoxLabel->currentText(), "Word");
    makeCloud();
}

TEST_F(WordcloudEndToEnd, AiPromptFillsTheScratchPadFromTheService)
{
    FakeHttpServer server;
    ASSERT_TRUE(serveLmStudio(server, "rivers and lakes"));

    WidgetScratchPad *pad = tab->view_controller->scratchpad;
    pad->checkBoxAISearch->setChecked(true);
    QTest::keyClicks(pad->lineEditAIPrompt, "write about water");
    QTest::keyClick(pad->lineEditAIPrompt, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->aiThread; }, 20000));
    EXPECT_EQ(pad->textEditScratchPad->toPlainText(), "rivers and lakes");
    makeCloud();
    server.stop();
}

} // namespace
