// Files named like a corpus's side files, met in the real main window. A
// journal that a killed writer of another corpus left, beside a corpus the
// user copied into its place: the library names the corpus as damaged (also
// after a restart, until a sound file takes its place), the target pick
// refuses it with that sentence, and the archive export leaves it out and
// names it instead of passing the damage on as a whole corpus. Corpora
// damaged on disk without any journal are named damaged the same way. A
// library archive with a folder named like the target corpus's journal: the
// folder is refused by name, the box does not say that the library was
// imported, and the target stays searchable.
#include "app/main_window.h"

#include "../corpus/damaged_pages.h"
#include "../corpus/killed_writer.h"
#include "../corpus/zip_entries.h"
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "corpus/store/corpus_damage.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "search/ui/corpus_list_viewer.h"
#include "tab_window_kit.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

const QMap<QString, QByteArray> kTexts = {{"a.txt", "The cat sat on the mat."},
                                          {"b.txt", "A dog ran far and a cat sat down."}};

class LeftoverJournalTest : public LibraryWindowTest
{
protected:
    LeftoverJournalTest() : LibraryWindowTest(QSize(1280, 900)) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibraryWindowTest::SetUp());
        ASSERT_NE(tree(), nullptr);
    }

    // NAME.db built by the real creator from TEXTS, copied into FOLDER.
    QString corpus(const QString &folder, const QString &name,
                   const QMap<QString, QByteArray> &texts = kTexts)
    {
        const QString built = kwic_ui_test::buildCorpus(dir.filePath("build"), name, {texts, {}});
        const QString path = folder + "/" + name + ".db";
        QDir().mkpath(folder);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }

    // The library as the user sees it in the open corpus manager; ANSWERS
    // rejects dialogs other than the manager and a busy box.
    void openLibrary(UserAnswers &answers)
    {
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog) &&
                !qobject_cast<QProgressDialog *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        LibraryWindowTest::openLibrary();
    }

    WidgetTogglePushButton *tarButton(const QString &fileName)
    {
        QTreeWidgetItem *found = row(fileName);
        return found ? tree()->actionCell(found)->control<WidgetTogglePushButton>("Tar") : nullptr;
    }

    QLabel *nameLabel(const QString &fileName)
    {
        QTreeWidgetItem *found = row(fileName);
        return found ? tree()->primaryGroup(found)->findChild<QLabel *>() : nullptr;
    }

    // The KWIC hits of "cat" in the target corpus.
    QString kwicHitsOfCat()
    {
        auto *kwic = showToolTab<Kwic>(*window, "KWIC");
        if (!kwic)
            return "no KWIC tab";
        kwic->kwicController()->comboBoxSearchTerm->setCurrentText(QString());
        QTest::keyClicks(kwic->kwicController()->comboBoxSearchTerm, "cat");
        QTest::keyClick(kwic->kwicController()->comboBoxSearchTerm, Qt::Key_Return);
        if (!kwic_ui_test::waitForIdle(*kwic))
            return "the search did not end";
        return kwic->kwicViewer()->labelTotalHits->text();
    }
};

// x.db had a write of its own cut short by a kill (a run storing its result
// in it); the user then copied another corpus over it by hand. Opening the corpus manager lists
// x.db, which plays the journal back: the corpus is damaged, and is named so.
TEST_F(LeftoverJournalTest, ACorpusDamagedByAJournalNotItsOwnIsNamedAndNeverPassedOn)
{
    const QString pets = corpus(dir.filePath("sound"), "pets");
    const QString x =
        corpus(userFolder, "x", {{"long.txt", numberedText("Sentence %1 of the cat.\n", 3000)}});
    leaveHotJournal(x, WriterWork::AddTable);
    ASSERT_TRUE(QFile::remove(x) && QFile::copy(pets, x));
    {
        QDir().mkpath(dir.filePath("copy"));
        const QString copy = dir.filePath("copy/x.db");
        ASSERT_TRUE(QFile::copy(x, copy) && QFile::copy(x + "-journal", copy + "-journal"));
        ASSERT_NE(plainQuickCheck(copy), QStringList{"ok"}) << "the journal did no harm";
    }
    const QString damage = leftoverJournalDamageMessage(x);

    UserAnswers answers;
    openLibrary(answers);
    ASSERT_NE(row("x.db"), nullptr);
    EXPECT_EQ(tree()->rowsOfDamagedCorpora(), QList<QTreeWidgetItem *>{row("x.db")});
    ASSERT_NE(nameLabel("x.db"), nullptr);
    EXPECT_EQ(nameLabel("x.db")->text(), "x.db (damaged)");
    EXPECT_EQ(nameLabel("x.db")->toolTip(), damage);
    EXPECT_EQ(row("x.db")->toolTip(1), damage);

    // Picked as target: refused with the sentence; the role stays empty.
    QTest::mouseClick(tarButton("x.db"), Qt::LeftButton);
    ASSERT_TRUE(window->lastWarningBox());
    EXPECT_EQ(window->lastWarningBox()->text(),
              "The selected target corpus \"x.db\" could not be loaded.\nReason: " + damage);
    window->lastWarningBox()->close();
    EXPECT_EQ(window->tar_corpus_path, "");
    EXPECT_FALSE(tarButton("x.db")->is_on());

    // The archive export does not carry the damaged corpus as a whole one:
    // it leaves it out and names it.
    const int boxes = answers.seen.size();
    page->export_library(dir.filePath("library.zip"));
    ASSERT_EQ(answers.seen.size(), boxes + 1);
    EXPECT_EQ(answers.seen.last(), "Information: The library has been exported.\n\nThe following "
                                   "corpus is damaged and was left out of the archive:\nuser/x.db");
    EXPECT_FALSE(zipEntryNames(dir.filePath("library.zip")).contains("user/x.db"));
    window->corpusManager->accept();

    // After a restart the journal is long gone; the corpus is still named.
    EXPECT_EQ(sideFilesOf(x), QStringList());
    closeMainWindow(window);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    openLibrary(answers);
    EXPECT_EQ(tree()->rowsOfDamagedCorpora(), QList<QTreeWidgetItem *>{row("x.db")});
    QTest::mouseClick(tarButton("x.db"), Qt::LeftButton);
    ASSERT_TRUE(window->lastWarningBox());
    EXPECT_TRUE(window->lastWarningBox()->text().endsWith(damage));
    window->lastWarningBox()->close();
    EXPECT_EQ(window->tar_corpus_path, "");

    // A sound copy put in its place is a corpus like any other.
    ASSERT_TRUE(QFile::remove(x) && QFile::copy(pets, x));
    tree()->update_tree();
    EXPECT_EQ(tree()->rowsOfDamagedCorpora(), QList<QTreeWidgetItem *>());
    EXPECT_EQ(nameLabel("x.db")->text(), "x.db");
    QTest::mouseClick(tarButton("x.db"), Qt::LeftButton);
    EXPECT_FALSE(window->lastWarningBox() && window->lastWarningBox()->isVisible());
    window->corpusManager->accept();
    EXPECT_EQ(window->tar_corpus_path, x);
    EXPECT_EQ(kwicHitsOfCat(), "2");
    EXPECT_EQ(integrityCheck(x), QStringList{"ok"});
}

