// The corpus library tree: rows and folders from the tree paths, show-online,
// the role logic (toggles, swap, double-click cycle, roles across rebuilds,
// the pending selection, clearing, marks set back by path), the removal of
// leftover build files, expansion memory, the cell button group and the
// deletion checks with their warnings.
#include "manager/ui/tree_widget_corpus_library.h"

#include "../library_test_corpus.h"
#include "corpus/create/corpus_creator_temp_file.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/delete_resource.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "user_answers.h"
#include "widgets/tool_registry.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using RoleCall = std::tuple<QString, QString, QString>; // action, target file, reference file

// Fixture: each test gets a fresh temporary directory as the library root and a tree built on it,
// and the tree's role and warning signals are recorded so the tests can compare what was sent, in
// order.
class LibraryTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no tree is ever
        // built on a missing directory.
        ASSERT_TRUE(dir.isValid());
        tree = std::make_unique<TreeWidgetCorpusLibrary>(nullptr, dir.path());
        QObject::connect(
            tree.get(), &TreeWidgetLibrary::signalCorpusRoleChanged,
            [this](const QString &action, const LibraryEntry &tar, const LibraryEntry &ref) {
                // Only the file names are kept, and an entry with no file gives an empty string,
                // which is why the expected calls hold "" for an unset role.
                roleCalls.push_back({action, tar.fileName(), ref.fileName()});
            });
        QObject::connect(tree.get(), &TreeWidgetLibrary::signalWarning,
                         [this](const QString &w) { warnings << w; });
    }

    // Builds an absolute path under the user library: user("a.db") gives path_to_user_library +
    // "/a.db". Tree paths for rowForTreePath start with "user/" instead.
    QString user(const QString &relative) { return tree->path_to_user_library + "/" + relative; }

    // Finds the row by its tree path, then the named control in its action cell. EXPECT_NE records
    // a failure with the path but lets the test go on, so a missing row returns null rather than
    // being dereferenced.
    WidgetTogglePushButton *button(const QString &treePath, const QString &name)
    {
        QTreeWidgetItem *row = tree->rowForTreePath(treePath);
        EXPECT_NE(row, nullptr) << treePath.toStdString();
        return row ? tree->actionCell(row)->control<WidgetTogglePushButton>(name) : nullptr;
    }

    void click(const QString &treePath, const QString &name)
    {
        // A real mouse click runs the button's own toggle path, as a user's click would, instead
        // of calling a setter.
        QTest::mouseClick(button(treePath, name), Qt::LeftButton);
    }

    // Declared before the tree, so the directory is destroyed after it.
    QTemporaryDir dir;
    std::unique_ptr<TreeWidgetCorpusLibrary> tree;
    std::vector<RoleCall> roleCalls;
    QStringList warnings;
};

TEST_F(LibraryTreeTest, FoldersAppearOnceAndShowOnlineHidesCataloguedOnlyRows)
{
    writeTestFile(tree->path_to_default_library + "/A/x.db", "x");
    writeTestFile(tree->path_to_default_library + "/A/y.db", "y");
    writeTestFile(tree->path_to_default_library + "/available_corpora.json",
                  R"({"schema_version": 2, "library": "corpora", "resource_version": "v2",
                      "entries": [{"path": "Remote/r.db", "size": 2048}]})");
    tree->update_tree();
    // Only the default library has content, so there is one top-level folder, keyed "Official".
    // Its two children are folder A, from the files on disk, and Remote, from the catalogue entry.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *official = tree->topLevelItem(0);
    EXPECT_EQ(official->data(0, Qt::UserRole).toString(), "Official");
    ASSERT_EQ(official->childCount(), 2);
    // folderRow takes the folder names from the top level down, while rowForTreePath names the
    // same library "default/".
    QTreeWidgetItem *a = tree->folderRow({"Official", "A"});
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(tree->entryOf(a->child(0)).fileName(), "x.db");
    EXPECT_EQ(tree->entryOf(a->child(1)).fileName(), "y.db");

    QTreeWidgetItem *remote = tree->rowForTreePath("default/Remote/r.db");
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->flags() & Qt::ItemIsEnabled) << "not on disk: disabled";
    // The catalogued size of 2048 bytes is shown as 2048 / 1024 = "2.0 KB".
    EXPECT_EQ(remote->text(1), "2.0 KB");
    EXPECT_EQ(tree->primaryGroup(remote)->findChild<QLabel *>()->text(), "r.db")
        << "a catalogued row not on disk shows its name only";

    // With show-online off, the next rebuild drops catalogue-only rows and also the folders that
    // only they filled.
    tree->set_show_online_resources(false);
    tree->update_tree();
    EXPECT_EQ(tree->rowForTreePath("default/Remote/r.db"), nullptr);
    EXPECT_EQ(tree->folderRow({"Official", "Remote"}), nullptr);
}

