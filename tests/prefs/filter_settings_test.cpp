// The Stoplist/Allowlist page: words from paste, drops and word files into
// Global.Filters (table of inputs), "Add File" keeping lines whole, the
// context menu and Delete, Clear/Reset/Apply and the on/off switches.
#include "prefs/global_pref_filters.h"

#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../widgets/file_dialog_answer.h"
#include "base/global.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Returns the list's row texts in display order; order matters because the page keeps its words
// sorted.
QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The stored stoplist as a set, so the check ignores the order Global keeps it in.
QSet<QString> stopWords()
{
    return Global::Filters().toStringSet("stopListWords");
}

// Drags DATA onto the list and drops it there.
void drop(QListWidget *list, QMimeData *data)
{
    // The drag-enter event must be accepted before the drop is sent. Both go to the viewport,
    // where an item view receives drag and drop events.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(event.dropAction(), Qt::CopyAction);
}

// Each test gets a temporary directory for the files it drops or chooses.
class FilterSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called here and again at the start of every table case, so each case starts from
        // defaults with both lists switched on.
        enableLists();
        ASSERT_TRUE(dir.isValid());
    }
    // Defaults, but with both lists switched on (a list switched off is
    // disabled and takes no input).
    static void enableLists()
    {
        Global::resetToDefaults();
        Global::Filters().set("groupBoxApplyStopListWords", true);
        Global::Filters().set("groupBoxApplyAllowListWords", true);
    }
    QString file(const QString &name, const QByteArray &content)
    {
        // Writes the file under the temporary directory and returns its path.
        return writeTestFile(dir.filePath(name), content);
    }
    QTemporaryDir dir;
};

