// The File View tab offscreen on corpora built by the creator: searches and
// their refusals, the hit box and the keys, jumps with and without hits, the
// jump text, word-list corpora, Full Regex availability and its interlock,
// the display type at the next step, saving, clearing, and a search dropped
// by a target change.
#include "../file_test_corpora.h"

#include "../../../manager/ui/user_answers.h"
#include "../../../test_watchdog.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/file/ui/file_viewer.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace lexmera;

namespace {

const QString kCurrentStyle = "background-color:";
// The longest wait for a search, a box or a window: a hang fails here.
constexpr int kWait = 20000;
const char *const kNotIdle = "the search did not end within 20 s";

// Tagged document "a.txt": 0 red, 1 fox, 2 ran, 3 ",", 4 red, 5 blank,
// 6 fox, 7 big, 8 red; each item followed by one space.
const QByteArray kTaggedA = "red_JJ_red fox_NN_fox ran_VB_run ,_PU_, red_JJ_red _SP fox_NN_fox "
                            "big_JJ_big red_JJ_red";

class FileTabTest : public ::testing::Test
{
protected:
    // First, so that it also watches the members' teardown.
    lexmera::testing::TestWatchdog watchdog{std::chrono::seconds(90)};

    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_tagged = file_test::buildCorpus(
            s_dir->path(), "tagged",
            {{{"a.txt", kTaggedA}, {"b.txt", "fox_NN_fox ran_VB_run"}}, true, true});
        s_plain = file_test::buildCorpus(s_dir->path(), "plain",
                                         {{{"cat.txt", "The cat sat."}}, false, false});
        s_wordList = buildWordListCorpus(s_dir->path(), "list");
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        file_settings::module().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        Global::resetToDefaults();
    }
    void TearDown() override { SetUp(); }

    std::unique_ptr<File> tabOn(const QString &corpus, const QString &term = QString())
    {
        auto tab = std::make_unique<File>(nullptr);
        tab->setCorpusPath(corpus);
        tab->set_format_and_list_types();
        tab->fileController()->comboBoxSearchTerm->setEditText(term);
        return tab;
    }
    static void selectDoc(const QString &corpus, const QString &file)
    {
        Global::General().set("activeCorpusFileID", file_test::docIdOf(corpus, file));
    }
    static bool waitForIdle(File &tab)
    {
        return QTest::qWaitFor(
            [&] { return !tab.isSearchRunning() && tab.startButton()->isEnabled(); }, kWait);
    }
    static QString html(File &tab) { return tab.fileViewer()->textEdit->toHtml(); }
    static QSpinBox *hitBox(File &tab) { return tab.fileController()->spinBoxFileHitLocation; }
    // The shown document renders hit K (1-based) as current and no other.
    static bool showsCurrent(File &tab, int k)
    {
        const QStringList rows = tab.results->file_contents;
        for (int i = 0; i < rows.size(); ++i) {
            const bool current = rows[i].contains(kCurrentStyle);
            const bool inHit = k > 0 && tab.results->hit_ids[k - 1].contains(i);
            if (current != inHit)
                return false;
        }
        return true;
    }

    static QTemporaryDir *s_dir;
    static QString s_tagged, s_plain, s_wordList;
};

QTemporaryDir *FileTabTest::s_dir = nullptr;
QString FileTabTest::s_tagged, FileTabTest::s_plain, FileTabTest::s_wordList;

} // namespace

