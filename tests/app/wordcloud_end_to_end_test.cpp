// The Wordcloud tab in the real main window: Save Results before any cloud,
// a cloud from typed scratch-pad text, a cloud in the shape of the default
// cloud mask, Save Results writing the PNG, clouds from KWIC's shown lines and
// from the Word tab's table after their searches, a table of negative values
// drawn like their magnitudes, a cloud too full for every word drawn without
// a message, a mask of too many pixels refused by its size,
// the scratch pad written by "AI Prompt" from a local fake AI service, and the
// tab's source, label and scratch-pad text carried through an exported and
// imported settings file.
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../tools/wordcloud/engine/png_header.h"
#include "../tools/wordcloud/ui/wordcloud_ui_support.h"
#include "../widgets/file_dialog_answer.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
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
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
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
        wordlist_settings::module().resetToDefaults();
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
        wordlist_settings::module().resetToDefaults();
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
    // Presses OK in the next box titled "Information" (the settings commands
    // confirm in one).
    static void confirmInformation()
    {
        answerWindow("Information", [](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                box->accept();
        });
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    Wordcloud *tab = nullptr;
};

// Words are drawn in the colour map, never in pure black; the outline is
// drawn in the default outline colour, pure black.
struct MaskCheck
{
    QRect outline;   // box of the outline's pixels
    int ink = 0;     // word pixels
    int outside = 0; // word pixels left or right of the outline on their row
};

MaskCheck checkAgainstOutline(const QImage &image)
{
    const QImage cloud = image.convertToFormat(QImage::Format_RGB32);
    MaskCheck check;
    for (int y = 0; y < cloud.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(cloud.constScanLine(y));
        int left = cloud.width(), right = -1;
        for (int x = 0; x < cloud.width(); ++x) {
            if (qRed(row[x]) == 0 && qGreen(row[x]) == 0 && qBlue(row[x]) == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right >= 0)
            check.outline |= QRect(left, y, right - left + 1, 1);
        for (int x = 0; x < cloud.width(); ++x) {
            const QRgb pixel = row[x] & 0xffffff;
            if (pixel == 0xffffff || pixel == 0)
                continue;
            ++check.ink;
            if (x < left || x > right)
                ++check.outside;
        }
    }
    return check;
}

TEST_F(WordcloudEndToEnd, CloudsFromTheScratchPadInTheMaskAndFromSearches)
{
    EXPECT_EQ(tab->bar()->comboBoxSource->count(), 8);

    // Save Results before the first cloud: a warning and no dialog.
    window->findChild<QAction *>("actionSave_Results")->trigger();
    ASSERT_TRUE(window->lastWarningBox());
    EXPECT_EQ(window->lastWarningBox()->text(), "No results are available for saving.");
    window->lastWarningBox()->close();

    // Typed text, Start: a cloud in the view.
    auto *pad = tab->view_controller->scratchpad->textEditScratchPad;
    pad->clear();
    QTest::keyClicks(pad, "tea coffee tea water tea coffee juice tea");
    makeCloud();

    // "Use mask" with the default cloud: the words stay inside its shape. The
    // image is cut to the words unless the outline is drawn; with the outline
    // it frames the mask, whose drawn area is 930 by 560 units.
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->mask_options);
    WidgetMaskOptions *masks = tab->view_controller->mask_options;
    EXPECT_EQ(masks->labelCurrentMask->text(), "default/cloud.svg");
    masks->checkBoxUseMask->setChecked(true);
    masks->checkBoxShowOutline->setChecked(true);
    makeCloud();
    const MaskCheck inMask = checkAgainstOutline(tab->wordcloud);
    EXPECT_GT(inMask.ink, 0);
    EXPECT_EQ(inMask.outside, 0);
    ASSERT_FALSE(inMask.outline.isEmpty());
    EXPECT_NEAR(double(inMask.outline.width()) / inMask.outline.height(), 930.0 / 560, 0.05);
    EXPECT_TRUE(QFile::exists(dir.filePath("resources/masks/cloud.png")))
        << "the rendered mask's PNG copy";
    masks->checkBoxUseMask->setChecked(false);
    masks->checkBoxShowOutline->setChecked(false);

    // Save Results writes the cloud as a PNG.
    const QString target = dir.filePath("cloud.png");
    answerWindow("Save Results", [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith("/Wordcloud_results.png"));
        chooseInFileDialog(dialog, target);
    });
    window->findChild<QAction *>("actionSave_Results")->trigger();
    EXPECT_EQ(QImage(target).size(), tab->wordcloud.size());
    if (window->lastInfoBox())
        window->lastInfoBox()->close();

    // A KWIC search, then the source "KWIC": its shown lines make the cloud.
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "the black cat sat near the small dog today .\n";
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"story.txt", text}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);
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

    // A Word search for every word, then the source "Word": the cloud comes
    // from its table, labelled by "Type" and sized by "Freq".
    auto *word = qobject_cast<Wordlist *>(window->tools.value("Word"));
    ASSERT_NE(word, nullptr);
    window->tabWidgetTools->setCurrentWidget(word);
    word->wordController()->comboBoxSearchTerm->setEditText(QString());
    word->startButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !word->isSearchRunning() && word->startButton()->isEnabled(); }, 30000));
    window->tabWidgetTools->setCurrentWidget(tab);
    tab->bar()->comboBoxSource->setCurrentText("Word");
    EXPECT_EQ(tab->bar()->comboBoxLabel->currentText(), "Type");
    EXPECT_EQ(tab->bar()->comboBoxValue->currentText(), "Freq");
    QSignalSpy status(tab, &ToolWidget::signalStatus);
    makeCloud();
    EXPECT_EQ(status.value(0).value(0).toString(),
              "WordCloud source query path: AST (upstream tool)");
}

