// The main window's commands on the current tab (clear, save results and
// data tables, select all, copy), the Help menu (documents, logs, About) and
// the keys it handles itself (Ctrl+1..Ctrl+0, Ctrl+H).
#include "app/main_window.h"

#include "base/file_write.h"
#include "base/global.h"
#include "base/update_checker.h"
#include "tools/ngram/ui/ngram.h"
#include "widgets/dialog_geometry.h"
#include "widgets/markdown_web_dialog.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextStream>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Gives null when there is no current tab or it is not a ToolWidget; every caller checks for that.
ToolWidget *currentToolOf(const QTabWidget *tabs)
{
    return qobject_cast<ToolWidget *>(tabs->currentWidget());
}

// Save Results: the text as UTF-8 without a byte-order mark, line breaks as
// the platform's, or the image in the format that the extension of PATH
// names. Only a whole file replaces one already at PATH (writeFileAtomically),
// so a write that fails, on a full disk say, leaves that file as it was.
Status writeResults(const QString &path, const SavedContents &contents)
{
    const QString notSaved = QStringLiteral("The results could not be saved.");
    QByteArray bytes;
    // The image format comes from the suffix of the chosen path, not from contents.extension, so
    // "out.png" asks the writer for "png".
    if (contents.extension == QLatin1String(".png")) {
        // The image is encoded into memory first, so it reaches the disk only through the atomic
        // write below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, QFileInfo(path).suffix().toLatin1());
        if (!writer.write(contents.image))
            return makeError(notSaved, writer.errorString() + QStringLiteral(": ") + path);
    } else {
        QString text = contents.text;
#ifdef Q_OS_WIN
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#endif
        bytes = text.toUtf8();
    }
    // Both branches end here, so text and images get the same replace-only-when-whole rule.
    const Status written = writeFileAtomically(path, bytes);
    if (!written)
        return makeError(notSaved, written.error().message + QStringLiteral(": ") + path);
    return Status::success();
}

// Shared by the two refusals in saveDataTables: a tab without tables, and an n-gram tab with no
// size yet.
const QString kNoTables = QStringLiteral("No tables are available for saving.");

} // namespace

// For example, the label "KWIC" and ".png" give "KWIC_results.png".
QString MainWindow::proposedResultsName(const QString &label, const QString &extension)
{
    return label + QStringLiteral("_results") + extension;
}

void MainWindow::clear_tool()
{
    if (ToolWidget *tool = currentToolOf(tabWidgetTools))
        tool->clear_tool();
}

void MainWindow::editSelectAll()
{
    if (ToolWidget *tool = currentToolOf(tabWidgetTools))
        tool->select_all_contents();
}

void MainWindow::editCopy()
{
    if (ToolWidget *tool = currentToolOf(tabWidgetTools))
        tool->copy_contents();
}

void MainWindow::saveResults()
{
    ToolWidget *tool = currentToolOf(tabWidgetTools);
    if (!tool || !saveFileIOGUI)
        return;
    const std::optional<SavedContents> contents = tool->save_contents();
    if (!contents) {
        showErrorWarning(QStringLiteral("No results are available for saving."));
        return;
    }
    // Both cases of the one extension are accepted, ".png" and ".PNG" for instance.
    saveFileIOGUI->setValidExtensions({contents->extension, contents->extension.toUpper()});
    const QString path =
        saveFileIOGUI->saveFile(this, QStringLiteral("Save Results"),
                                proposedResultsName(tool->label(), contents->extension));
    // An empty path means the dialog was cancelled, and nothing is reported.
    if (path.isEmpty())
        return;
    const Status saved = writeResults(path, *contents);
    if (!saved) {
        showErrorWarning(saved.error().text());
        return;
    }
    showInfoMessage(QStringLiteral("The results have been saved"));
}

// The checks run in order (a tab, a loaded corpus, tables to save, a busy tab), all before the
// file dialog, so the user is never asked for a path that cannot be used.
void MainWindow::saveDataTables()
{
    ToolWidget *tool = currentToolOf(tabWidgetTools);
    if (!tool || !saveFileIOGUI)
        return;
    if (tar_corpus_path.isEmpty()) {
        showErrorWarning(QStringLiteral("No corpus has been loaded."));
        return;
    }
    const QString label = tool->label();
    // File View keeps no tables; the word cloud and the chat write none.
    if (!tool->hasDataTables()) {
        showErrorWarning(kNoTables);
        return;
    }
    // An n-gram tab whose current_ngram_size is 0 has nothing to write yet.
    if (auto *ngram = qobject_cast<Ngram *>(tool); ngram && !ngram->current_ngram_size) {
        showErrorWarning(kNoTables);
        return;
    }
    if (tool->isSavingDataTables()) {
        showErrorWarning(QStringLiteral("Wait for the previous action to finish."));
        return;
    }
    saveFileIOGUI->setValidExtensions({QStringLiteral(".zip"), QStringLiteral(".ZIP")});
    const QString path = saveFileIOGUI->saveFile(
        this, QStringLiteral("Save Results"), proposedResultsName(label, QStringLiteral(".zip")));
    if (path.isEmpty())
        return;
    // UniqueConnection keeps repeated saves from the same tab from stacking connections, which
    // would report each save more than once.
    connect(tool, &ToolWidget::dataTablesSaved, this, &MainWindow::dataTablesSaved,
            Qt::UniqueConnection);
    const Status saved = tool->save_datatables(path);
    if (!saved) {
        showErrorWarning(saved.error().text());
        return;
    }
    // A tab that writes in the background reports its end itself.
    if (!tool->isSavingDataTables())
        dataTablesSaved(QString(), QString());
}