TEST_F(FileTabTest, SearchShowsTheDocumentWithHitOneCurrent)
{
    auto tab = tabOn(s_tagged, "red");
    selectDoc(s_tagged, "a.txt");
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    tab->findHits();
    EXPECT_FALSE(tab->startButton()->isEnabled());
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    file_view::Viewer *v = tab->fileViewer();
    EXPECT_EQ(v->labelFileHits->text(), "3");
    EXPECT_EQ(v->labelFileTypes->text(), "5");
    EXPECT_EQ(v->labelFileTokens->text(), "8");
    EXPECT_EQ(v->labelFileName->text(), "a.txt");
    EXPECT_TRUE(hitBox(*tab)->isEnabled());
    EXPECT_EQ(hitBox(*tab)->maximum(), 3);
    EXPECT_EQ(hitBox(*tab)->value(), 1);
    EXPECT_TRUE(showsCurrent(*tab, 1));
    EXPECT_EQ(v->textEdit->toPlainText(), "red fox ran , red  fox big red");
    ASSERT_GE(times.size(), 2);
    EXPECT_EQ(times[times.size() - 2].at(0).toString(), "Time taken (creating file view)");
    EXPECT_EQ(times.last().at(0).toString(), "Time taken (creating file results): ");

    // An empty term is no refusal: the document without hits.
    tab->fileController()->comboBoxSearchTerm->setEditText("");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    EXPECT_EQ(v->labelFileHits->text(), "0");
    EXPECT_FALSE(hitBox(*tab)->isEnabled());
    EXPECT_FALSE(html(*tab).contains("href"));
}

TEST_F(FileTabTest, RefusalsInTheirOrderLeaveTheView)
{
    UserAnswers answers;
    auto tab = tabOn(s_tagged, "red");
    selectDoc(s_tagged, "a.txt");
    tab->findHits();
    // A second start while the first runs: also when its thread has already
    // ended but the tab has not yet handled that end.
    ASSERT_TRUE(tab->objThread->wait(kWait)) << kNotIdle;
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return answers.count("Wait for the previous action to finish.") == 1; }, kWait))
        << "no refusal of the second start";
    const QString shown = tab->fileViewer()->textEdit->toPlainText();

    // No document is selected in each case: the earlier refusals win.
    struct Case
    {
        QString corpus, message;
    };
    const Case cases[] = {
        {"", "No corpus has been loaded."},
        {s_wordList, "Word list corpora do not contain source files to show in File View."},
        {s_tagged, "No file has been selected."},
    };
    for (const Case &c : cases) {
        tab->setCorpusPath(c.corpus);
        tab->set_format_and_list_types();
        Global::General().set("activeCorpusFileID", QVariant());
        tab->findHits();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count(c.message) == 1; }, kWait))
            << "no box \"" << c.message.toStdString() << "\"";
        EXPECT_EQ(tab->fileViewer()->textEdit->toPlainText(), shown);
        EXPECT_TRUE(tab->startButton()->isEnabled());
    }
    // A jump into a word-list corpus is refused the same way.
    tab->setCorpusPath(s_wordList);
    tab->showFile(0, {{1}}, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return answers.count(
                       "Word list corpora do not contain source files to show in File View.") == 2;
        },
        kWait))
        << "no refusal of the jump";
    EXPECT_EQ(tab->fileViewer()->textEdit->toPlainText(), shown);
}

TEST_F(FileTabTest, HitBoxAndKeysAtTheEnds)
{
    auto tab = tabOn(s_tagged, "red");
    selectDoc(s_tagged, "a.txt");
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get(), kWait)) << "the tab did not become active";
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    QWidget *focus = tab->fileViewer()->textEdit;

    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(hitBox(*tab)->value(), 2);
    EXPECT_TRUE(showsCurrent(*tab, 2));
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(hitBox(*tab)->value(), 3) << "the last hit stays";
    EXPECT_TRUE(showsCurrent(*tab, 3));

    hitBox(*tab)->setValue(1);
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hitBox(*tab)->value(), 0);
    EXPECT_TRUE(showsCurrent(*tab, 0)) << "every hit a plain mark";
    EXPECT_TRUE(tab->results->file_contents[0].contains("href=\"0\""));
    QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hitBox(*tab)->value(), 0);

    // Without hits the keys still move the disabled box; the document is
    // shown again unchanged.
    tab->fileController()->comboBoxSearchTerm->setEditText("wolf");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    const QStringList before = tab->results->file_contents;
    EXPECT_FALSE(hitBox(*tab)->isEnabled());
    tab->search_forward();
    EXPECT_EQ(hitBox(*tab)->value(), 1);
    EXPECT_EQ(tab->results->file_contents, before);
    tab->search_backward();
    EXPECT_EQ(hitBox(*tab)->value(), 0);
}

