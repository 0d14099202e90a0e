// Saving a file the user chooses, as a user meets it in the real main window,
// over a file that is already there: Save Results with the Word tab's table
// as text and the Wordcloud's picture as a PNG, and the settings export. On a
// full disk each says in words that it failed and why, says nothing of a
// save, and the file that was there keeps every byte, with no temporary file
// beside it. A save that succeeds replaces the file whole and keeps its
// permission bits.
#include "../manager/full_disk.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../tools/word/word_test_corpora.h"
#include "../tools/wordcloud/ui/wordcloud_ui_support.h"
#include "../widgets/file_dialog_answer.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "tools/wordcloud/ui/widget_scratch_pad.h"
#include "tools/wordcloud/ui/wordcloud_controller.h"
#include "tools/wordcloud/ui/wordcloud_tool.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct SaveOutcome
{
    QStringList modal; // the modal boxes, "title: text"
    QString info;      // the window's information box, empty when none
    QString warning;   // the window's warning box, empty when none
};

// Triggers ACTION of WINDOW (with the tab LABEL current, when given), chooses
// TARGET in its save dialog and answers the question about replacing the
// file there with Yes.
SaveOutcome saveOver(MainWindow &window, const char *action, const QString &target,
                     const QString &label = QString())
{
    for (QMessageBox *box : {window.lastInfoBox(), window.lastWarningBox()})
        if (box)
            box->close();
    if (!label.isEmpty())
        window.tabWidgetTools->setCurrentWidget(window.tools.value(label));
    SaveOutcome outcome;
    {
        UserAnswers answers({"Yes"});
        answers.onDialog = [target](QDialog *dialog) {
            auto *chooser = qobject_cast<QFileDialog *>(dialog);
            if (!chooser) {
                QTimer::singleShot(0, dialog, &QDialog::reject);
                return;
            }
            chooser->setDirectory(QFileInfo(target).absolutePath());
            typeFileName(chooser, QFileInfo(target).fileName());
            QTimer::singleShot(0, chooser, &QDialog::accept);
        };
        window.findChild<QAction *>(action)->trigger();
        outcome.modal = answers.seen;
    }
    QCoreApplication::processEvents();
    const auto shown = [](QMessageBox *box) {
        return box && box->isVisible() ? box->text() : QString();
    };
    outcome.info = shown(window.lastInfoBox());
    outcome.warning = shown(window.lastWarningBox());
    return outcome;
}

const QString kReplaceQuestion = "Save %1: %2 already exists.\nDo you want to replace it?";

class ResultsSaveEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("LEXMERA_UPDATE_CHECK_ON_STARTUP", "0");
        wordcloudControllers().set("spinBoxFontMaxSize", 60);
        ASSERT_TRUE(dir.isValid());
        // A hundred long words: the table's page of a hundred rows comes to
        // some 9 KB, more than the page of disk an emptied file gives back and
        // less than Qt's write buffer, which keeps a failed write to itself.
        word_test::TextCorpus content;
        QByteArray text;
        for (int i = 0; i < 100; ++i)
            text += "word" + QByteArray::number(1000 + i) + QByteArray(60, 'x') + " ";
        content.texts = {{"words.txt", text + "\n"}};
        const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "long", content);
        copyWordcloudResources(dir.filePath("resources"), {"cividis", "viridis"});
        window.reset(openMainWindow(dir, corpus));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { closeMainWindow(window); }

    // The Word tab's list of the corpus.
    void makeWordList()
    {
        auto *word = showToolTab<Wordlist>(*window, "Word");
        ASSERT_NE(word, nullptr);
        word->startButton()->click();
        ASSERT_TRUE(waitForIdle(*word));
        ASSERT_GT(word->save_contents()->text.size(), 8192);
    }

    // A cloud of typed words in the Wordcloud tab.
    void makeCloud()
    {
        auto *cloud = showToolTab<Wordcloud>(*window, "Wordcloud");
        ASSERT_NE(cloud, nullptr);
        QTest::keyClicks(cloud->view_controller->scratchpad->textEditScratchPad,
                         "tea coffee tea water tea coffee juice tea");
        cloud->bar()->pushButtonStart->click();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return cloud->bar()->pushButtonStart->isEnabled() && !cloud->wordcloud.isNull();
            },
            60000));
    }

    const TabSettingsReset settings{wordlist_settings::module(), wordcloud_settings::module()};
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ResultsSaveEndToEnd, AFullDiskIsNamedAndTheFileThatWasThereStaysWhole)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(makeWordList());
    ASSERT_NO_FATAL_FAILURE(makeCloud());
    const QString disk = dir.filePath("disk");
    ASSERT_TRUE(mountSmallDisk(disk, 64));
    struct Case
    {
        const char *action;
        QString label; // the current tab
        QString caption;
        QString fileName;
        QString failure; // the warning before the reason
    };
    const QString resultsFailed = "The results could not be saved.\n\n";
    const Case cases[] = {
        {"actionSave_Results", "Word", "Results", "Word_results.txt", resultsFailed},
        {"actionSave_Results", "Wordcloud", "Results", "Wordcloud_results.png", resultsFailed},
        {"actionExport_Settings_to_File", "", "Settings", "lexmera_settings.ini",
         "The settings could not be saved. See the error below:\n\n"}};
    for (const Case &c : cases)
        writeTestFile(disk + "/" + c.fileName, "saved yesterday\n");
    fillSmallDisk(disk);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const QString target = disk + "/" + c.fileName;
        const SaveOutcome saved = saveOver(*window, c.action, target, c.label);
        EXPECT_EQ(saved.modal, QStringList{kReplaceQuestion.arg(c.caption, c.fileName)});
        // The settings' warning gives the path apart, as its detail.
        const QString where = c.label.isEmpty() ? "\n\n" : ": ";
        EXPECT_EQ(saved.warning, c.failure + "The disk is full" + where + target);
        EXPECT_EQ(saved.info, "");
        EXPECT_EQ(readTestFile(target), "saved yesterday\n");
    }
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden).join(", "),
              "filler, lexmera_settings.ini, Word_results.txt, Wordcloud_results.png");
}

TEST_F(ResultsSaveEndToEnd, ASaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    ASSERT_NO_FATAL_FAILURE(makeWordList());
    const QString folder = dir.filePath("saved");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/Word_results.txt";
    writeTestFile(target, QByteArray(20000, 'o'));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions before = QFile::permissions(target);

    const SaveOutcome saved = saveOver(*window, "actionSave_Results", target, "Word");
    EXPECT_EQ(saved.info, "The results have been saved");
    EXPECT_EQ(saved.warning, "");
    EXPECT_EQ(readTestFile(target), window->tools.value("Word")->save_contents()->text.toUtf8());
    EXPECT_EQ(QFile::permissions(target), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(", "), "Word_results.txt");
}
