// The settings file: every value type read back with its type, the current
// and the older form, unknown and missing entries, the program's identity
// left alone, API keys moved out of a file into the store and never written.
#include "base/settings_manager.h"

#include "../test_files.h"
#include "base/api_key_store.h"
#include "base/global.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace lexmera;

namespace {

// A tool module with a field of every kind the file must keep.
SettingsModule makeToolModule()
{
    SettingsModule m(QStringLiteral("tool"));
    QVariantMap nested{{"count", 3}, {"names", QStringList{"a", "b"}}, {"none", QVariant()}};
    m.addClass("Preferences")
        .declare("text", FieldType::Text, QString("café ✓"))
        .declare("whole", FieldType::Integer, 42)
        .declare("big", FieldType::Any, qlonglong(9007199254740993LL)) // 2^53 + 1
        .declare("flag", FieldType::Boolean, true)
        .declare("real", FieldType::Real, 0.1)
        .declare("nothing", FieldType::Any, QVariant())
        .declare("list", FieldType::TextList, QStringList{"z", "a", "z"})
        .declare("empty_list", FieldType::TextList, QStringList())
        .declare("set", FieldType::TextSet, QVariant::fromValue(QSet<QString>{"x", "y"}))
        .declare("int_map", FieldType::IntMap, QVariantMap{{"gpt", 128000}, {"", -1}})
        .declare("map", FieldType::Map, nested)
        .declare("mixed", FieldType::Any, QVariantList{1, QString("two"), 3.5, false});
    m.addClass("Controllers").declare("comboBoxSearchTerm", FieldType::Text, QString(""));
    return m;
}

// Sets every field of MODULE to a value other than its default.
void changeEveryField(SettingsModule &m)
{
    m.set("Preferences", "text", QString("انقر هنا 𝄞"));
    m.set("Preferences", "whole", -7);
    m.set("Preferences", "big", qlonglong(std::numeric_limits<qint64>::min()));
    m.set("Preferences", "flag", false);
    m.set("Preferences", "real", 1e-300);
    m.set("Preferences", "nothing", QString("now text"));
    m.set("Preferences", "list", QStringList{"only"});
    m.set("Preferences", "empty_list", QStringList{"one"});
    m.set("Preferences", "set", QVariant::fromValue(QSet<QString>()));
    m.set("Preferences", "int_map", QVariantMap{{"k", 1}});
    m.set("Preferences", "map", QVariantMap{{"deep", QVariantMap{{"set", QVariantList{}}}}});
    m.set("Preferences", "mixed", QVariantList{});
    m.set("Controllers", "comboBoxSearchTerm", QString("dog"));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QJsonObject readTop(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        memoryStore = std::make_shared<InMemoryCredentialStore>();
        setCredentialStore(memoryStore);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { Global::resetToDefaults(); }

    QString path(const QString &name = "settings.ini") const { return dir.filePath(name); }

    // An older-form file: one encoded mapping per line.
    QString writeOlderForm(const QList<QVariantMap> &mappings)
    {
        QByteArray bytes;
        for (const QVariantMap &m : mappings) {
            Result<QByteArray> line = encodeSettingsMapping(m);
            EXPECT_TRUE(line.ok());
            bytes += *line + '\n';
        }
        return writeTestFile(path("older.ini"), bytes);
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryCredentialStore> memoryStore;
};

} // namespace

TEST_F(SettingsFileTest, EveryValueTypeReadsBackWithItsType)
{
    SettingsModule tool = makeToolModule();
    changeEveryField(tool);
    Global::Fonts().set("comboBoxFontSize", QString("14")); // text in an Integer field
    Global::Filters().set("stopListWords", QStringList{"the", "a"});
    const SettingsModule written = tool;
    ASSERT_TRUE(init_save_settings({{"Tool", &tool}}, path()).ok());

    tool.resetToDefaults();
    Global::resetToDefaults();
    ASSERT_TRUE(init_load_settings({{"Tool", &tool}}, path()).ok());

    for (const SettingsClass &cls : written.classes()) {
        for (const QString &field : cls.fieldNames()) {
            const QVariant expected = cls.get(field);
            const QVariant actual = tool.get(cls.name(), field);
            SCOPED_TRACE((cls.name() + "." + field).toStdString());
            EXPECT_EQ(actual.userType(), expected.userType());
            EXPECT_EQ(actual, expected);
        }
    }
    EXPECT_EQ(Global::Fonts().get("comboBoxFontSize"), QVariant(QString("14")));
    EXPECT_EQ(Global::Filters().toStringSet("stopListWords"), (QSet<QString>{"the", "a"}));
    EXPECT_EQ(Global::Filters().get("stopListWords").userType(), qMetaTypeId<QSet<QString>>());
    EXPECT_FALSE(Global::General().get("activeCorpusFileID").isNull());

    // Not an INI file: JSON in the current form with its format key.
    const QJsonObject top = readTop(path());
    EXPECT_EQ(top.value("__format__").toString(), "lexmera_settings_v2");
    EXPECT_TRUE(top.value("tools").toObject().contains("Tool"));
    EXPECT_TRUE(top.value("global").toObject().contains("Fonts.comboBoxFontSize"));
}

TEST_F(SettingsFileTest, NoValueSurvivesAndNonFiniteNumbersToo)
{
    SettingsModule tool = makeToolModule();
    tool.set("Preferences", "real", std::numeric_limits<double>::infinity());
    tool.set("Preferences", "mixed",
             QVariantList{QVariant(), -std::numeric_limits<double>::infinity()});
    ASSERT_TRUE(init_save_settings({{"Tool", &tool}}, path()).ok());
    SettingsModule read = makeToolModule();
    ASSERT_TRUE(init_load_settings({{"Tool", &read}}, path()).ok());
    EXPECT_EQ(read.get("Preferences", "real").toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(read.get("Preferences", "nothing").isValid());
    const QVariantList mixed = read.get("Preferences", "mixed").toList();
    ASSERT_EQ(mixed.size(), 2);
    EXPECT_FALSE(mixed[0].isValid());
    EXPECT_EQ(mixed[1].toDouble(), -std::numeric_limits<double>::infinity());
}

TEST_F(SettingsFileTest, UnknownEntriesAreIgnoredAndMissingOnesKeepTheirValues)
{
    SettingsModule kwic = makeToolModule();
    SettingsModule chat = makeToolModule();
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}, {"ChatAI", &chat}}, path()).ok());
    QJsonObject top = readTop(path());
    QJsonObject global = top.value("global").toObject();
    global.remove("Files.batchSize");
    global.insert("Files.fieldOfALaterVersion", QJsonObject{{"int", 1}});
    global.insert("NoSuchClass.field", QJsonObject{{"str", "x"}});
    global.insert("Version.APP_VERSION", QJsonObject{{"str", "1.0"}});
    global.insert("About.APP_NAME", QJsonObject{{"str", "Other"}});
    global.insert("Statistics.spinBoxFloatPrecision", QJsonObject{{"int", 5}});
    top.insert("global", global);
    QJsonObject toolsObject = top.value("tools").toObject();
    toolsObject.remove("ChatAI");
    toolsObject.insert("Retired Tool",
                       QJsonObject{{"Preferences.text", QJsonObject{{"str", "x"}}}});
    top.insert("tools", toolsObject);
    writeTestFile(path(), QJsonDocument(top).toJson());

    Global::Files().set("batchSize", 77);
    chat.set("Preferences", "whole", 1234);
    const QString version = Global::Version().toString("APP_VERSION");
    const QString name = Global::About().toString("APP_NAME");

    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}, {"ChatAI", &chat}}, path()).ok());
    EXPECT_EQ(Global::Files().toInt("batchSize"), 77);
    EXPECT_FALSE(Global::Files().has("fieldOfALaterVersion"));
    EXPECT_EQ(Global::Statistics().toInt("spinBoxFloatPrecision"), 5);
    EXPECT_EQ(Global::Version().toString("APP_VERSION"), version);
    EXPECT_EQ(Global::About().toString("APP_NAME"), name);
    EXPECT_EQ(chat.get("Preferences", "whole").toInt(), 1234);
}