TEST_F(FileTabTest, JumpsShowTheSendersHits)
{
    UserAnswers answers;
    auto tab = tabOn(s_tagged);
    const qint64 a = file_test::docIdOf(s_tagged, "a.txt");
    Global::General().set("activeCorpusFileID", a);

    // The clicked hit not found: hit 1 current.
    tab->showFile(a, {{4}, {0, 1}}, -1);
    EXPECT_EQ(tab->fileViewer()->labelFileHits->text(), "2");
    EXPECT_EQ(hitBox(*tab)->value(), 1);
    EXPECT_TRUE(showsCurrent(*tab, 1));
    // The clicked hit current.
    tab->showFile(a, {{4}, {0, 1}}, 1);
    EXPECT_EQ(hitBox(*tab)->value(), 2);
    EXPECT_TRUE(showsCurrent(*tab, 2));

    // A double-click on a two-word hit sends its words with their spaces.
    QSignalSpy jumps(tab.get(), qOverload<const QVariant &>(&ToolWidget::doubleClickAction));
    emit tab->fileViewer()->doubleClickAction("1");
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0].at(0).toString(), "red  fox ");
    // ... also through the mouse on the mark.
    tab->resize(600, 400);
    tab->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get(), kWait)) << "the tab was not shown";
    QTextEdit *edit = tab->fileViewer()->textEdit;
    QTextCursor cursor(edit->document());
    cursor.setPosition(1); // inside "red", row 0
    QTest::mouseDClick(edit->viewport(), Qt::LeftButton, {}, edit->cursorRect(cursor).center());
    ASSERT_EQ(jumps.size(), 2);
    EXPECT_EQ(jumps[1].at(0).toString(), "red  fox ");

    // A jump without hits: no marks, the hit box disabled.
    tab->showFile(a);
    EXPECT_EQ(tab->fileViewer()->labelFileHits->text(), "0");
    EXPECT_FALSE(hitBox(*tab)->isEnabled());
    EXPECT_FALSE(html(*tab).contains("href"));
    emit tab->fileViewer()->doubleClickAction("0");
    EXPECT_EQ(jumps.size(), 2) << "no hits, no jump";

    // A document that cannot be read is reported; the view stays.
    const QString shown = tab->fileViewer()->textEdit->toPlainText();
    tab->showFile(99, {{1}}, 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return answers.count("The database file cannot be read") == 1; }, kWait))
        << "no box for the unreadable document";
    EXPECT_EQ(tab->fileViewer()->textEdit->toPlainText(), shown);
}

TEST_F(FileTabTest, DisplayTypeShowsAtTheNextStepAndInTheSavedText)
{
    auto tab = tabOn(s_tagged, "red fox");
    selectDoc(s_tagged, "a.txt");
    EXPECT_EQ(file_settings::module().get("Preferences", "comboBoxListTypes").toStringList(),
              (QStringList{"type", "type+pos", "type+headword", "type+pos+headword", "pos",
                           "headword", "headword+pos"}));
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;

    // The settings page stores its choice in display form.
    file_settings::module().find("Preferences")->set("comboBoxListType", "Type+POS");
    EXPECT_EQ(tab->fileViewer()->textEdit->toPlainText().left(3), "red") << "not before a step";

    tab->search_backward();
    EXPECT_EQ(tab->fileViewer()->textEdit->toPlainText().left(14), "red_JJ fox_NN ");
    EXPECT_EQ(tab->fileViewer()->labelFileTokens->text(), "8");
    const auto saved = tab->save_contents();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->extension, ".txt");
    EXPECT_EQ(saved->text, "red_JJ fox_NN ran_VB ,_PU red_JJ  fox_NN big_JJ red_JJ");
}

