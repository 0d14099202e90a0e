// Help viewer: the web view shows a built page; the basic viewer takes over
// when the web engine is unavailable or its render process ends (once); the
// scrolling message box shows its texts.
#include "widgets/markdown_web_dialog.h"

#include "../test_files.h"
#include "widgets/message_box_scroll.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Stands in for the main window: collects the status log.
class LogWindow : public QWidget
{
    Q_OBJECT
public:
    QStringList log;
public slots:
    void updateStatusMessage(const QString &text) { log << text; }
};

// The per-user folder of the whole program: the shared web profile made by
// the first test writes its cache there until the web engine shuts down
// with the application, after the last test. Removed once the program ends.
const QTemporaryDir &profileHome()
{
    static const QTemporaryDir home;
    return home;
}

class MarkdownWebDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Keep the shared profile's cache out of the real per-user folder.
        qputenv("XDG_DATA_HOME", profileHome().path().toUtf8());
        path = writeTestFile(tmp.filePath("help/help.md"),
                             "# Help\n\n[TOC]\n\n## Search\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                             "Costs $5 or $10.\n");
    }
    void TearDown() override { MarkdownWebDialog::setWebEngineUnavailable(QString()); }

    QTemporaryDir tmp;
    QString path;
};

} // namespace

TEST_F(MarkdownWebDialogTest, WebViewShowsThePage)
{
    LogWindow window;
    MarkdownWebDialog dialog("Help", path, &window);
    ASSERT_FALSE(dialog.usesBasicViewer());
    ASSERT_NE(dialog.webView(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Help");
    EXPECT_EQ(dialog.webPage()->profile(), MarkdownWebDialog::sharedProfile());
    EXPECT_EQ(MarkdownWebDialog::sharedProfile()->storageName(), "LexmeraMarkdownDocs");
    EXPECT_TRUE(dialog.lastHtml().contains("<div class=\"toc\">"));
    EXPECT_TRUE(dialog.lastHtml().contains("<table>"));
    // Dollar amounts count as mathematics; no MathJax bundle here.
    EXPECT_TRUE(window.log.contains("WARNING: MathJax bundle not found under help/resources. "
                                    "Equations will not render until the local MathJax files "
                                    "are bundled."));

    QSignalSpy loaded(dialog.webView(), &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_FALSE(dialog.hasFallenBack());

    // The rendered page: contents links and the help font size (11 pt here).
    QObject answer; // the script's answer arrives as this object's name
    QSignalSpy answered(&answer, &QObject::objectNameChanged);
    dialog.webPage()->runJavaScript(
        "document.querySelectorAll('.toc a').length + ' ' + "
        "getComputedStyle(document.body).fontSize",
        [&answer](const QVariant &v) { answer.setObjectName(v.toString()); });
    ASSERT_TRUE(answered.wait(30000));
    EXPECT_EQ(answer.objectName(), "2 21px");

    // A crashed render process followed by a failed load: one fallback, one warning.
    window.log.clear();
    QWebEnginePage *page = dialog.webPage();
    QWebEngineView *view = dialog.webView();
    emit page->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
    emit view->loadFinished(false);
    EXPECT_TRUE(dialog.usesBasicViewer());
    EXPECT_EQ(dialog.webView(), nullptr);
    const QStringList fallbacks = window.log.filter("Falling back");
    ASSERT_EQ(fallbacks.size(), 1);
    EXPECT_EQ(fallbacks[0], "WARNING: Qt WebEngine render process terminated unexpectedly. "
                            "Status: 2, exit code: 11. Falling back to the basic help viewer.");
    EXPECT_TRUE(dialog.basicViewer()->toPlainText().contains("Search"));
}

TEST_F(MarkdownWebDialogTest, BasicViewerWhenTheWebEngineIsMissing)
{
    LogWindow window;
    MarkdownWebDialog::setWebEngineUnavailable("no module");
    MarkdownWebDialog dialog("License", path, &window);
    ASSERT_TRUE(dialog.usesBasicViewer());
    EXPECT_EQ(dialog.webView(), nullptr);
    EXPECT_EQ(window.log.value(0), "WARNING: Qt WebEngine is unavailable. Falling back to the "
                                   "basic help viewer. Import error: no module");
    EXPECT_TRUE(window.log.contains("WARNING: Math expressions require Qt WebEngine. Showing the "
                                    "basic help viewer without MathJax rendering."));
    const QString text = dialog.basicViewer()->toPlainText();
    EXPECT_TRUE(text.contains("Help"));
    EXPECT_TRUE(text.contains("Search"));

    // An unreadable document still opens, with a message instead of the text.
    window.log.clear();
    MarkdownWebDialog missing("Help", tmp.filePath("nothing.md"), &window);
    EXPECT_TRUE(missing.basicViewer()->toPlainText().contains("could not be read"));
    EXPECT_EQ(window.log.filter("The help document could not be read").size(), 1);
}

TEST(MessageBoxScroll, ShowsMessageAndDetail)
{
    MessageBoxScroll box(nullptr, "Warning", "The following files could not be read.",
                         "/a.txt\nbad bytes\n/b.txt\nmissing");
    EXPECT_EQ(box.windowTitle(), "Warning");
    EXPECT_EQ(box.messageLabel()->text(), "The following files could not be read.");
    EXPECT_TRUE(box.scrollText()->isReadOnly());
    EXPECT_EQ(box.scrollText()->toPlainText(), "/a.txt\nbad bytes\n/b.txt\nmissing");
    EXPECT_EQ(box.parent(), nullptr);
}

#include "markdown_web_dialog_test.moc"