TEST_F(SettingsFileTest, RunTimeFieldsAreWrittenWhileTheyExist)
{
    Global::AI().addField("model_list_mode", QString("All"), FieldType::Text);
    ASSERT_TRUE(init_save_settings({}, path()).ok());
    EXPECT_EQ(readTop(path()).value("global").toObject().value("AI.model_list_mode"),
              QJsonObject({{"str", "All"}}));
}

TEST_F(SettingsFileTest, OlderFormAppliesWhatItHoldsThenFailsWhenToolsAreMissing)
{
    SettingsModule a = makeToolModule(), b = makeToolModule(), c = makeToolModule();
    QVariantMap global = get_settings_dict(Global::module());
    global["Files.batchSize"] = 321;
    QVariantMap first = get_settings_dict(a);
    first["Preferences.whole"] = 1;
    QVariantMap second = get_settings_dict(b);
    second["Preferences.whole"] = 2;
    const QString file = writeOlderForm({global, first, second});

    const Status read = init_load_settings({{"KWIC", &a}, {"Plot", &b}, {"File View", &c}}, file);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().text().indexOf("File View"), -1);
    EXPECT_EQ(Global::Files().toInt("batchSize"), 321);
    EXPECT_EQ(a.get("Preferences", "whole").toInt(), 1);
    EXPECT_EQ(b.get("Preferences", "whole").toInt(), 2);
    EXPECT_EQ(c.get("Preferences", "whole").toInt(), 42);

    // With every tool present the same form reads successfully.
    QVariantMap third = get_settings_dict(c);
    third["Preferences.whole"] = 3;
    writeOlderForm({global, first, second, third});
    ASSERT_TRUE(init_load_settings({{"KWIC", &a}, {"Plot", &b}, {"File View", &c}}, file).ok());
    EXPECT_EQ(c.get("Preferences", "whole").toInt(), 3);

    // load_settings reads the next mapping of a stream.
    QFile stream(file);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    SettingsModule globalCopy = Global::makeDefaults();
    ASSERT_TRUE(load_settings(globalCopy, stream).ok());
    ASSERT_TRUE(load_settings(a, stream).ok());
    ASSERT_TRUE(load_settings(b, stream).ok());
    ASSERT_TRUE(load_settings(c, stream).ok());
    EXPECT_FALSE(load_settings(c, stream).ok());
}

