// The File View tab as a user meets it in the real main window: a document
// double-clicked in the target pane shows with the hits of the current term,
// Ctrl+F steps to the next hit, a double-clicked KWIC line lands on its hit,
// a double-clicked hit starts a KWIC search for its text, and Save Results
// writes the shown text.
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../widgets/file_dialog_answer.h"
#include "saved_results.h"
#include "search_bar_fakes.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "search/ui/corpus_list_viewer.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/file/ui/file_viewer.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

using namespace lexmera;

namespace {

// A double-click as the window system delivers it: press, release, then the
// double-click event. Item views act on a double-click only over the item
// that the press went to.
void userDoubleClick(QWidget *viewport, const QPoint &at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// Double-clicks the text of the view at character POSITION.
void doubleClickAt(QTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    userDoubleClick(edit->viewport(), edit->cursorRect(cursor).center());
}

} // namespace

TEST(FileViewEndToEnd, DocumentsAndHitsReachedFromThePaneAndKwic)
{
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    file_settings::module().resetToDefaults();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("resources");
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"other.txt", "one dog and one cat .\n"},
                     {"story.txt", "the cat sat on the mat . the cat ran home .\n"}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);

    MainWindow window(qApp, baseNamesIn(dir.filePath("resources"), dir.filePath("data")));
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(window.showPostViewActions());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.update_corpus_roles("tar", corpus, QString());
    auto *kwic = qobject_cast<Kwic *>(window.tools.value("KWIC"));
    auto *file = qobject_cast<File *>(window.tools.value("File View"));
    ASSERT_TRUE(kwic && file);
    window.tabWidgetTools->setCurrentWidget(kwic);
    QTest::keyClicks(kwic->kwicController()->comboBoxSearchTerm, "cat");
    EXPECT_EQ(file->fileController()->comboBoxSearchTerm->currentText(), "cat");

    // A double-click on "story.txt" in the target pane.
    QListView *pane = window.tarCorpusViewer->listViewCorpus;
    QModelIndex story;
    for (int row = 0; row < pane->model()->rowCount(); ++row) {
        const QModelIndex index = pane->model()->index(row, 0);
        if (index.data().toString().contains("story"))
            story = index;
    }
    ASSERT_TRUE(story.isValid());
    userDoubleClick(pane->viewport(), pane->visualRect(story).center());
    EXPECT_EQ(window.tabWidgetTools->currentWidget(), file);
    ASSERT_TRUE(waitForIdle(*file));
    file_view::Viewer *view = file->fileViewer();
    QSpinBox *hitBox = file->fileController()->spinBoxFileHitLocation;
    EXPECT_EQ(view->labelFileName->text(), "story.txt");
    EXPECT_EQ(view->labelFileHits->text(), "2");
    EXPECT_EQ(hitBox->value(), 1);
    EXPECT_TRUE(window.statusTimeWidget->text().startsWith("Time taken (creating file results): "));

    // Ctrl+F: the next hit; Ctrl+Shift+F twice leaves no hit current, so
    // that only the jump below can make one current again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(hitBox->value(), 2);
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F,
                        Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hitBox->value(), 0);

    // A double-click on the KWIC line of "cat ran" lands on that hit.
    window.tabWidgetTools->setCurrentWidget(kwic);
    kwic->findHits();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    KwicTableWidget *table = kwic->kwicViewer()->tableWidget;
    const int rightColumn = table->getHeaders().indexOf("Right Context");
    int line = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The contexts are rich text: the words coloured by their place.
        const QString right =
            QTextDocumentFragment::fromHtml(table->item(row, rightColumn)->text()).toPlainText();
        if (right.startsWith("ran"))
            line = row;
    }
    ASSERT_GE(line, 0);
    userDoubleClick(table->viewport(),
                    table->visualItemRect(table->item(line, rightColumn)).center());
    EXPECT_EQ(window.tabWidgetTools->currentWidget(), file);
    ASSERT_TRUE(file->results);
    EXPECT_EQ(file->results->hit_ids.size(), 2);
    ASSERT_GE(hitBox->value(), 1);
    const qint64 clicked = file->results->hit_ids[hitBox->value() - 1].value(0);
    EXPECT_EQ(file->results->cached_file_rows.value(int(clicked) + 1).type, "ran");
    EXPECT_EQ(Global::General().get("activeCorpusFileID").toLongLong(),
              window.tarCorpusViewer->get_selected_doc_id().value_or(-1));

    // A double-click on a hit searches its text in KWIC.
    const QString shown = view->textEdit->toPlainText();
    doubleClickAt(view->textEdit, shown.indexOf("cat ran") + 1);
    EXPECT_EQ(window.tabWidgetTools->currentWidget(), kwic);
    EXPECT_EQ(kwic->kwicController()->comboBoxSearchTerm->currentText(), "cat ");
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "3");

    // Save Results writes the document as shown.
    window.tabWidgetTools->setCurrentWidget(file);
    const QString target = dir.filePath("story_view.txt");
    answerWindow("Save Results", [&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        chooseInFileDialog(dialog, target);
    });
    window.findChild<QAction *>("actionSave_Results")->trigger();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), shown);
    EXPECT_TRUE(shown.contains("the cat ran home ."));
    if (window.lastInfoBox())
        window.lastInfoBox()->close();

    kwic_settings::module().resetToDefaults();
    file_settings::module().resetToDefaults();
}
