// Global and tool settings dialogs: page order, remembered rows, the signals
// of Apply and of closing, refilling of tool pages and the snapshots of Reset.
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"

#include "base/global.h"
#include "prefs/framed_settings_page.h"
#include "prefs/global_pref_tags.h"
#include "tools/kwic/engine/kwic_settings.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Collects the text of each row of the category list from top to bottom, so page order can be
// compared with a literal list.
QStringList labels(const SettingsDialog &dialog)
{
    QStringList out;
    for (int i = 0; i < dialog.listWidget->count(); ++i)
        out << dialog.listWidget->item(i)->text();
    return out;
}

// A page without controls that counts how often the dialog fills it.
class CountingPage : public FramedSettingsPage
{
public:
    // The key is passed as both of the first two constructor arguments, and the page is bound to
    // the Fonts settings group.
    CountingPage(const QString &key, QWidget *parent)
        : FramedSettingsPage(key, key, &Global::Fonts(), parent)
    {
    }
    // The dialog calls this each time it fills the page, so the count tells a first fill from a
    // refill.
    void setupInterface() override
    {
        ++fills;
        SettingsPage::setupInterface(); // the snapshot only: nothing to bind
    }
    // Starts at zero, so a page the dialog never showed reads 0.
    int fills = 0;
};

// Builds n entries keyed "p0", "p1" and so on; countingPages(3) gives p0, p1 and p2. Each factory
// captures its own key by value and creates the page only when the dialog calls it with a parent.
SettingsDialog::PageList countingPages(int n)
{
    SettingsDialog::PageList pages;
    for (int i = 0; i < n; ++i) {
        const QString key = QString("p%1").arg(i);
        pages.append(
            {key, [key](QWidget *d) -> SettingsPage * { return new CountingPage(key, d); }});
    }
    return pages;
}

class SettingsDialogsTest : public ::testing::Test
{
protected:
    // Both stores are reset before each test because the dialogs read and write remembered rows
    // and field values there; without this, the row 9 written by the first test would carry into
    // the next.
    void SetUp() override
    {
        Global::resetToDefaults();
        kwic_settings::module().resetToDefaults();
    }
};

TEST_F(SettingsDialogsTest, PagesInOrderAndTheRememberedRow)
{
    // The row is stored before the dialog is built, because the dialog reads it on construction;
    // row 3 of the alphabetical list is "Fonts".
    Global::General().set("currentGlobalSettingIndex", 3);
    GlobalSettings global;
    EXPECT_EQ(global.windowTitle(), "Lexmera - Global Settings");
    EXPECT_EQ(labels(global), (QStringList{"AI", "Colors", "Files", "Fonts", "Language Direction",
                                           "Restore Settings", "Searches", "Statistics",
                                           "Stoplist/Allowlist", "Tags"}));
    EXPECT_EQ(global.listWidget->currentRow(), 3);
    EXPECT_EQ(global.stackedWidget->currentWidget(), global.page("Fonts"));
    EXPECT_EQ(global.size(), QSize(800, 600));
    // Changing the row switches the stacked page and writes the new row back to the General store,
    // here 9 for "Tags".
    global.listWidget->setCurrentRow(9);
    EXPECT_EQ(global.stackedWidget->currentWidget(), global.page("Tags"));
    EXPECT_EQ(Global::General().toInt("currentGlobalSettingIndex"), 9);

    ToolSettings tools;
    EXPECT_EQ(tools.windowTitle(), "Lexmera - Tool Settings");
    EXPECT_EQ(labels(tools), (QStringList{"KWIC", "Plot", "File View", "Cluster", "N-Gram",
                                          "Collocate", "Word", "Keyword", "Wordcloud", "ChatAI"}));
    // Tool pages keep a fixed order rather than an alphabetical one, and each page key lines up by
    // index with the label list above.
    const QStringList keys = {"kwic",      "plot", "file",    "cluster",   "ngram",
                              "collocate", "word", "keyword", "wordcloud", "chatai"};
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(tools.settings[i].second->key(), keys[i]);
}