TEST_F(SettingsFileTest, FilesThatAreNotSettingsFail)
{
    SettingsModule tool = makeToolModule();
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"ini", "[General]\nkey=value\n"},
        {"empty", ""},
        {"untyped", "{\"Files.batchSize\": 5}\n"},
        {"array", "[1, 2]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeTestFile(path(c.name), c.content);
        EXPECT_FALSE(init_load_settings({{"KWIC", &tool}}, file).ok());
    }
    EXPECT_FALSE(init_load_settings({{"KWIC", &tool}}, path("missing.ini")).ok());
}

TEST_F(SettingsFileTest, AToolWithoutSettingsWritesNothing)
{
    SettingsModule tool = makeToolModule();
    writeTestFile(path(), "previous");
    const Status saved = init_save_settings({{"KWIC", &tool}, {"Plot", nullptr}}, path());
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().text().startsWith(
        "Failed to collect settings for one or more tools:\nPlot: "));
    EXPECT_EQ(readAll(path()), "previous");

    const Status noFolder = init_save_settings({{"KWIC", &tool}}, path("missing/x.ini"));
    EXPECT_FALSE(noFolder.ok());
    EXPECT_FALSE(noFolder.error().text().isEmpty());
}

TEST_F(SettingsFileTest, KeysInAFileMoveToTheStoreAndLeaveTheFile)
{
    SettingsModule kwic = makeToolModule();
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}}, path()).ok());
    QJsonObject top = readTop(path());
    QJsonObject global = top.value("global").toObject();
    global.insert("AI.claude_api_key", QJsonObject{{"str", "  sk-claude-123  "}});
    global.insert("AI.openai_api_key", QJsonObject{{"str", ""}});
    global.insert("Files.fieldOfALaterVersion", QJsonObject{{"int", 9}});
    top.insert("global", global);
    writeTestFile(path(), QJsonDocument(top).toJson());

    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}}, path()).ok());
    EXPECT_EQ(memoryStore->entries().value("Claude"), "sk-claude-123");
    EXPECT_FALSE(memoryStore->entries().contains("OpenAI"));
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "sk-claude-123");
    const QByteArray after = readAll(path());
    EXPECT_EQ(after.indexOf("sk-claude"), -1);
    EXPECT_EQ(after.indexOf("api_key"), -1);
    // Only the key entries went: a later version's field stays in the file.
    EXPECT_NE(after.indexOf("Files.fieldOfALaterVersion"), -1);

    // The older form: the first mapping loses its key, the rest is unchanged.
    QVariantMap globalDict = get_settings_dict(Global::module());
    globalDict["AI.gemini_api_key"] = QString("gm-456");
    const QString older = writeOlderForm({globalDict, get_settings_dict(kwic)});
    const QByteArray toolLine = readAll(older).split('\n').at(1);
    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}}, older).ok());
    EXPECT_EQ(memoryStore->entries().value("Google Gemini"), "gm-456");
    EXPECT_EQ(readAll(older).indexOf("gm-456"), -1);
    EXPECT_EQ(readAll(older).split('\n').at(1), toolLine);
    EXPECT_TRUE(init_load_settings({{"KWIC", &kwic}}, older).ok());
}

TEST_F(SettingsFileTest, AnUnreachableStoreKeepsTheKeyForTheRunAndWarnsWithoutIt)
{
    memoryStore->setAvailable(false);
    QVariantMap globalDict = get_settings_dict(Global::module());
    globalDict["AI.openai_api_key"] = QString("sk-open-789");
    const QString older = writeOlderForm({globalDict});
    QStringList warnings;
    ASSERT_TRUE(init_load_settings({}, older, [&](const QString &w) { warnings << w; }).ok());
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-open-789");
    ASSERT_FALSE(warnings.isEmpty());
    for (const QString &w : warnings)
        EXPECT_EQ(w.indexOf("sk-open"), -1) << w.toStdString();
    EXPECT_EQ(readAll(older).indexOf("sk-open"), -1);
}

TEST_F(SettingsFileTest, AnExportNeverHoldsAKey)
{
    Global::AI().set("openai_api_key", QString("sk-a"));
    Global::AI().set("gemini_api_key", QString("gm-b"));
    Global::AI().set("claude_api_key", QString("cl-c"));
    ASSERT_TRUE(init_save_settings({}, path()).ok());
    const QByteArray bytes = readAll(path());
    for (const char *secret : {"sk-a", "gm-b", "cl-c", "api_key"})
        EXPECT_EQ(bytes.indexOf(secret), -1) << secret;
    EXPECT_FALSE(get_settings_dict(Global::module()).contains("AI.claude_api_key"));
}