TEST_F(LibraryTreeTest, RolesFollowTheTogglesSwapAndTheDoubleClickCycle)
{
    writeTestFile(user("a.db"), "a");
    writeTestFile(user("b.db"), "b");
    tree->update_tree();

    // Trace of the calls: a gets the target; b takes it, so a is unmarked; b adds the reference;
    // the swap is sent although both roles stay on b; unmarking b's target leaves only the
    // reference; the last swap moves it to the target.
    click("user/a.db", "Tar");
    click("user/b.db", "Tar");
    EXPECT_FALSE(button("user/a.db", "Tar")->is_on()) << "one target at a time";
    click("user/b.db", "Ref");
    tree->swap_tar_ref(); // one corpus holds both: nothing changes
    click("user/b.db", "Tar");
    tree->swap_tar_ref(); // only a reference now
    EXPECT_TRUE(button("user/b.db", "Tar")->is_on());
    EXPECT_FALSE(button("user/b.db", "Ref")->is_on());

    const std::vector<RoleCall> expected = {{"tar", "a.db", ""},         {"tar", "b.db", ""},
                                            {"tar_ref", "b.db", "b.db"}, {"swap", "b.db", "b.db"},
                                            {"ref", "", "b.db"},         {"swap", "b.db", ""}};
    EXPECT_EQ(roleCalls, expected);

    roleCalls.clear();
    QTreeWidgetItem *a = tree->rowForTreePath("user/a.db");
    // Four double-clicks walk the cycle target, both roles, none, target. The first takes the
    // target from b, which held it after the last swap, as the final check shows.
    for (int i = 0; i < 4; ++i)
        emit tree->itemDoubleClicked(a, 0);
    const std::vector<RoleCall> cycle = {
        {"tar", "a.db", ""}, {"tar_ref", "a.db", "a.db"}, {"none", "", ""}, {"tar", "a.db", ""}};
    EXPECT_EQ(roleCalls, cycle);
    EXPECT_FALSE(button("user/b.db", "Tar")->is_on());
}

TEST_F(LibraryTreeTest, RolesSurviveRebuildsAndThePendingSelectionJoinsThem)
{
    writeTestFile(user("a.db"), "a");
    writeTestFile(user("b.db"), "b");
    tree->update_tree();
    click("user/a.db", "Tar");
    click("user/b.db", "Ref");
    writeTestFile(user("c.db"), "c");
    // The rebuild adds a row for c and sets the marks of a and b again from the held roles.
    tree->update_tree();
    EXPECT_TRUE(button("user/a.db", "Tar")->is_on());
    EXPECT_TRUE(button("user/b.db", "Ref")->is_on());
    roleCalls.clear();
    // b already holds the reference, so adding the target gives "tar_ref", and a's target mark is
    // cleared.
    tree->set_selected_role_with_path("user", "b.db", "Tar");
    EXPECT_EQ(roleCalls, std::vector<RoleCall>({{"tar_ref", "b.db", "b.db"}}));
    EXPECT_FALSE(button("user/a.db", "Tar")->is_on());
    // An empty role for c, which holds none, still sends "none", and the call carries b as both
    // target and reference, so the roles held by b stay as they were.
    tree->set_selected_role_with_path("user", "c.db", "");
    EXPECT_EQ(roleCalls.back(), RoleCall("none", "b.db", "b.db"));
    tree->set_selected_role_with_path("user", "missing.db", "Tar");
    EXPECT_EQ(roleCalls.size(), 2u) << "no row: nothing happens";

    // Clearing sends empty entries and unmarks both of b's buttons.
    tree->deactivate_current_corpus();
    EXPECT_EQ(roleCalls.back(), RoleCall("clear", "", ""));
    EXPECT_FALSE(button("user/b.db", "Tar")->is_on());
    EXPECT_FALSE(button("user/b.db", "Ref")->is_on());
}