// In the table, commas, spaces, line breaks and a no-break space all split words. Duplicates are
// kept once, but case counts, so The and the are two words. In dropped files, lines starting with
// # after any spaces are skipped and a leading byte-order mark is dropped. A folder, or a file
// that is not valid UTF-8 while errors are shown, adds nothing and warns once; other input in the
// same drop still arrives.
TEST_F(FilterSettingsTest, WordsArriveFromPasteDropsAndFiles)
{
    // Two lines of words, a comment, an empty line and a hidden comment.
    const QByteArray wordFile = "two words\n# comment\n\n  #hidden word\nthird\n";
    struct Case
    {
        const char *name;
        QStringList before;      // stoplist before the input
        bool ignoreErrors;       // Global.Files: drop undecodable bytes
        QString pasted;          // clipboard text, pasted with the Paste key
        QString droppedText;     // text/plain of a drop
        QList<QByteArray> files; // dropped files (contents); "<dir>" drops a folder
        QStringList expected;    // the list afterwards, in its order
        // How many times the case expects the read warning.
        int warnings;
    };
    // In the unicode case the expected order, b, then U+FF5A, then the emoji, is code-point order;
    // compared by UTF-16 units, the emoji's leading surrogate would come before U+FF5A.
    const QList<Case> cases = {
        {"separators",
         {},
         false,
         "delta,alpha  gamma\nbeta",
         "",
         {},
         {"alpha", "beta", "delta", "gamma"},
         0},
        {"unicode space and order",
         {},
         false,
         QString::fromUtf8("b\u00a0\uff5a \U0001F600,b"),
         "",
         {},
         {"b", QString::fromUtf8("\uff5a"), QString::fromUtf8("\U0001F600")},
         0},
        {"capitalised duplicate", {"the"}, false, "the The", "", {}, {"The", "the"}, 0},
        {"nothing to paste", {"kept"}, false, " , \n", "", {}, {"kept"}, 0},
        {"dropped word file is split", {}, false, "", "", {wordFile}, {"third", "two", "words"}, 0},
        {"byte-order mark",
         {},
         false,
         "",
         "",
         {"\xEF\xBB\xBF"
          "first\nsecond"},
         {"first", "second"},
         0},
        {"folder", {"kept"}, false, "", "", {"<dir>"}, {"kept"}, 1},
        {"invalid UTF-8, strict",
         {"kept"},
         false,
         "",
         "",
         {"ok\nab\xFF"
          "cd\n"},
         {"kept"},
         1},
        {"invalid UTF-8, ignored",
         {},
         true,
         "",
         "",
         {"ok\nab\xFF"
          "cd\n"},
         {"abcd", "ok"},
         0},
        {"text and file together",
         {},
         false,
         "",
         "from text",
         {"from file"},
         {"file", "from", "text"},
         0},
        {"bad file beside good input",
         {},
         false,
         "",
         "typed",
         {"<dir>", "good"},
         {"good", "typed"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enableLists();
        // Both radio keys are set so the pair stays consistent, with one true and one false.
        Global::Files().set("radioButtonShowEncodingErrors", !c.ignoreErrors);
        Global::Files().set("radioButtonIgnoreEncodingErrors", c.ignoreErrors);
        Global::Filters().set("stopListWords", c.before);
        FilterSettings page;
        UserAnswers answers;
        // An empty pasted string means the case pastes nothing.
        if (!c.pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(c.pasted);
            // Ctrl+V on the list pastes the clipboard text as words.
            QTest::keyClick(page.listWidgetStopList, Qt::Key_V, Qt::ControlModifier);
        }
        if (!c.droppedText.isEmpty() || !c.files.isEmpty()) {
            // The mime data is sent synchronously and not handed over to the list, so the test
            // deletes it after the drop.
            auto *data = new QMimeData;
            if (!c.droppedText.isEmpty())
                data->setText(c.droppedText);
            QList<QUrl> urls;
            for (int i = 0; i < c.files.size(); ++i) {
                // The "<dir>" marker becomes the temporary directory itself, so that URL points at
                // a folder and not a file.
                const QString path = c.files[i] == "<dir>"
                                         ? dir.path()
                                         : file(QString("f%1.txt").arg(i), c.files[i]);
                urls << QUrl::fromLocalFile(path);
            }
            urls << QUrl("https://example.invalid/words.txt"); // not a local file: skipped
            data->setUrls(urls);
            drop(page.listWidgetStopList, data);
            delete data;
        }
        if (c.warnings > 0) {
            // Warnings may arrive after the drop returns, so the test waits up to 5 s until as
            // many as expected have come before counting them.
            ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen.size() >= c.warnings; }, 5000));
        }
        // Handles events queued by the paste or drop before the list is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(rows(page.listWidgetStopList), c.expected);
        // The stored set must hold exactly the rows shown.
        EXPECT_EQ(stopWords(), QSet<QString>(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(answers.count("Warning: The file could not be read. Check that your file is "
                                "UTF-8 encoded. See the error report below.\n"),
                  c.warnings);
        // Input aimed at the stoplist never reaches the allowlist.
        EXPECT_TRUE(rows(page.listWidgetAllowList).isEmpty());
    }
}

TEST_F(FilterSettingsTest, AddFileKeepsEachLineWholeAndWarnsWithoutAFile)
{
    // Add File keeps each non-comment line as one entry, so "two words" and ", comma" each stay
    // whole, unlike words from a dropped file.
    const QString words = file("stop.txt", "two words\n# comment\n\n  #hidden word\n, comma\n");
    FilterSettings page;
    UserAnswers answers;
    QString caption;
    // Runs when the page opens its file dialog; it records the caption and picks the word file.
    answers.onDialog = [&](QDialog *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        ASSERT_NE(files, nullptr);
        caption = files->windowTitle();
        chooseInFileDialog(files, words);
    };
    page.pushButtonAddAllowListFile->click();
    EXPECT_EQ(caption, "Choose an allowlist");
    // ", comma" sorts before "two words" because a comma precedes letters.
    EXPECT_EQ(rows(page.listWidgetAllowList), (QStringList{", comma", "two words"}));
    EXPECT_EQ(Global::Filters().toStringSet("allowListWords"),
              (QSet<QString>{", comma", "two words"}));
    EXPECT_TRUE(answers.seen.isEmpty());

    // Cancelling the dialog gives a single warning and leaves the stoplist empty.
    answers.onDialog = [&](QDialog *d) { d->reject(); };
    page.pushButtonAddStopListFile->click();
    EXPECT_EQ(answers.seen, (QStringList{"Warning: No file was selected."}));
    EXPECT_TRUE(stopWords().isEmpty());
}

TEST_F(FilterSettingsTest, MenuAndDeleteRemoveTheSelectedWords)
{
    Global::Filters().set("stopListWords", QStringList{"a", "b", "c", "d"});
    FilterSettings page;
    QListWidget *list = page.listWidgetStopList;

    // The context menu offers "Remove Selected" only with a selection.
    auto menuStates = [&] {
        QStringList states;
        // The menu runs its own event loop, so a zero timer reads the actions from inside that
        // loop and closes the menu, which lets sendEvent return.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *a : menu->actions())
                states << a->text() + (a->isEnabled() ? " on" : " off");
            menu->close();
        });
        // The event carries both the local position and its global form, as a menu raised by the
        // mouse would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(list->viewport(), &event);
        return states;
    };
    EXPECT_EQ(menuStates(), (QStringList{"Paste Words on", "Remove Selected off"}));
    list->item(1)->setSelected(true);
    EXPECT_EQ(menuStates(), (QStringList{"Paste Words on", "Remove Selected on"}));

    // Row 1 is still selected, so Delete removes rows 0, 1 and 3: a, b and d.
    list->item(0)->setSelected(true);
    list->item(3)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(rows(list), QStringList{"c"});
    EXPECT_EQ(stopWords(), QSet<QString>{"c"});
    // After Delete nothing stays selected, so Backspace finds nothing to remove.
    QTest::keyClick(list, Qt::Key_Backspace); // nothing selected: nothing removed
    EXPECT_EQ(rows(list), QStringList{"c"});
}

