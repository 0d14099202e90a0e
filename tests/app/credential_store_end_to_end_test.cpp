// The API keys' credential store as a user meets it in the real main window,
// on a system without one (no Secret Service, as in a container): a start
// with the previous run's settings asks the store for nothing and says
// nothing of it; the Global Settings dialog, whose AI page shows the keys,
// reads them and, as a store that is not running holds no key, says nothing
// either; a key typed there is kept for the run, and its service alone is
// named once in the status line, in words.
#include "app/main_window.h"

#include "base/api_key_store.h"
#include "base/global.h"
#include "base/settings_manager.h"
#include "prefs/ai_settings.h"
#include "prefs/dialog_global_settings.h"
#include "tab_window_kit.h"
#include "test_base_names.h"
#include "tools/chatai/engine/chatai_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// A store that refuses every call, as the system one does without a Secret
// Service, and counts them.
class RefusingCountingStore : public InMemoryCredentialStore
{
public:
    RefusingCountingStore() { setAvailable(false); }
    Result<QString> read(const QString &entry) override
    {
        ++reads;
        return InMemoryCredentialStore::read(entry);
    }
    Status write(const QString &entry, const QString &secret) override
    {
        ++writes;
        return InMemoryCredentialStore::write(entry, secret);
    }
    Status remove(const QString &entry) override
    {
        ++writes;
        return InMemoryCredentialStore::remove(entry);
    }
    int reads = 0;
    int writes = 0;
};

QStringList keyWarnings(const MainWindow &window)
{
    QStringList found;
    for (const QString &entry : window.status_log_entries) {
        if (entry.contains("API key") || entry.contains("credential"))
            found << entry.mid(entry.indexOf("] ") + 2);
    }
    return found;
}

TEST(CredentialStoreEndToEnd, OnlyAKeyToBeReadOrSavedTouchesTheStoreOncePerService)
{
    const TabSettingsReset settings(chatai_settings::module());
    QTemporaryDir dir;
    auto store = std::make_shared<RefusingCountingStore>();
    setCredentialStore(store);
    // The previous run's settings, restored at start.
    const Result<QString> custom = baseNamesIn(dir.filePath("resources"), dir.filePath("data"))
                                       .get_application_support_path("custom_settings.ini");
    ASSERT_TRUE(custom.ok());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(*custom).path()));
    ASSERT_TRUE(init_save_settings({}, *custom).ok());

    std::unique_ptr<MainWindow> window(openMainWindow(dir, QString()));
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents(); // the first turn restores the settings
    ASSERT_NE(window->lastInfoBox(), nullptr);
    EXPECT_EQ(window->lastInfoBox()->text(), "The previous settings have been restored.");
    window->lastInfoBox()->close();
    EXPECT_EQ(store->reads + store->writes, 0) << "no key is needed at start";
    EXPECT_TRUE(keyWarnings(*window).isEmpty()) << keyWarnings(*window).join('\n').toStdString();

    // Settings > Global: the AI page shows the keys, so they are read.
    window->createDialogGlobalSettings();
    auto *page = qobject_cast<AISettings *>(window->globalSettings->page("AI"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(store->reads, 3);
    EXPECT_TRUE(keyWarnings(*window).isEmpty()) << keyWarnings(*window).join('\n').toStdString();

    QTest::keyClicks(page->lineEditOpenAIKey, "sk-typed");
    EXPECT_GT(store->writes, 0);
    const QStringList expected{"WARNING: OpenAI: API keys cannot be saved on this system: no "
                               "credential store is running; they are kept until the program "
                               "closes."};
    EXPECT_EQ(keyWarnings(*window), expected) << "the service is named once";
    EXPECT_EQ(window->statusWidget->text(), expected.last());
    EXPECT_EQ(resolve_api_key("OpenAI"), "sk-typed");
    for (const QString &entry : window->status_log_entries)
        EXPECT_FALSE(entry.contains("sk-typed"));

    window->globalSettings->close();
    window->clean_close = true;
    window.reset();
    setCredentialStore(std::make_shared<InMemoryCredentialStore>());
}

} // namespace
} // namespace lexmera
