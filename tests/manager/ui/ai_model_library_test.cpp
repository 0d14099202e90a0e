// The AI model tree's choices: one language model and one whisper model, the
// old one released before the new one is chosen, a second click releasing,
// double-clicks, and the choices taken from the settings at every rebuild,
// also when they name the file in another letter case or through a link.
#include "manager/ui/tree_widget_ai_model_library.h"

#include "base/global.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_toggle_push_button.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using Call = std::pair<bool, QString>; // is on, file name

// Fixture with two .gguf files and two ggml-*.bin files in the AI default folder and both model
// settings cleared, so each test starts with nothing chosen. It records every select and whisper
// signal in the order emitted.
class AIModelTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both paths are cleared before the tree is built, because the tree takes its choices from
        // these settings at every rebuild.
        Global::AI().set("llamafile_model_path", QString());
        Global::AI().set("whisper_model_path", QString());
        const PreBuiltAIModelPreferences prefs(dir.path());
        for (const QString &name :
             QStringList{"a.gguf", "b.gguf", "ggml-tiny.bin", "ggml-base.bin"})
            touch(prefs.defaultFolder() + "/" + name);
        tree = std::make_unique<TreeWidgetAIModelLibrary>(nullptr, dir.path());
        // Connected after the tree's own handlers, as the main window is.
        QObject::connect(tree.get(), &TreeWidgetLibrary::signalSelectChanged,
                         [this](bool on, const LibraryEntry &e) {
                             models.push_back({on, e.fileName()});
                         });
        QObject::connect(tree.get(), &TreeWidgetLibrary::signalWhisperChanged,
                         [this](bool on, const LibraryEntry &e) {
                             whispers.push_back({on, e.fileName()});
                         });
        // The first rebuild runs after the spies are connected, so any signal it sent would be
        // recorded. A rebuild is expected to send none.
        tree->update_tree();
    }

    // Creates PATH with a few bytes, making its folders first, so the tree sees the model as
    // present on disk.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("model");
    }

    // Only rows with an action cell are model rows. When no row matches NAME, this records a test
    // failure and returns null.
    QTreeWidgetItem *row(const QString &name) const
    {
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it) {
            if (tree->actionCell(*it) && tree->entryOf(*it).fileName() == name)
                return *it;
        }
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }
    WidgetTogglePushButton *select(const QString &name) const
    {
        // The choice button is the control named Select in the row's action cell.
        return tree->actionCell(row(name))->control<WidgetTogglePushButton>("Select");
    }
    // A real mouse click, so the button's own toggle handling runs rather than a direct slot call.
    void click(const QString &name) { QTest::mouseClick(select(name), Qt::LeftButton); }

    QTemporaryDir dir;
    std::unique_ptr<TreeWidgetAIModelLibrary> tree;
    std::vector<Call> models;
    std::vector<Call> whispers;
};

} // namespace

TEST_F(AIModelTreeTest, ChoosingAnotherModelReleasesTheOldOneFirst)
{
    click("a.gguf");
    click("b.gguf");
    // The release of a is emitted before the choice of b, so a listener never sees two language
    // models on at once.
    EXPECT_EQ(models, (std::vector<Call>{{true, "a.gguf"}, {false, "a.gguf"}, {true, "b.gguf"}}));
    EXPECT_FALSE(select("a.gguf")->is_on());
    EXPECT_TRUE(select("b.gguf")->is_on());
    EXPECT_EQ(tree->current_selected_entry->fileName(), "b.gguf");

    models.clear();
    click("b.gguf"); // clicking the chosen model again releases it
    EXPECT_EQ(models, (std::vector<Call>{{false, "b.gguf"}}));
    // After that release nothing is chosen, and choosing language models never touched the whisper
    // spy.
    EXPECT_FALSE(tree->current_selected_entry.has_value());
    EXPECT_TRUE(whispers.empty());
}

