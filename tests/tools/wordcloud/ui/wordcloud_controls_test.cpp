// The Wordcloud's bar, its appearance tool box with the lazily filled pages,
// the scratch pad and the mask page with the mask library in a throw-away
// resource tree.
#include "tools/wordcloud/ui/wordcloud_controller.h"

#include "../../../test_files.h"
#include "corpus/store/held_temporary_file.h"
#include "tools/wordcloud/ui/appearance_pages.h"
#include "tools/wordcloud/ui/widget_mask_options.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "widgets/arrow_tool_box.h"
#include "widgets/message_box_scroll.h"
#include "widgets/settings_io.h"
#include "wordcloud_ui_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

class WordcloudControlsTest : public WordcloudUiTest
{
protected:
    // The tool box with the mask page opened (its list built).
    std::unique_ptr<wordcloud::ViewController> toolBoxWithMaskPage(const QStringList &categories,
                                                                   const QString &current)
    {
        // The mask types are set before the mask page is made current, because the list is only
        // built when the page is first opened.
        auto box = std::make_unique<wordcloud::ViewController>(nullptr, *paths);
        box->set_mask_types(categories, current);
        box->toolbox->setCurrentWidget(box->mask_options);
        return box;
    }
    // With shownOnly set, rows hidden by the search are skipped, since filtering hides rows rather
    // than removing them.
    static QStringList entries(const QListWidget *list, bool shownOnly = false)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) {
            if (!shownOnly || !list->item(row)->isHidden())
                out << list->item(row)->text();
        }
        return out;
    }
    static QStringList ticked(const QListWidget *list)
    {
        QStringList out;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->checkState() == Qt::Checked)
                out << list->item(row)->text();
        }
        return out;
    }
    // Gives the first exact match, or null when no row has that text.
    static QListWidgetItem *entry(const QListWidget *list, const QString &text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void writePng(const QString &path, const QColor &color)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path));
    }
    static const QStringList kAll;
};

// All five mask categories, in the order they are passed to set_mask_types.
const QStringList WordcloudControlsTest::kAll = {"default", "regular", "brands", "solid", "custom"};

TEST_F(WordcloudControlsTest, PagesAreFilledWhenFirstOpened)
{
    // A family that is not installed is stored before the box is built, so the font page must cope
    // with it when it is filled.
    wordcloudControllers().set("fontComboBox", "No Such Family Anywhere");
    wordcloud::ViewController box(nullptr, *paths);
    // Each of the four pages binds its controls to settings, and every one of them must find its
    // value.
    for (SettingsIO *io : {box.scratchpad->settingsIO, box.mask_options->settingsIO,
                           box.color_options->settingsIO, box.font_options->settingsIO})
        EXPECT_TRUE(io->setValues()) << "every bound control has its setting";
    QStringList titles;
    for (int i = 0; i < box.toolbox->count(); ++i)
        titles << baseToolBoxTitle(box.toolbox->itemText(i));
    EXPECT_EQ(titles,
              (QStringList{"Scratchpad", "Mask settings", "Color settings", "Font settings"}));
    EXPECT_EQ(box.toolbox->currentWidget(), box.scratchpad);

    // No page but the scratch pad has been opened yet, so the choices are held. The mask list
    // stays empty, the theme stays at its default "cividis" and no fonts are loaded.
    box.set_mask_types(kAll, "default/cloud.svg");
    box.set_colormap_types({"Qualitative"}, "tab10");
    EXPECT_EQ(box.mask_options->listWidgetMasks->count(), 0);
    EXPECT_EQ(box.color_options->comboBoxColorTheme->currentText(), "cividis");
    EXPECT_EQ(box.font_options->fontComboBox->count(), 0);

    // Opening the mask page applies the held choice and ticks the current mask.
    box.toolbox->setCurrentWidget(box.mask_options);
    EXPECT_EQ(ticked(box.mask_options->listWidgetMasks), QStringList{"default/cloud.svg"});
    box.toolbox->setCurrentWidget(box.color_options);
    EXPECT_EQ(box.color_options->comboBoxColorTheme->currentText(), "tab10");
    // After the set-up a new choice reaches the page at once.
    box.set_colormap_types({"Perceptually Uniform Sequential"}, "magma");
    EXPECT_EQ(box.color_options->comboBoxColorTheme->currentText(), "magma");

    box.toolbox->setCurrentWidget(box.font_options);
    EXPECT_GT(box.font_options->fontComboBox->count(), 0);
    // The unknown family selects no entry, and the stored family is cleared to empty.
    EXPECT_EQ(box.font_options->fontComboBox->currentIndex(), -1)
        << "a family that is not installed selects nothing";
    EXPECT_EQ(wordcloudControllers().toString("fontComboBox"), "");
}