// The main window sets the marks back to the roles it holds (a declined
// upgrade, an unreadable corpus): nothing is sent, and the next change starts
// from the held roles.
TEST_F(LibraryTreeTest, RoleMarksSetByPathSendNothingAndHoldTheRoles)
{
    writeTestFile(user("a.db"), "a");
    writeTestFile(user("b.db"), "b");
    tree->update_tree();
    click("user/a.db", "Tar");
    click("user/b.db", "Ref");
    roleCalls.clear();

    // Takes absolute local paths; an empty path clears that role. The held target entry is reset
    // as well as the mark, so the swap below starts from the reference b alone.
    tree->setRoleMarks(QString(), user("b.db"));
    EXPECT_TRUE(roleCalls.empty());
    EXPECT_FALSE(button("user/a.db", "Tar")->is_on());
    EXPECT_TRUE(button("user/b.db", "Ref")->is_on());
    EXPECT_FALSE(tree->current_tar_entry.has_value());
    tree->swap_tar_ref();
    EXPECT_EQ(roleCalls, std::vector<RoleCall>({{"swap", "b.db", ""}}));

    // Both roles can be set on one corpus. b loses the target it held after the swap.
    tree->setRoleMarks(user("a.db"), user("a.db"));
    EXPECT_TRUE(button("user/a.db", "Tar")->is_on());
    EXPECT_TRUE(button("user/a.db", "Ref")->is_on());
    EXPECT_FALSE(button("user/b.db", "Tar")->is_on());
    tree->update_tree(); // the held roles survive a rebuild
    EXPECT_TRUE(button("user/a.db", "Ref")->is_on());
    // The only call is the swap: neither setRoleMarks nor the rebuild sent anything.
    EXPECT_EQ(roleCalls.size(), 1u);
}

// Listing removes the leftovers of killed builds in the user and default
// folders; a build that runs keeps its file.
TEST_F(LibraryTreeTest, ListingRemovesLeftoversOfKilledBuilds)
{
    writeTestFile(user("a.db"), "a");
    const QString userLeftover = writeTestFile(user(".b.db.building-0badc0de"), "half");
    const QString defaultLeftover =
        writeTestFile(tree->path_to_default_library + "/.c.db.building-00c0ffee", "half");
    // The running build's file lives beside d.db. The listing keeps it, and d.db has no row
    // because only the build file exists on disk.
    Result<TemporaryCorpusFile> running = TemporaryCorpusFile::createBeside(user("d.db"));
    ASSERT_TRUE(running.ok());
    tree->update_tree();
    EXPECT_FALSE(QFileInfo::exists(userLeftover));
    EXPECT_FALSE(QFileInfo::exists(defaultLeftover));
    EXPECT_TRUE(QFileInfo::exists(running->path()));
    EXPECT_NE(tree->rowForTreePath("user/a.db"), nullptr);
    EXPECT_EQ(tree->rowForTreePath("user/d.db"), nullptr);
}

TEST_F(LibraryTreeTest, CataloguedCorpusNotDownloadedRefusesARole)
{
    writeTestFile(tree->path_to_default_library + "/available_corpora.json",
                  R"({"schema_version": 2, "library": "corpora", "resource_version": "v2",
                      "entries": [{"path": "r.db"}]})");
    tree->update_tree();
    CellButtonGroup *cell = tree->actionCell(tree->rowForTreePath("default/r.db"));
    // The cell's map is passed straight in with the target on. The catalogue says r.db exists, but
    // nothing is on disk, so no role is set and one warning is sent.
    tree->handle_role_change({{"Tar", true}, {"Ref", false}},
                             tree->entryOf(tree->rowForTreePath("default/r.db")), cell);
    EXPECT_TRUE(roleCalls.empty());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(
        warnings[0].toStdString(),
        "The corpus \"r.db\" has not been downloaded yet.\nClick the cloud button to the left "
        "of the corpus name to download it first.");
}

TEST_F(LibraryTreeTest, ExpansionIsRememberedWithTheSettingsMinimum)
{
    writeTestFile(user("P/Q/x.db"), "x");
    tree->update_tree();
    QTreeWidgetItem *p = tree->folderRow({"User", "P"});
    ASSERT_NE(p, nullptr);
    // The first level is expanded without any user action.
    EXPECT_TRUE(tree->folderRow({"User"})->isExpanded());
    p->setExpanded(true);
    tree->folderRow({"User", "P", "Q"})->setExpanded(true);
    // Closing P leaves Q's remembered state alone, so after the rebuild Q is still expanded inside
    // a collapsed P.
    p->setExpanded(false); // the user closes the second level again
    tree->update_tree();
    EXPECT_TRUE(tree->folderRow({"User"})->isExpanded());
    EXPECT_FALSE(tree->folderRow({"User", "P"})->isExpanded());
    EXPECT_TRUE(tree->folderRow({"User", "P", "Q"})->isExpanded());
    // A collapsed folder's toggle shows a right arrow.
    EXPECT_EQ(tree->folderToggle(tree->folderRow({"User", "P"}))->arrowType(), Qt::RightArrow);
    // "Expand all levels" overrides the remembered collapse of P.
    tree->set_expand_setting("Expand all levels");
    tree->update_tree();
    EXPECT_TRUE(tree->folderRow({"User", "P"})->isExpanded());
}