TEST_F(AIModelTreeTest, WhisperModelsAreChosenApartWithTheSameButton)
{
    click("a.gguf");
    click("ggml-tiny.bin");
    click("ggml-base.bin");
    EXPECT_EQ(whispers,
              (std::vector<Call>{
                  {true, "ggml-tiny.bin"}, {false, "ggml-tiny.bin"}, {true, "ggml-base.bin"}}));
    EXPECT_EQ(models, (std::vector<Call>{{true, "a.gguf"}})) << "the language model stays";
    // The same Select button shows a green on-colour for whisper models and a red one for language
    // models.
    EXPECT_EQ(select("ggml-base.bin")->onColor(), "#008000");
    EXPECT_EQ(select("ggml-base.bin")->toolTip(), "Use this model for Whisper transcription.");
    EXPECT_EQ(select("a.gguf")->onColor(), "#FF0000");

    // A double-click on the name flips the choice the same way.
    whispers.clear();
    // A double-click on an unchosen whisper row first releases the chosen one, then chooses the
    // clicked one.
    tree->itemDoubleClicked(row("ggml-tiny.bin"), 0);
    EXPECT_EQ(whispers, (std::vector<Call>{{false, "ggml-base.bin"}, {true, "ggml-tiny.bin"}}));
}

TEST_F(AIModelTreeTest, ARebuildTakesTheChoicesFromTheSettingsWhateverTheCaseOrLink)
{
    const PreBuiltAIModelPreferences prefs(dir.path());
    // The whisper path is a link outside the model folder, and the language model path is the
    // b.gguf path in upper case. Both must still find their rows after the rebuild.
    ASSERT_TRUE(
        QFile::link(prefs.defaultFolder() + "/ggml-tiny.bin", dir.filePath("tiny-link.bin")));
    Global::AI().set("llamafile_model_path", prefs.defaultFolder().toUpper() + "/B.GGUF");
    Global::AI().set("whisper_model_path", dir.filePath("tiny-link.bin"));
    tree->update_tree();

    EXPECT_TRUE(select("b.gguf")->is_on());
    EXPECT_FALSE(select("a.gguf")->is_on());
    EXPECT_TRUE(select("ggml-tiny.bin")->is_on());
    EXPECT_EQ(tree->current_selected_entry->fileName(), "b.gguf");
    EXPECT_EQ(tree->current_whisper_entry->fileName(), "ggml-tiny.bin");
    EXPECT_TRUE(models.empty() && whispers.empty()) << "a rebuild emits nothing";

    // Clearing the setting and rebuilding releases the choice without any signal.
    Global::AI().set("llamafile_model_path", QString());
    tree->update_tree();
    EXPECT_FALSE(select("b.gguf")->is_on());
    EXPECT_FALSE(tree->current_selected_entry.has_value());
}

TEST_F(AIModelTreeTest, CataloguedModelsShowTheirDownloadControlAndOthersTheirFileName)
{
    const PreBuiltAIModelPreferences prefs(dir.path());
    // A catalogue entry with no file on disk gives a disabled row that carries a download control
    // aimed at the default folder.
    QFile catalogue(prefs.manifestPath());
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    catalogue.write(R"({"schema_version": 2, "library": "ai_models", "entries": [
        {"path": "remote.gguf", "size": 10, "metadata": {"DisplayName": "Remote Model"}}]})");
    catalogue.close();
    tree->update_tree();

    QTreeWidgetItem *remote = row("remote.gguf");
    ASSERT_NE(remote, nullptr);
    EXPECT_FALSE(remote->flags() & Qt::ItemIsEnabled) << "not downloaded";
    WidgetDownload *download = tree->downloadControl(remote);
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->isEnabled());
    EXPECT_EQ(download->localPath(), prefs.defaultFolder() + "/remote.gguf");
    // A local file that is not in the catalogue shows its own file name and has no download
    // control.
    EXPECT_EQ(row("a.gguf")->text(0), "a.gguf");
    EXPECT_EQ(tree->downloadControl(row("a.gguf")), nullptr);
    EXPECT_TRUE(tree->isColumnHidden(1) && tree->isColumnHidden(5)); // URL and Model
}

} // namespace lexmera