TEST_F(WordcloudControlsTest, MaskListFollowsTheCategoriesAndKeepsAHiddenCurrentMask)
{
    // The custom mask is written before the box is built, so the scan of the library finds it.
    writePng(masks("custom/mine.png"), Qt::black);
    // Only "custom" is listed, while the current mask lies in "default", outside the list.
    auto box = toolBoxWithMaskPage({"custom"}, "default/cloud.svg");
    WidgetMaskOptions *page = box->mask_options;
    // The current mask is not in the list, so nothing is ticked. The label and the setting still
    // keep it.
    EXPECT_EQ(entries(page->listWidgetMasks), QStringList{"custom/mine.png"});
    EXPECT_TRUE(ticked(page->listWidgetMasks).isEmpty());
    EXPECT_EQ(page->labelCurrentMask->text(), "default/cloud.svg");
    EXPECT_EQ(wordcloudControllers().toString("comboBoxMaskName"), "default/cloud.svg");

    // With every category the list also holds the built-in masks, "custom" comes last, and entries
    // carry icon previews.
    box->set_mask_types(kAll, "default/cloud.svg");
    const QStringList all = entries(page->listWidgetMasks);
    EXPECT_TRUE(all.contains("default/cloud.svg"));
    EXPECT_TRUE(all.contains("solid/star.svg"));
    EXPECT_EQ(all.last(), "custom/mine.png");
    EXPECT_FALSE(page->listWidgetMasks->item(0)->icon().isNull());
}

TEST_F(WordcloudControlsTest, OneEntryIsTickedAndTheSearchIsCaseSensitive)
{
    auto box = toolBoxWithMaskPage(kAll, "default/cloud.svg");
    WidgetMaskOptions *page = box->mask_options;
    box->show();
    QListWidget *list = page->listWidgetMasks;
    QListWidgetItem *star = entry(list, "solid/star.svg");
    ASSERT_NE(star, nullptr);
    list->scrollToItem(star);
    // A click on the row's body, to the right of its centre, chooses the mask. It becomes the only
    // ticked entry and is written to the setting and the label.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(star).center() + QPoint(20, 0));
    EXPECT_EQ(ticked(list), QStringList{"solid/star.svg"});
    EXPECT_EQ(wordcloudControllers().toString("comboBoxMaskName"), "solid/star.svg");
    EXPECT_EQ(page->labelCurrentMask->text(), "solid/star.svg");
    star->setCheckState(Qt::Unchecked); // the ticked entry's own box
    // Unticking the current entry's own box is undone, so exactly one entry stays ticked.
    EXPECT_EQ(ticked(list), QStringList{"solid/star.svg"});

    // The search hides non-matching rows, and its text is stored under lineEditSearch.
    page->lineEditSearch->setText("cloud");
    EXPECT_EQ(entries(list, true), QStringList{"default/cloud.svg"});
    EXPECT_EQ(wordcloudControllers().toString("lineEditSearch"), "cloud");
    // "Cloud" matches nothing, so the search is case-sensitive.
    page->lineEditSearch->setText("Cloud");
    EXPECT_TRUE(entries(list, true).isEmpty());

    // Rebuilding the list clears the search's hiding, and the tick follows the new current mask.
    box->set_mask_types({"default", "solid", "custom"}, "solid/star.svg");
    EXPECT_EQ(entries(list, true), entries(list)) << "a rebuild shows every entry";
    EXPECT_EQ(ticked(list), QStringList{"solid/star.svg"});
}

