// to_include/default_settings.ini is written by the program's own settings
// file code from the built-in defaults; this test reads it back and compares
// every entry with the defaults, so the file cannot drift from the code.
// To write it again after a default changed:
//   LEXMERA_WRITE_DEFAULT_SETTINGS=1 ./test_app_default_settings_test
#include "base/global.h"
#include "base/settings_manager.h"
#include "tools/chatai/engine/chatai_settings.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/file/engine/file_settings.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <deque>

namespace lexmera {
namespace {

// LEXMERA_SOURCE_DIR is joined to the literal at compile time, so the test reads, and may rewrite,
// the file in the source tree rather than in the build directory.
const QString kDefaultFile = QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/default_settings.ini");

// The modules sit in a deque because each entry of tools keeps a pointer to its module, and a
// deque's push_back leaves elements already stored where they are.
struct DefaultModules
{
    std::deque<SettingsModule> modules;
    ToolSettingsList tools;
};

DefaultModules makeDefaultModules()
{
    DefaultModules d;
    // The order of these pairs is the order of the tools list, and each label is the key of that
    // tool's section under "tools" in the file.
    const std::pair<const char *, SettingsModule (*)()> defaults[] = {
        {"KWIC", kwic_settings::makeDefaults},
        {"Plot", plot_settings::makeDefaults},
        {"File View", file_settings::makeDefaults},
        {"Cluster", cluster_settings::makeDefaults},
        {"N-Gram", ngram_settings::makeDefaults},
        {"Collocate", collocate_settings::makeDefaults},
        {"Word", wordlist_settings::makeDefaults},
        {"Keyword", keyword_settings::makeDefaults},
        {"Wordcloud", wordcloud_settings::makeDefaults},
        {"ChatAI", chatai_settings::makeDefaults},
    };
    for (const auto &entry : defaults) {
        d.modules.push_back(entry.second());
        d.tools.append({QString::fromLatin1(entry.first), &d.modules.back()});
    }
    return d;
}

// The JSON object goes back to text and through the program's own decoder. On failure it records a
// test failure and returns an empty map, which then fails the key check in expectSameMapping as
// well.
QVariantMap decoded(const QJsonValue &object)
{
    Result<QVariantMap> map =
        decodeSettingsMapping(QJsonDocument(object.toObject()).toJson(QJsonDocument::Compact));
    EXPECT_TRUE(map.ok()) << map.error().text().toStdString();
    return map.ok() ? *map : QVariantMap();
}

// The key lists are joined into one string, so a single failure shows both lists. Each value's
// type is then checked on its own, apart from equality, so a setting read back as another type is
// reported.
void expectSameMapping(const QVariantMap &actual, const QVariantMap &expected, const QString &what)
{
    EXPECT_EQ(QStringList(actual.keys()).join(' ').toStdString(),
              QStringList(expected.keys()).join(' ').toStdString())
        << what.toStdString()
        << ": a setting was added or removed; write the file again (see the top of this file)";
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant value = actual.value(it.key());
        EXPECT_EQ(value.userType(), it.value().userType()) << (what + " " + it.key()).toStdString();
        EXPECT_TRUE(value == it.value()) << (what + " " + it.key()).toStdString();
    }
}

TEST(DefaultSettingsFile, ReadsBackToTheBuiltInDefaults)
{
    // Resetting first keeps values left by other tests out of both the written file and the
    // expected mappings.
    Global::resetToDefaults();
    DefaultModules defaults = makeDefaultModules();
    // Only the exact value "1" rewrites the file, and it is written before the read below, so a
    // rewrite is checked at once.
    if (qEnvironmentVariable("LEXMERA_WRITE_DEFAULT_SETTINGS") == QLatin1String("1")) {
        ASSERT_TRUE(init_save_settings(defaults.tools, kDefaultFile).ok());
    }

    QFile file(kDefaultFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kDefaultFile.toStdString();
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(top.value("__format__").toString(), "lexmera_settings_v2");
    expectSameMapping(decoded(top.value("global")), get_settings_dict(Global::makeDefaults()),
                      "global");
    const QJsonObject tools = top.value("tools").toObject();
    // The loop below visits only the expected labels, so this count is what catches an extra tool
    // section in the file.
    EXPECT_EQ(tools.keys().size(), defaults.tools.size());
    for (const ToolSettingsRef &tool : defaults.tools)
        expectSameMapping(decoded(tools.value(tool.label)), get_settings_dict(*tool.module),
                          tool.label);

    // And it loads: changed values go back to the defaults.
    Global::Files().set("batchSize", 3);
    defaults.modules.front().resetToDefaults();
    // Loading must bring batchSize, set to 3 above, back to its default value.
    ASSERT_TRUE(init_load_settings(defaults.tools, kDefaultFile).ok());
    EXPECT_EQ(Global::Files().get("batchSize"), Global::Files().defaultValue("batchSize"));
    // Global is left at its defaults for the tests that follow.
    Global::resetToDefaults();
}

} // namespace
} // namespace lexmera