// Corpora damaged on disk by no journal, with no record of it: one whose
// schema is hit, one whose corpus_info alone is. The library's listing
// reads both and names them damaged; the Target pick refuses them with the
// sentence that says so and what to do, never with SQLite's words.
TEST_F(LeftoverJournalTest, CorporaDamagedOnDiskWithoutARecordAreNamedInWords)
{
    const struct
    {
        const char *name;
        DamagedPart part;
    } cases[] = {{"schema", DamagedPart::Schema}, {"info", DamagedPart::CorpusInfo}};
    for (const auto &c : cases) {
        const QString path = corpus(userFolder, c.name);
        ASSERT_NO_FATAL_FAILURE(damageCorpusPages(path, c.part));
    }

    UserAnswers answers;
    openLibrary(answers);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = QString(c.name) + ".db";
        const QString damage = "The corpus database \"" + userFolder + "/" + fileName +
                               "\" is damaged. Restore the corpus from a copy or build it again.";
        ASSERT_NE(nameLabel(fileName), nullptr);
        EXPECT_EQ(nameLabel(fileName)->text(), fileName + " (damaged)");
        EXPECT_EQ(nameLabel(fileName)->toolTip(), damage);
        EXPECT_EQ(row(fileName)->toolTip(1), damage);

        QTest::mouseClick(tarButton(fileName), Qt::LeftButton);
        ASSERT_TRUE(window->lastWarningBox());
        EXPECT_EQ(window->lastWarningBox()->text(),
                  "The selected target corpus \"" + fileName +
                      "\" could not be loaded.\nReason: " + damage);
        window->lastWarningBox()->close();
        EXPECT_EQ(window->tar_corpus_path, "");
        EXPECT_FALSE(tarButton(fileName)->is_on());
    }
    window->corpusManager->accept();
}

// A folder named like the target corpus's journal would be taken by SQLite
// for the journal, and every read of the corpus would fail ("disk I/O
// error"): it is refused by name, and the box says the import was not whole.
TEST_F(LeftoverJournalTest, AnArchiveFolderNamedLikeTheTargetsJournalIsRefused)
{
    const QString a = corpus(userFolder, "a");
    UserAnswers answers({"Yes"});
    openLibrary(answers);
    QTest::mouseClick(tarButton("a.db"), Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, a);

    const QString zip = dir.filePath("library.zip");
    writeRawZip(zip, {{"user/", {}}, {"user/a.db-journal/", {}}, {"user/notes.txt", "notes"}});
    const int boxes = answers.seen.size();
    page->import_library(zip);
    ASSERT_EQ(answers.seen.size(), boxes + 2) << answers.seen.join("|").toStdString();
    EXPECT_EQ(answers.seen.last(),
              "Warning: Not everything in the library archive was imported.\nThe following "
              "archive member could not be imported:\nuser/a.db-journal/: A database's side file "
              "is never imported.");
    EXPECT_FALSE(QFileInfo::exists(a + "-journal"));
    EXPECT_TRUE(QFileInfo::exists(userFolder + "/notes.txt"));
    window->corpusManager->accept();

    EXPECT_EQ(kwicHitsOfCat(), "2");
    EXPECT_EQ(integrityCheck(a), QStringList{"ok"});
}

} // namespace
} // namespace lexmera