TEST_F(LibraryTreeTest, CellGroupNamesLabelsRolePairAndUnknownButtons)
{
    // A "Label-" name becomes a QLabel showing the rest of the name; only the first prefix goes,
    // so "Label-A-B" shows "A-B".
    CellButtonGroup labels({"Download", "Label-Update Library", "Label-A-B"});
    EXPECT_EQ(labels.control<QLabel>("Label-Update Library")->text(), "Update Library");
    EXPECT_EQ(labels.control<QLabel>("Label-A-B")->text(), "A-B");

    CellButtonGroup roles({"Tar", "Ref", "Mystery"});
    // Each click on Tar or Ref sends the state of both buttons, not only the one clicked.
    QSignalSpy spy(&roles, &CellButtonGroup::signalRoleChanged);
    QTest::mouseClick(roles.control("Tar"), Qt::LeftButton);
    QTest::mouseClick(roles.control("Ref"), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toMap(), QVariantMap({{"Tar", true}, {"Ref", false}}));
    EXPECT_EQ(spy[1][0].toMap(), QVariantMap({{"Tar", true}, {"Ref", true}}));
    QWidget *mystery = roles.control("Mystery");
    // An unknown name still gets a control, 40 wide, with its name as the tooltip.
    EXPECT_EQ(mystery->width(), 40);
    EXPECT_EQ(mystery->toolTip(), "Mystery");

    auto *tar = roles.control<WidgetTogglePushButton>("Tar");
    tar->set_info_dict({{"role", "Tar"}});
    // Off and then on leaves the button on, so the click below turns it off, and toggled carries
    // false along with the info dict.
    tar->set_off();
    tar->set_on();
    // qOverload picks the toggled signal that carries the bool and the map.
    QSignalSpy toggled(tar, qOverload<bool, const QVariantMap &>(&WidgetTogglePushButton::toggled));
    QTest::mouseClick(tar, Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_FALSE(toggled[0][0].toBool());
    EXPECT_EQ(toggled[0][1].toMap().value("role").toString(), "Tar");
}

// A tool tab whose search thread runs until the test ends it.
class RunningTool : public ToolWidget
{
public:
    RunningTool(const QString &label, const QString &path) : ToolWidget(label, nullptr, path) {}
    SettingsModule &getSettings() override { return m_settings; }
    void runSearch(bool ai)
    {
        // A thread given no work runs its event loop until it is told to quit, so the tool counts
        // as searching until the destructor ends it.
        auto *thread = new QThread(this);
        thread->start();
        (ai ? aiThread : objThread) = thread;
    }
    ~RunningTool() override
    {
        // Each started thread is quit and waited for before the tool, its parent, deletes it.
        for (QThread *t : {objThread.data(), aiThread.data()}) {
            if (t) {
                t->quit();
                t->wait();
            }
        }
    }
    SettingsModule m_settings;
};

TEST(CorpusToolUsagesTest, RunningSearchesAndAiRequestsAreNamedAndSorted)
{
    QTemporaryDir dir;
    const QString corpus = writeTestFile(dir.filePath("c.db"), "c");
    RunningTool kwic("KWIC", corpus), collocate("Collocate", corpus), word("Word", corpus);
    kwic.runSearch(false);
    collocate.runSearch(true);
    ToolRegistry tools;
    tools.insert("KWIC", &kwic);
    tools.insert("Collocate", &collocate);
    tools.insert("Word", &word); // finished: does not count
    // Only tools with a running thread on this corpus count, sorted by name. An AI thread adds "
    // AI" to the name, and Word started none.
    EXPECT_EQ(corpusToolUsages(corpus, &tools), QStringList({"Collocate AI", "KWIC"}));
    EXPECT_EQ(joinToolUsages(corpusToolUsages(corpus, &tools)), "Collocate AI, and KWIC");
    // The comma before "and" appears for two names as well as three.
    EXPECT_EQ(joinToolUsages({"A", "B", "C"}), "A, B, and C");
    EXPECT_TRUE(corpusToolUsages(dir.filePath("other.db"), &tools).isEmpty());
}

TEST_F(LibraryTreeTest, DeletionRefusesRolesAndRunningIndexingThenRemovesAfterYes)
{
    buildLibraryTestCorpus(user("proj/x.db"), false);
    // A media folder beside x.db holding one 3-byte file, reported below as "1 file (3.0 B)".
    writeTestFile(user("proj/x_iav/images/p.png"), "png");
    writeTestFile(user("t.db"), "t");
    tree->update_tree();
    click("user/t.db", "Tar");
    click("user/t.db", "Ref");
    // t.db holds both roles, so the deletion is refused with one warning.
    tree->delete_resource(tree->entryOf(tree->rowForTreePath("user/t.db")));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].toStdString(),
              "The corpus \"t.db\" cannot be deleted because it is currently in use as the target "
              "and reference corpus.\n\nPlease clear it from the active corpus selection first.");

    // A running index job blocks every deletion: hold the corpus locked so the
    // indexer waits on it.
    auto lock = SqliteDb::open(user("proj/x.db"));
    // The exclusive transaction makes the indexer wait, so it is still running when the deletion
    // is tried.
    ASSERT_TRUE(lock && lock->exec("BEGIN EXCLUSIVE"));
    WidgetIndexer *indexer = tree->indexControl(tree->rowForTreePath("user/proj/x.db"));
    ASSERT_NE(indexer, nullptr);
    indexer->start_indexing();
    ASSERT_TRUE(indexer->isRunning());
    const LibraryEntry x = tree->entryOf(tree->rowForTreePath("user/proj/x.db"));
    tree->delete_resource(x);
    EXPECT_TRUE(warnings.last().startsWith(
        "The corpus cannot be deleted while another download or indexing task is running."));
    {
        // The stopped run still ends with the tree's ready message.
        UserAnswers ready;
        QSignalSpy finished(indexer, &WidgetIndexer::signalFinished);
        // The run is stopped, and the lock is then released and closed so the indexer can reach
        // its end. qWaitFor spins the event loop for up to 15000 ms.
        indexer->stop_indexing(false);
        lock->exec("ROLLBACK");
        lock->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 15000));
        EXPECT_EQ(ready.seen, QStringList({"Corpus Ready: The corpus \"x.db\" is ready for use."}));
    }

    {
        // Answering "No" leaves the corpus on disk.
        UserAnswers answers({"No"});
        tree->delete_resource(x);
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(
            answers.seen[0].toStdString(),
            ("Confirm Deletion: Are you sure you want to delete the corpus: x.db?\n\nThis will "
             "remove both the corpus data and its library entry.\n\nThe media folder beside it "
             "goes too, with all it holds (1 file (3.0 B)): " +
             user("proj/x_iav"))
                .toStdString());
        EXPECT_TRUE(QFileInfo::exists(x.local_path));
    }
    UserAnswers answers({"Yes"});
    tree->delete_resource(x);
    // proj held only the corpus and its media folder, and after the deletion the folder itself is
    // gone too.
    EXPECT_FALSE(QFileInfo::exists(user("proj")));
    EXPECT_EQ(tree->rowForTreePath("user/proj/x.db"), nullptr);
    // Neither the confirmation nor the deletion adds a warning.
    EXPECT_EQ(warnings.size(), 2);
}

TEST_F(LibraryTreeTest, DeletingADownloadedCataloguedCorpusKeepsItsRow)
{
    writeTestFile(tree->path_to_default_library + "/r.db", "r");
    writeTestFile(tree->path_to_default_library + "/available_corpora.json",
                  R"({"schema_version": 2, "library": "corpora", "resource_version": "v2",
                      "entries": [{"path": "r.db"}]})");
    tree->update_tree();
    UserAnswers answers({"Yes"});
    tree->delete_resource(tree->entryOf(tree->rowForTreePath("default/r.db")));
    EXPECT_EQ(answers.count("Confirm Local Removal: "), 1);
    // A catalogued corpus keeps its row after the local copy is deleted, now marked not local,
    // with its action cell disabled. The default library folder itself remains.
    QTreeWidgetItem *row = tree->rowForTreePath("default/r.db");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(tree->entryOf(row).in_local);
    EXPECT_FALSE(tree->actionCell(row)->isEnabled());
    EXPECT_TRUE(QFileInfo(tree->path_to_default_library).isDir());
}

} // namespace
} // namespace lexmera