TEST_F(FilterSettingsTest, SwitchesClearResetAndApply)
{
    Global::Filters().set("stopListWords", QStringList{"x", "y"});
    // The stoplist switch starts off, and that is also the value Reset later returns to.
    Global::Filters().set("groupBoxApplyStopListWords", false);
    FilterSettings page;
    QSignalSpy applied(&page, &SettingsPage::updateSettings);

    // Switches are written at once; switching a list off keeps its words.
    page.groupBoxApplyStopListWords->setChecked(true);
    EXPECT_TRUE(Global::Filters().toBool("groupBoxApplyStopListWords"));
    // Switching on enables the list for input at once.
    EXPECT_TRUE(page.listWidgetStopList->isEnabled());
    page.groupBoxApplyStopListWords->setChecked(false);
    page.checkBoxHidePunctuation->setChecked(false);
    EXPECT_FALSE(Global::Filters().toBool("groupBoxApplyStopListWords"));
    EXPECT_FALSE(Global::Filters().toBool("checkBoxHidePunctuation"));
    EXPECT_FALSE(page.listWidgetStopList->isEnabled());
    EXPECT_FALSE(page.pushButtonAddStopListFile->isEnabled());
    // Switching off disables the list and its Add File button but keeps the words in Global.
    EXPECT_EQ(stopWords(), (QSet<QString>{"x", "y"}));

    page.groupBoxApplyStopListWords->setChecked(true);
    // Clear empties both the list and Global at once and leaves the switch as it was.
    page.pushButtonClearStopList->click();
    EXPECT_TRUE(rows(page.listWidgetStopList).isEmpty());
    EXPECT_TRUE(stopWords().isEmpty());
    EXPECT_TRUE(Global::Filters().toBool("groupBoxApplyStopListWords"));
    // Reset returns to the state the page was filled with: words x and y and the switch off,
    // although the switch was on when Reset was clicked.
    page.pushButtonReset->click();
    EXPECT_EQ(rows(page.listWidgetStopList), (QStringList{"x", "y"}));
    EXPECT_EQ(stopWords(), (QSet<QString>{"x", "y"}));
    EXPECT_FALSE(Global::Filters().toBool("groupBoxApplyStopListWords"));
    EXPECT_FALSE(page.groupBoxApplyStopListWords->isChecked());

    // clearStopList is called directly; Apply then reports "filters" and keeps the empty list
    // instead of restoring anything.
    page.clearStopList();
    page.applyButton()->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied[0][0].toString(), "filters");
    EXPECT_TRUE(stopWords().isEmpty());
}

} // namespace
} // namespace lexmera