// A result tab whose shown table is what the test puts into `contents`, with
// the columns "Keyword" and "Effect".
class EffectTable : public FakeTool
{
public:
    explicit EffectTable(QWidget *parent) : FakeTool("Keyword", parent, Bar::None) {}
    QStringList get_headers() const override { return {"Keyword", "Effect"}; }
    void showValues(double far, double mid, double near)
    {
        contents = SavedContents{
            ".txt",
            QString("Keyword\tEffect\nfar\t%1\nmid\t%2\nnear\t%3\n").arg(far).arg(mid).arg(near),
            QImage()};
    }
};

TEST_F(WordcloudEndToEnd, AllNegativeValuesAreDrawnLikeTheirMagnitudes)
{
    auto *source = new EffectTable(window.get());
    window->tools.insert("Keyword", source);
    tab->bar()->comboBoxSource->setCurrentText("Keyword");
    tab->bar()->comboBoxLabel->setCurrentText("Keyword");
    tab->bar()->comboBoxValue->setCurrentText("Effect");

    source->showValues(100, 50, 20);
    makeCloud();
    const QImage magnitudes = tab->wordcloud;
    // The same magnitudes, all negative: the same sizes, order and colours,
    // so the same picture (each word at the base size before).
    source->showValues(-100, -50, -20);
    tab->wordcloud = QImage();
    makeCloud();
    EXPECT_EQ(tab->wordcloud, magnitudes);
}

// In the default cloud mask on a canvas that does not grow, 150 words of one
// size do not all fit: the cloud shows the words that do, and no message.
TEST_F(WordcloudEndToEnd, ACloudTooFullForEveryWordShowsNoMessage)
{
    wordcloudPreferences().set("doubleSpinBoxCanvasScaler", 1.0);
    QStringList words;
    for (int i = 0; i < 150; ++i)
        words << QStringLiteral("word") + QChar('a' + i / 26) + QChar('a' + i % 26);
    tab->view_controller->scratchpad->textEditScratchPad->setPlainText(words.join(' '));
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->mask_options);
    tab->view_controller->mask_options->checkBoxUseMask->setChecked(true);
    {
        // The same cloud made here: some words find no place.
        WordCloudGenerator same(words.join(' '), nullptr, window->getBaseNames);
        ASSERT_NE(same.wordcloud(), nullptr);
        const auto made = same.wordcloud()->generate_with_stats();
        ASSERT_TRUE(made.ok());
        ASSERT_GT(made->second.placed_words, 0);
        ASSERT_LT(made->second.placed_words, made->second.num_words);
    }

    QSignalSpy shown(tab->warningQueue(), &WarningQueue::warningShown);
    makeCloud();
    EXPECT_TRUE(tab->warningQueue()->pending().isEmpty())
        << tab->warningQueue()->pending().join('\n').toStdString();
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(WordcloudEndToEnd, AMaskOfTooManyPixelsIsRefusedNamingItsSize)
{
    // A PNG of a few dozen bytes that declares 30000 x 30000 pixels: the mask
    // list and the cloud read its header only.
    const QString huge = dir.filePath("resources/masks/custom/huge.png");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("resources/masks/custom")));
    ASSERT_TRUE(writePngHeaderOnly(huge, 30000, 30000));
    tab->view_controller->toolbox->setCurrentWidget(tab->view_controller->mask_options);
    WidgetMaskOptions *masks = tab->view_controller->mask_options;
    const QList<QListWidgetItem *> entries =
        masks->listWidgetMasks->findItems("custom/huge.png", Qt::MatchExactly);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries.first()->icon().isNull());
    entries.first()->setCheckState(Qt::Checked);
    EXPECT_EQ(masks->labelCurrentMask->text(), "custom/huge.png");
    masks->checkBoxUseMask->setChecked(true);
    tab->view_controller->scratchpad->textEditScratchPad->setPlainText("tea coffee tea");

    QSignalSpy shown(tab->warningQueue(), &WarningQueue::warningShown);
    tab->bar()->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->bar()->pushButtonStart->isEnabled(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 5000));
    EXPECT_EQ(shown.first().first().toString(),
              wordcloudMaskWarning("The mask image is 30000 x 30000 pixels; a mask may have at "
                                   "most 67,108,864 pixels (8192 x 8192).\n\n" +
                                   huge));
    tab->warningQueue()->currentBox()->close();
    EXPECT_FALSE(tab->wordcloud.isNull()) << "the cloud is made without the mask";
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

TEST_F(WordcloudEndToEnd, SettingsFileCarriesSourceLabelAndScratchPad)
{
    tab->bar()->comboBoxSource->setCurrentText("Word");
    tab->bar()->comboBoxLabel->setCurrentText("Headword");
    tab->view_controller->scratchpad->textEditScratchPad->setPlainText("kept for later");
    const QString file = dir.filePath("settings.ini");
    confirmInformation();
    ASSERT_TRUE(window->exportSettingsAction(file));

    tab->bar()->comboBoxSource->setCurrentText("Scratchpad");
    tab->view_controller->scratchpad->textEditScratchPad->setPlainText("something else");
    confirmInformation();
    window->importSettingsFile(file);
    EXPECT_EQ(tab->bar()->comboBoxSource->currentText(), "Word");
    EXPECT_EQ(tab->bar()->comboBoxLabel->currentText(), "Headword");
    EXPECT_EQ(tab->view_controller->scratchpad->textEditScratchPad->toPlainText(),
              "kept for later");
}

} // namespace