TEST_F(WordcloudControlsTest, AddMaskCancelledReplacingOrFailingKeepsTheLibraryWhole)
{
    auto box = toolBoxWithMaskPage(kAll, "default/cloud.svg");
    WidgetMaskOptions *page = box->mask_options;

    QString warning;
    answerNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Choose masks to add to the library.");
        // The message-box answer is queued before rejecting, because the warning opens once the
        // dialog has been cancelled.
        answerMessageBox(&warning);
        dialog->reject();
    });
    page->pushButtonAddMask->click();
    EXPECT_EQ(warning, "No file have been chosen");

    // A white mask already in the library under the same name, so the add below must replace it.
    writePng(masks("custom/shape.png"), Qt::white);
    // A user's own file whose name looks like a copy's leftover.
    const QByteArray usersBytes = "a user's file, not a copy in progress";
    // A hidden file named like a partial copy. It belongs to the user and must survive every add.
    writeTestFile(masks("custom/.shape.png.part"), usersBytes);
    box->set_mask_types(kAll, "default/cloud.svg");
    // Adds SOURCE through the dialog; THEN answers the next box, if any.
    const auto addMask = [&](const QString &source, std::function<void(QWidget *)> then = {}) {
        answerNextModal([&](QWidget *modal) {
            auto *dialog = static_cast<QFileDialog *>(modal);
            // The typed name, as a user would enter it: selectFile does not
            // reach a folder the dialog has not listed yet.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(source);
            // The follow-up answer is queued before accepting, since the next box opens while the
            // click is still being handled.
            if (then)
                answerNextModal(then);
            static_cast<QDialog *>(dialog)->accept();
        });
        page->pushButtonAddMask->click();
    };
    // Hidden files are listed too, so temporary copies with a leading dot are found, and only
    // names isHeldTemporaryFileName accepts are kept.
    const auto temporaryFilesIn = [](const QString &folder) {
        QStringList found;
        for (const QString &name : QDir(folder).entryList(QDir::Hidden | QDir::Files)) {
            if (isHeldTemporaryFileName(name))
                found << name;
        }
        return found;
    };

    QDir().mkpath(dir.filePath("outside"));
    const QString source = dir.filePath("outside/shape.png");
    writePng(source, Qt::black);
    addMask(source);
    // The black source replaced the white mask, and the library lists the name exactly once.
    EXPECT_EQ(QImage(masks("custom/shape.png")).pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(entries(page->listWidgetMasks).count("custom/shape.png"), 1);
    EXPECT_FALSE(ticked(page->listWidgetMasks).contains("custom/shape.png"))
        << "adding does not choose";
    EXPECT_EQ(readTestFile(masks("custom/.shape.png.part")), usersBytes);
    // The add leaves no temporary file behind in the folder.
    EXPECT_EQ(temporaryFilesIn(masks("custom")), QStringList());

    // A source that cannot be read to its end (an I/O error, which file
    // permissions cannot give a test that runs as root): the mask in the
    // library stays whole, and the failure is reported.
    const QByteArray before = readTestFile(masks("custom/shape.png"));
    QDir().mkpath(dir.filePath("failing"));
    const QString failing = dir.filePath("failing/shape.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), failing));
    QString report;
    addMask(failing, [&](QWidget *modal) {
        auto *box = qobject_cast<MessageBoxScroll *>(modal);
        ASSERT_NE(box, nullptr);
        // The box's headline and its scrolled error text are joined with "|" so a single check can
        // cover both.
        report = box->messageLabel()->text() + "|" + box->scrollText()->toPlainText();
        box->close();
    });
    // The report names the failing source in native separators, on a line of its own after the
    // headline.
    EXPECT_TRUE(report.startsWith("The following masks could not be added to the library. See "
                                  "the error report below.|" +
                                  QDir::toNativeSeparators(failing) + "\n"))
        << report.toStdString();
    // The failed add leaves the mask already in the library byte for byte as it was.
    EXPECT_EQ(readTestFile(masks("custom/shape.png")), before);
    EXPECT_EQ(readTestFile(masks("custom/.shape.png.part")), usersBytes);
    EXPECT_EQ(temporaryFilesIn(masks("custom")), QStringList());
}

TEST_F(WordcloudControlsTest, DeleteMaskAsksAndRemovesOnlyOnYes)
{
    writePng(masks("custom/old.png"), Qt::black);
    // The current mask does not exist in the library.
    auto box = toolBoxWithMaskPage(kAll, "nothing/here.svg");
    WidgetMaskOptions *page = box->mask_options;

    QString text;
    answerMessageBox(&text);
    // Deleting a mask that does not exist only warns.
    page->pushButtonDeleteMask->click();
    EXPECT_EQ(text, "The mask does not exist");

    // Makes the custom mask the current one, which is the mask a delete removes.
    page->set_default_value("custom/old.png");
    // Answering "No" to the confirmation keeps the file.
    answerMessageBox(&text, "No");
    page->pushButtonDeleteMask->click();
    EXPECT_EQ(text, "Are you sure you want to delete the following mask?\nold.png\n\nThis action "
                    "cannot be undone.");
    EXPECT_TRUE(QFile::exists(masks("custom/old.png")));

    // "Yes" deletes the file and clears the setting, the label and the list entry.
    answerMessageBox(&text, "Yes");
    page->pushButtonDeleteMask->click();
    EXPECT_FALSE(QFile::exists(masks("custom/old.png")));
    EXPECT_EQ(wordcloudControllers().toString("comboBoxMaskName"), "");
    EXPECT_EQ(page->labelCurrentMask->text(), "");
    EXPECT_EQ(entry(page->listWidgetMasks, "custom/old.png"), nullptr);
}

TEST_F(WordcloudControlsTest, PromptLineFollowsItsBox)
{
    WidgetScratchPad pad;
    EXPECT_TRUE(pad.settingsIO->setValues());
    // The prompt line stays disabled until its box is ticked, and ticking the box is stored in the
    // settings.
    EXPECT_FALSE(pad.lineEditAIPrompt->isEnabled());
    EXPECT_EQ(pad.textEditScratchPad->toPlainText(), wordcloud_settings::defaultScratchPadText());
    pad.checkBoxAISearch->setChecked(true);
    EXPECT_TRUE(pad.lineEditAIPrompt->isEnabled());
    EXPECT_TRUE(wordcloudControllers().toBool("checkBoxAISearch"));
}

// A narrow bar scrolls its row sideways, whole, with "Start" whole beside
// it; a wide one shows the row whole, also after a list has taken a longer
// entry, with "Start" right after it.
TEST_F(WordcloudControlsTest, NarrowBarScrollsSidewaysAndKeepsItsRowWhole)
{
    QWidget window;
    // The bar is sized by a layout inside a real window, so resizing the window drives its
    // geometry.
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new wordcloud::Controller;
    layout->addWidget(bar);
    EXPECT_TRUE(bar->settingsIO->setValues());
    EXPECT_EQ(bar->spinBoxMaxWords->minimum(), 0);
    EXPECT_EQ(bar->spinBoxMaxWords->maximum(), 9999);
    EXPECT_EQ(bar->comboBoxSource->itemText(0), "Scratchpad");
    // At 200 px the window is narrower than the bar's row, so the scroll area must offer
    // horizontal scrolling.
    window.resize(200, 120);
    window.show();
    QWidget *row = bar->scrollArea->widget();
    QTRY_VERIFY(bar->scrollArea->horizontalScrollBar()->maximum() > 0);
    // The row keeps at least its layout's minimum width instead of being squeezed.
    EXPECT_GE(row->width(), row->layout()->minimumSize().width());
    // The check waits until the viewport is at least as tall as the row's hint, so the row is not
    // clipped vertically.
    QTRY_VERIFY(bar->scrollArea->viewport()->height() >= row->layout()->sizeHint().height());
    EXPECT_TRUE(bar->scrollArea->horizontalScrollBar()->isVisible());
    const auto startWhole = [&] {
        // Start's rectangle is mapped into the bar's coordinates and must lie wholly inside the
        // bar.
        const QRect start(bar->pushButtonStart->mapTo(bar, QPoint(0, 0)),
                          bar->pushButtonStart->size());
        return bar->rect().contains(start);
    };
    EXPECT_TRUE(startWhole());

    window.resize(1600, 120);
    // Wide enough means no horizontal scrolling and the value box at least as wide as its size
    // hint.
    const auto rowWhole = [&] {
        return bar->scrollArea->horizontalScrollBar()->maximum() == 0 &&
               bar->comboBoxValue->width() >= bar->comboBoxValue->sizeHint().width();
    };
    QTRY_VERIFY(rowWhole());
    // A longer entry raises the box's size hint, so the row must grow again to stay whole.
    bar->comboBoxValue->addItem("A column title of some length");
    bar->comboBoxValue->setCurrentIndex(bar->comboBoxValue->count() - 1);
    QTRY_VERIFY(rowWhole());
    EXPECT_TRUE(startWhole());
    // Start sits just after the scroll area: right() is the area's last pixel, plus 1, plus the
    // layout spacing. For example, with right() at 899 and spacing 6, Start's x is 906.
    EXPECT_EQ(bar->pushButtonStart->x(),
              bar->scrollArea->geometry().right() + 1 + bar->layout()->spacing());
}

} // namespace