TEST_F(FileTabTest, FullRegexAvailabilityAndInterlock)
{
    auto tab = tabOn(s_plain);
    file_view::Controller *bar = tab->fileController();
    Global::Controllers().set("checkBoxFullRegex", true);
    tab->setCorpusPath(s_plain);
    EXPECT_FALSE(bar->checkBoxFullRegex->isEnabled());
    EXPECT_FALSE(bar->checkBoxFullRegex->isChecked());
    EXPECT_EQ(bar->checkBoxFullRegex->toolTip(),
              "Corpus must be rebuilt with Full Regex storage enabled.");
    EXPECT_FALSE(Global::Controllers().toBool("checkBoxFullRegex"));
    EXPECT_TRUE(bar->checkBoxRegex->isEnabled());
    EXPECT_TRUE(bar->checkBoxWords->isEnabled());
    EXPECT_TRUE(bar->checkBoxAdvSearch->isEnabled());
    // "Full Regex" sits right after "Regex".
    bool placed = false;
    for (auto *row : bar->findChildren<QBoxLayout *>()) {
        if (row->indexOf(bar->checkBoxRegex) >= 0)
            placed = row->indexOf(bar->checkBoxFullRegex) == row->indexOf(bar->checkBoxRegex) + 1;
    }
    EXPECT_TRUE(placed);

    tab->setCorpusPath(s_tagged);
    ASSERT_TRUE(bar->checkBoxFullRegex->isEnabled());
    EXPECT_TRUE(bar->checkBoxFullRegex->toolTip().isEmpty());
    bar->checkBoxFullRegex->setChecked(true);
    EXPECT_TRUE(bar->checkBoxRegex->isChecked());
    EXPECT_FALSE(bar->checkBoxRegex->isEnabled());
    EXPECT_FALSE(bar->checkBoxWords->isChecked());
    EXPECT_FALSE(bar->checkBoxWords->isEnabled());
    EXPECT_FALSE(bar->checkBoxAdvSearch->isEnabled());
    // "Adv Search" turned on from elsewhere is turned off again.
    {
        const QSignalBlocker blocker(bar->checkBoxAdvSearch);
        bar->checkBoxAdvSearch->setChecked(true);
    }
    bar->toggleAdvancedSearch(false);
    EXPECT_FALSE(bar->checkBoxAdvSearch->isChecked());
    EXPECT_TRUE(bar->comboBoxSearchTerm->isEnabled());

    bar->checkBoxFullRegex->setChecked(false);
    EXPECT_TRUE(bar->checkBoxRegex->isEnabled());
    EXPECT_TRUE(bar->checkBoxAdvSearch->isEnabled());
    EXPECT_FALSE(bar->checkBoxWords->isEnabled()) << "Regex is still ticked";
    bar->checkBoxRegex->setChecked(false);
    EXPECT_TRUE(bar->checkBoxWords->isEnabled());

    // A Full Regex search of the document.
    bar->checkBoxFullRegex->setChecked(true);
    bar->comboBoxSearchTerm->setEditText("red\\s+fox");
    selectDoc(s_tagged, "a.txt");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    EXPECT_EQ(tab->fileViewer()->labelFileHits->text(), "2");
    EXPECT_EQ(tab->results->hit_ids, (QVector<FileHit>{{0, 1}, {4, 5, 6}}));
}

TEST_F(FileTabTest, ClearAndTargetChangeDropTheDocument)
{
    auto tab = tabOn(s_tagged, "red");
    selectDoc(s_tagged, "a.txt");
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    tab->clear_tool();
    EXPECT_FALSE(tab->results);
    EXPECT_TRUE(tab->fileViewer()->textEdit->toPlainText().isEmpty());
    EXPECT_EQ(tab->fileViewer()->labelFileHits->text(), "0");
    EXPECT_TRUE(tab->fileController()->comboBoxSearchTerm->currentText().isEmpty());
    EXPECT_EQ(hitBox(*tab)->value(), 0);
    EXPECT_FALSE(hitBox(*tab)->isEnabled());

    // A search still going when the target changes shows nothing of the
    // former corpus.
    tab->fileController()->comboBoxSearchTerm->setEditText("red");
    tab->findHits();
    tab->setCorpusPath(s_plain);
    tab->clear_tool();
    ASSERT_TRUE(waitForIdle(*tab)) << kNotIdle;
    QTest::qWait(50);
    EXPECT_FALSE(tab->results);
    EXPECT_TRUE(tab->fileViewer()->textEdit->toPlainText().isEmpty());
}