TEST_F(SettingsDialogsTest, RowOutsideTheListOpensTheFirstCategoryFilledOnce)
{
    // 12 lies past the ten rows of either list, so both dialogs fall back to row 0.
    Global::General().set("currentGlobalSettingIndex", 12);
    Global::General().set("currentToolSettingIndex", 12);
    GlobalSettings global;
    EXPECT_EQ(global.listWidget->currentRow(), 0);
    EXPECT_EQ(global.stackedWidget->currentIndex(), 0);

    ToolSettings tools(countingPages(3));
    EXPECT_EQ(tools.listWidget->currentRow(), 0);
    // Only the page that opens is filled on construction; page 1 stays at 0 fills until it is
    // shown.
    EXPECT_EQ(static_cast<CountingPage *>(tools.settings[0].second)->fills, 1);
    EXPECT_EQ(static_cast<CountingPage *>(tools.settings[1].second)->fills, 0);
    // The fallback row replaces the stored 12 with 0.
    EXPECT_EQ(Global::General().toInt("currentToolSettingIndex"), 0);
    // Leaving a tool page and coming back fills it again, so page 0 goes from 1 fill to 2.
    tools.listWidget->setCurrentRow(1);
    tools.listWidget->setCurrentRow(0);
    EXPECT_EQ(static_cast<CountingPage *>(tools.settings[0].second)->fills, 2);
}

TEST_F(SettingsDialogsTest, ApplySendsTheKeyThenTheSizeAndAccepts)
{
    // Both dialog types are checked through the base pointer, since both signals are declared on
    // SettingsDialog.
    for (bool toolDialog : {false, true}) {
        std::unique_ptr<SettingsDialog> dialog;
        if (toolDialog)
            dialog = std::make_unique<ToolSettings>();
        else
            dialog = std::make_unique<GlobalSettings>();
        // Emissions are recorded in sequence, so the check covers the order: the page key first,
        // then the dialog width.
        QStringList order;
        QObject::connect(dialog.get(), &SettingsDialog::updateSettings,
                         [&](const QString &key) { order << "update " + key; });
        QObject::connect(dialog.get(), &SettingsDialog::signalCloseDialog, [&](const QSize &size) {
            order << QString("close %1").arg(size.width());
        });
        dialog->show();
        dialog->page(toolDialog ? "Word" : "Files")->applyButton()->click();
        // 800 is the default width checked in the first test.
        EXPECT_EQ(order, (QStringList{toolDialog ? "update word" : "update files", "close 800"}));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(SettingsDialogsTest, ClosingSendsNothingAndTagsRequestIsRelayed)
{
    GlobalSettings dialog;
    QSignalSpy updates(&dialog, &SettingsDialog::updateSettings);
    QSignalSpy closes(&dialog, &SettingsDialog::signalCloseDialog);
    QSignalSpy tags(&dialog, &GlobalSettings::changeTagDisplay);
    dialog.show();
    // Rejecting closes the dialog without either signal; only Apply sends them.
    dialog.reject();
    EXPECT_EQ(updates.count(), 0);
    EXPECT_EQ(closes.count(), 0);

    // The value is stored after the dialog exists, and the relayed signal must carry it.
    Global::Tags().set("comboBoxListType", "lemma");
    static_cast<TagSettings *>(dialog.page("Tags"))->pushButtonChangeTagDisplay->click();
    ASSERT_EQ(tags.count(), 1);
    EXPECT_EQ(tags[0][0].toString(), "lemma");
}

TEST_F(SettingsDialogsTest, ResetReturnsToTheLastFillOfThePage)
{
    // Tool pages are refilled when shown again: Reset keeps a change made
    // before the page was shown again.
    SettingsClass &kwic = *kwic_settings::module().find("Preferences");
    // Takes the first field of the KWIC Preferences group; the test needs at least one field,
    // hence the assert.
    const QString field = kwic.fieldNames().value(0);
    ASSERT_FALSE(field.isEmpty());
    ToolSettings tools;
    // The change comes after the dialog opened. Going to row 1 and back refills the page, so Reset
    // keeps "changed".
    kwic.set(field, "changed");
    tools.listWidget->setCurrentRow(1);
    tools.listWidget->setCurrentRow(0);
    tools.page("KWIC")->pushButtonReset->click();
    EXPECT_EQ(kwic.get(field).toString(), "changed");

    // Global pages are not refilled: Reset returns to the dialog's opening.
    Global::Fonts().set("comboBoxFontType", "Opening Font");
    GlobalSettings global;
    // Fonts is row 3. Switching rows does not refill a global page, so Reset restores the value
    // the dialog saw at opening.
    Global::Fonts().set("comboBoxFontType", "Changed Font");
    global.listWidget->setCurrentRow(0);
    global.listWidget->setCurrentRow(3);
    global.page("Fonts")->pushButtonReset->click();
    EXPECT_EQ(Global::Fonts().toString("comboBoxFontType"), "Opening Font");
}

} // namespace
} // namespace lexmera