// An error replaces the success message; a warning is shown after the success message, not instead
// of it.
void MainWindow::dataTablesSaved(const QString &error, const QString &warning)
{
    if (!error.isEmpty()) {
        showErrorWarning(error);
        return;
    }
    showInfoMessage(QStringLiteral("The datatables have been saved"));
    if (!warning.isEmpty())
        showErrorWarning(warning);
}

namespace {

// Opens modally, with the document found by its path under the program's resources.
void showHelpDocument(MainWindow *window, const QString &title, const QString &relativePath)
{
    MarkdownWebDialog dialog(title, window->getBaseNames.get_resource_path(relativePath), window);
    apply_dialog_geometry(window, &dialog);
    dialog.exec();
}

} // namespace

void MainWindow::helpHelp()
{
    showHelpDocument(this, QStringLiteral("Help"), QStringLiteral("help/help.md"));
}

void MainWindow::helpLicense()
{
    showHelpDocument(this, QStringLiteral("License"), QStringLiteral("help/license.md"));
}

void MainWindow::helpVersionHistory()
{
    showHelpDocument(this, QStringLiteral("Version History"),
                     QStringLiteral("help/version_history.md"));
}

void MainWindow::helpViewLogs()
{
    // The dialog lives on the stack, and the widgets made below are its children, so all of them
    // are freed when this method returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dialogLogs"));
    dialog.setWindowTitle(QStringLiteral("Logs"));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    apply_dialog_geometry(this, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new QPlainTextEdit(&dialog);
    view->setObjectName(QStringLiteral("plainTextEditLogs"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A snapshot: lines logged while the dialog is open are not added.
    view->setPlainText(status_log_entries.join(QLatin1Char('\n')));
    // The latest entry in view from its start: long lines do not wrap, and a
    // cursor at the end of one would scroll the view to its right end.
    view->moveCursor(QTextCursor::End);
    view->moveCursor(QTextCursor::StartOfBlock);
    layout->addWidget(view);

    // This layout and the buttons get no parent here; adding them to the dialog's layout parents
    // them to the dialog.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *copy = new QPushButton(QStringLiteral("Copy"));
    auto *clear = new QPushButton(QStringLiteral("Clear"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(copy);
    buttons->addWidget(clear);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(copy, &QPushButton::clicked, &dialog,
            [view] { QApplication::clipboard()->setText(view->toPlainText()); });
    // Clear empties the window's own log as well as the view, so a later Logs window starts with
    // only newer entries.
    connect(clear, &QPushButton::clicked, &dialog, [this, view] {
        status_log_entries.clear();
        view->clear();
    });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.exec();
}

// An Other platform always reports build 1; the rest look up the local build for their platform
// key.
int MainWindow::get_platform_build_number() const
{
    if (currentOs() == OsKind::Other)
        return 1;
    return int(localBuildFor(updatePlatformKey(getBaseNames)));
}

void MainWindow::helpAbout()
{
    const SettingsClass &about = Global::About();
    const QString name = about.toString(QStringLiteral("APP_NAME"));
    // Each string is HTML-escaped because the box shows rich text. The first arg fills %1 and %2,
    // the integer then fills %3 (the lowest number left), and the last five strings fill %4 to %8.
    const QString text =
        QStringLiteral("<h4>%1 (version %2, build %3)</h4>"
                       "<p>Released on %4</p>"
                       "<p>Copyright &copy; %5 %6. All rights reserved.</p>"
                       "<p>%7</p>"
                       "<p>Acknowledgements:</p>"
                       "<p style=\"font-size: 14px;\">Thanks to the people who supported this "
                       "release: %8</p>")
            .arg(name.toHtmlEscaped(),
                 Global::Version().toString(QStringLiteral("APP_VERSION")).toHtmlEscaped())
            .arg(get_platform_build_number())
            .arg(releaseDate.toHtmlEscaped(), releaseYear.toHtmlEscaped(),
                 about.toString(QStringLiteral("ORG_NAME")).toHtmlEscaped(),
                 about.toString(QStringLiteral("DESCRIPTION")).toHtmlEscaped(),
                 acknowledgments.toHtmlEscaped());
    QMessageBox box(QMessageBox::Information, QStringLiteral("About ") + name, text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setTextFormat(Qt::RichText);
    // The label is kept at least 700 pixels wide.
    box.setStyleSheet(QStringLiteral("QLabel{min-width: 700px;}"));
    box.exec();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl on its own counts, so Ctrl+Shift+1 does not switch tabs.
    if (event->modifiers() == Qt::ControlModifier) {
        const int key = event->key();
        // Qt::Key_1 to Qt::Key_9 are consecutive, so Ctrl+1 gives index 0 and Ctrl+9 gives index
        // 8.
        if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            tabWidgetTools->setCurrentIndex(key - Qt::Key_1);
        } else if (key == Qt::Key_0) {
            // Ctrl+0 goes to the tenth tab and also shows the API warning.
            tabWidgetTools->setCurrentIndex(9);
            show_api_warning_message();
        } else if (key == Qt::Key_H) {
            ToolWidget *tool = currentToolOf(tabWidgetTools);
            // Ctrl+H acts only on the KWIC tab: it flips the file view setting and runs the search
            // again.
            if (tool && tool->label() == QLatin1String("KWIC")) {
                tool->toggle_file_view_setting();
                tool->findHits();
            }
        }
    }
    // The base class gets every key event, including the ones handled above.
    QMainWindow::keyPressEvent(event);
}

} // namespace lexmera
