// Help > "Show Help Page" and "Show License" through the real main window and
// the real web engine, run by the user that runs the tests (root in CI): each
// page loads in the web view, with no fallback and no warning; Escape closes
// each help window while its web view has the keyboard focus. Started as
// root, the web engine ends the whole process unless it runs without its
// sandbox, which the program's start-up arranges (this test program starts
// the same way).
#include "app/main_window.h"

#include "../test_files.h"
#include "base/global.h"
#include "test_base_names.h"
#include "widgets/markdown_web_dialog.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace lexmera {
namespace {

struct PageSeen
{
    bool loaded = false;
    bool fellBack = false;
    QString text;
};

// Opens the page by its menu row and reads it once the web view has loaded it;
// the dialog is closed then, or after 60 seconds at the latest.
PageSeen openAndRead(MainWindow &window, const char *actionName)
{
    PageSeen seen;
    QTimer poll;
    QTimer limit;
    limit.setSingleShot(true);
    bool watching = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<MarkdownWebDialog *>(QApplication::activeModalWidget());
        if (!dialog || watching)
            return;
        watching = true;
        QObject::connect(&limit, &QTimer::timeout, dialog, [&seen, dialog] {
            seen.fellBack = dialog->hasFallenBack();
            dialog->reject();
        });
        limit.start(60000);
        if (dialog->usesBasicViewer()) {
            seen.fellBack = true;
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return;
        }
        QObject::connect(dialog->webView(), &QWebEngineView::loadFinished, dialog,
                         [&seen, dialog](bool ok) {
                             seen.loaded = ok;
                             dialog->webPage()->toPlainText([&seen, dialog](const QString &text) {
                                 seen.text = text;
                                 seen.fellBack = dialog->hasFallenBack();
                                 dialog->accept();
                             });
                         });
    });
    poll.start(10);
    window.findChild<QAction *>(actionName)->trigger(); // returns when the dialog closes
    return seen;
}

// The main window over the resource tree in DIR, shown and past its first
// turn; none when its start-up failed.
std::unique_ptr<MainWindow> shownMainWindow(const QTemporaryDir &dir)
{
    auto window = std::make_unique<MainWindow>(
        qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
    window->show();
    if (!window->showPostViewActions())
        return nullptr;
    QCoreApplication::processEvents(); // the settings step of the first turn
    return window;
}

TEST(HelpViewerEndToEndTest, HelpAndLicenceShowInTheWebView)
{
    Global::resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeTestFile(dir.filePath("resources/help/help.md"),
                  "# Help\n\n[TOC]\n\n## Searching a corpus\n\nType a term and press Start.\n");
    writeTestFile(dir.filePath("resources/help/license.md"),
                  "# License\n\nThis program is free software.\n");
    const std::unique_ptr<MainWindow> window = shownMainWindow(dir);
    ASSERT_TRUE(window);
    const int logged = window->status_log_entries.size();

    const PageSeen help = openAndRead(*window, "actionHelp_ViewHelp");
    EXPECT_TRUE(help.loaded);
    EXPECT_FALSE(help.fellBack);
    EXPECT_TRUE(help.text.contains("Type a term and press Start.")) << help.text.toStdString();

    const PageSeen license = openAndRead(*window, "actionHelp_ViewLicense");
    EXPECT_TRUE(license.loaded);
    EXPECT_FALSE(license.fellBack);
    EXPECT_TRUE(license.text.contains("This program is free software."))
        << license.text.toStdString();

    for (const QString &entry : window->status_log_entries.mid(logged))
        EXPECT_FALSE(entry.contains("WARNING:")) << entry.toStdString();
    window->clean_close = true;
}

// The help windows close with Escape as every other window of the program
// does, also with the keyboard focus in the page, where it is once the page
// has loaded.
TEST(HelpViewerEndToEndTest, EscapeClosesEachHelpWindowFromItsPage)
{
    Global::resetToDefaults();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"help", "license", "version_history"})
        writeTestFile(dir.filePath(QStringLiteral("resources/help/%1.md").arg(name)),
                      "# Page\n\nSome text.\n");
    const std::unique_ptr<MainWindow> window = shownMainWindow(dir);
    ASSERT_TRUE(window);

    for (const char *actionName :
         {"actionHelp_ViewHelp", "actionHelp_ViewLicense", "actionHelp_ViewVersionHistory"}) {
        SCOPED_TRACE(actionName);
        bool focusInPage = false;
        bool closedByEscape = false;
        QTimer poll;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<MarkdownWebDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            // A page that never loads is closed after 60 seconds.
            QObject::connect(&limit, &QTimer::timeout, dialog, &QDialog::reject);
            limit.start(60000);
            ASSERT_FALSE(dialog->usesBasicViewer());
            QObject::connect(dialog->webView(), &QWebEngineView::loadFinished, dialog, [&, dialog] {
                QWidget *focus = QApplication::focusWidget();
                focusInPage = focus && dialog->webView()->isAncestorOf(focus);
                QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
                closedByEscape = !dialog->isVisible();
                if (!closedByEscape)
                    dialog->reject();
            });
        });
        poll.start(10);
        window->findChild<QAction *>(actionName)->trigger(); // returns when the window closes
        EXPECT_TRUE(focusInPage) << "the page did not have the keyboard focus";
        EXPECT_TRUE(closedByEscape);
    }
    window->clean_close = true;
}

} // namespace
} // namespace lexmera
