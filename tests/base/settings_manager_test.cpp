// The settings file: every value type read back with its type, the current
// and the older form, unknown and missing entries, the program's identity
// left alone, API keys moved out of a file into the store and never written.
#include "base/settings_manager.h"

#include "../test_files.h"
#include "base/api_key_store.h"
#include "base/global.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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
    // The nested map mixes an integer, a string list and a null, so each entry inside a map must
    // keep its own type.
    QVariantMap nested{{"count", 3}, {"names", QStringList{"a", "b"}}, {"none", QVariant()}};
    // The module name "tool" gets no range limits here, since the first test reads every changed
    // value back exactly, including -7 and 1e-300. Several defaults test the encoding itself:
    // "big" is 2^53 + 1, which a double cannot hold exactly, so getting it back unchanged shows
    // integers are not stored as doubles. "list" keeps a duplicate so order and repeats must
    // survive. "int_map" has an empty key and a negative value. "mixed" puts four types in one
    // list.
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
    // A second class with an empty-text default, so the file must keep more than one class per
    // module apart.
    m.addClass("Controllers").declare("comboBoxSearchTerm", FieldType::Text, QString(""));
    return m;
}

// Sets every field of MODULE to a value other than its default.
void changeEveryField(SettingsModule &m)
{
    // Right-to-left text and a character outside the Basic Multilingual Plane, which QString
    // stores as a surrogate pair, check that text survives UTF-16 to file and back.
    m.set("Preferences", "text", QString("انقر هنا 𝄞"));
    m.set("Preferences", "whole", -7);
    // The most negative 64-bit value, the extreme case for an Any field that holds a qlonglong.
    m.set("Preferences", "big", qlonglong(std::numeric_limits<qint64>::min()));
    m.set("Preferences", "flag", false);
    // A value near the bottom of the double range, to check the real number is written with full
    // precision.
    m.set("Preferences", "real", 1e-300);
    // The field changes from null to text. The value read back must take its type from the file,
    // not from the default.
    m.set("Preferences", "nothing", QString("now text"));
    m.set("Preferences", "list", QStringList{"only"});
    m.set("Preferences", "empty_list", QStringList{"one"});
    // An empty set must come back as an empty QSet<QString>, not as a null or a list.
    m.set("Preferences", "set", QVariant::fromValue(QSet<QString>()));
    m.set("Preferences", "int_map", QVariantMap{{"k", 1}});
    // An empty list nested two maps deep, to check that empty containers survive nesting.
    m.set("Preferences", "map", QVariantMap{{"deep", QVariantMap{{"set", QVariantList{}}}}});
    m.set("Preferences", "mixed", QVariantList{});
    m.set("Controllers", "comboBoxSearchTerm", QString("dog"));
}

// If the open fails, this records a non-fatal failure naming the path. QFile::readAll then returns
// no bytes, so later expectations fail instead of crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Bytes that are not a JSON object give an empty QJsonObject, so each lookup on it yields an
// undefined value and the expectation using it fails.
QJsonObject readTop(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The global module is shared process state. It is reset before and after each test so
        // changes do not leak from one test into the next.
        Global::resetToDefaults();
        // Each test installs a fresh in-memory credential store, so the key tests can inspect what
        // was stored through memoryStore->entries().
        memoryStore = std::make_shared<InMemoryCredentialStore>();
        setCredentialStore(memoryStore);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { Global::resetToDefaults(); }

    // The default name ends in .ini, but the first test shows the content written is JSON.
    QString path(const QString &name = "settings.ini") const { return dir.filePath(name); }

    // An older-form file: one encoded mapping per line.
    QString writeOlderForm(const QList<QVariantMap> &mappings)
    {
        // The encoded mappings are joined one per line. The first line is read as the global
        // mapping and each later line goes to the next tool, in the order the tools are passed to
        // init_load_settings.
        QByteArray bytes;
        for (const QVariantMap &m : mappings) {
            Result<QByteArray> line = encodeSettingsMapping(m);
            EXPECT_TRUE(line.ok());
            bytes += *line + '\n';
        }
        // Always the same name, so a second call overwrites the first file. The older-form test
        // relies on this when it reuses the path it got earlier.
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
    // A copy taken before saving; it holds every value expected after the reload.
    const SettingsModule written = tool;
    // Each tool is a name and module pointer; the name becomes the tool's key under "tools" in the
    // file.
    ASSERT_TRUE(init_save_settings({{"Tool", &tool}}, path()).ok());

    // Both the tool and the global module go back to their defaults, so any changed value seen
    // after loading can only have come from the file.
    tool.resetToDefaults();
    Global::resetToDefaults();
    ASSERT_TRUE(init_load_settings({{"Tool", &tool}}, path()).ok());

    for (const SettingsClass &cls : written.classes()) {
        for (const QString &field : cls.fieldNames()) {
            const QVariant expected = cls.get(field);
            const QVariant actual = tool.get(cls.name(), field);
            SCOPED_TRACE((cls.name() + "." + field).toStdString());
            // The type id is compared as well, because QVariant equality alone can treat, for
            // example, an int and a qlonglong holding the same number as equal.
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
    // Tool modules sit under "tools" by the name they were passed with; global fields are flat
    // "Class.field" keys under "global".
    EXPECT_TRUE(top.value("tools").toObject().contains("Tool"));
    EXPECT_TRUE(top.value("global").toObject().contains("Fonts.comboBoxFontSize"));
}

TEST_F(SettingsFileTest, NoValueSurvivesAndNonFiniteNumbersToo)
{
    SettingsModule tool = makeToolModule();
    // JSON numbers cannot be infinite, so this checks the file has some other typed form that
    // still reads back as infinity.
    tool.set("Preferences", "real", std::numeric_limits<double>::infinity());
    tool.set("Preferences", "mixed",
             QVariantList{QVariant(), -std::numeric_limits<double>::infinity()});
    ASSERT_TRUE(init_save_settings({{"Tool", &tool}}, path()).ok());
    SettingsModule read = makeToolModule();
    ASSERT_TRUE(init_load_settings({{"Tool", &read}}, path()).ok());
    EXPECT_EQ(read.get("Preferences", "real").toDouble(), std::numeric_limits<double>::infinity());
    // "nothing" keeps its null default here, and the null must stay invalid rather than becoming
    // empty text.
    EXPECT_FALSE(read.get("Preferences", "nothing").isValid());
    const QVariantList mixed = read.get("Preferences", "mixed").toList();
    ASSERT_EQ(mixed.size(), 2);
    // A null and a negative infinity inside a list must keep both their kind and their position.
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
    // A field is removed, and unknown fields, an unknown class and the two identity fields are
    // added. Only spinBoxFloatPrecision names a known field whose new value should apply.
    global.remove("Files.batchSize");
    global.insert("Files.fieldOfALaterVersion", QJsonObject{{"int", 1}});
    global.insert("NoSuchClass.field", QJsonObject{{"str", "x"}});
    global.insert("Version.APP_VERSION", QJsonObject{{"str", "1.0"}});
    global.insert("About.APP_NAME", QJsonObject{{"str", "Other"}});
    global.insert("Statistics.spinBoxFloatPrecision", QJsonObject{{"int", 5}});
    top.insert("global", global);
    QJsonObject toolsObject = top.value("tools").toObject();
    // One saved tool is removed and a tool the program does not know is added; the first must keep
    // its value in memory and the second must be ignored.
    toolsObject.remove("ChatAI");
    toolsObject.insert("Retired Tool",
                       QJsonObject{{"Preferences.text", QJsonObject{{"str", "x"}}}});
    top.insert("tools", toolsObject);
    writeTestFile(path(), QJsonDocument(top).toJson());

    // These values change after the file was written, so the expectations below show that missing
    // entries left them alone.
    Global::Files().set("batchSize", 77);
    chat.set("Preferences", "whole", 1234);
    const QString version = Global::Version().toString("APP_VERSION");
    const QString name = Global::About().toString("APP_NAME");

    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}, {"ChatAI", &chat}}, path()).ok());
    EXPECT_EQ(Global::Files().toInt("batchSize"), 77);
    // An unknown field in the file is not added to its class.
    EXPECT_FALSE(Global::Files().has("fieldOfALaterVersion"));
    EXPECT_EQ(Global::Statistics().toInt("spinBoxFloatPrecision"), 5);
    // The version and name fields in the file do not replace the program's own.
    EXPECT_EQ(Global::Version().toString("APP_VERSION"), version);
    EXPECT_EQ(Global::About().toString("APP_NAME"), name);
    EXPECT_EQ(chat.get("Preferences", "whole").toInt(), 1234);
}

TEST_F(SettingsFileTest, RunTimeFieldsAreWrittenWhileTheyExist)
{
    // A field added at run time is written with its "str" type tag, as any declared field would
    // be.
    Global::AI().addField("model_list_mode", QString("All"), FieldType::Text);
    ASSERT_TRUE(init_save_settings({}, path()).ok());
    EXPECT_EQ(readTop(path()).value("global").toObject().value("AI.model_list_mode"),
              QJsonObject({{"str", "All"}}));
}

TEST_F(SettingsFileTest, OlderFormAppliesWhatItHoldsThenFailsWhenToolsAreMissing)
{
    SettingsModule a = makeToolModule(), b = makeToolModule(), c = makeToolModule();
    // get_settings_dict gives the flat "Class.field" mapping that an older-form line encodes.
    QVariantMap global = get_settings_dict(Global::module());
    global["Files.batchSize"] = 321;
    QVariantMap first = get_settings_dict(a);
    first["Preferences.whole"] = 1;
    QVariantMap second = get_settings_dict(b);
    second["Preferences.whole"] = 2;
    // Three lines: the global mapping, then the mappings for a and b. No line is written for c.
    const QString file = writeOlderForm({global, first, second});

    // The second line goes to KWIC and the third to Plot. "File View" has no line left, so the
    // read fails and the error names that tool.
    const auto read = init_load_settings({{"KWIC", &a}, {"Plot", &b}, {"File View", &c}}, file);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().text().indexOf("File View"), -1);
    // Mappings read before the failure stay applied, and c keeps its default of 42.
    EXPECT_EQ(Global::Files().toInt("batchSize"), 321);
    EXPECT_EQ(a.get("Preferences", "whole").toInt(), 1);
    EXPECT_EQ(b.get("Preferences", "whole").toInt(), 2);
    EXPECT_EQ(c.get("Preferences", "whole").toInt(), 42);

    // With every tool present the same form reads successfully.
    QVariantMap third = get_settings_dict(c);
    third["Preferences.whole"] = 3;
    // The same older.ini is rewritten with four lines, so the reused path now covers every tool.
    writeOlderForm({global, first, second, third});
    ASSERT_TRUE(init_load_settings({{"KWIC", &a}, {"Plot", &b}, {"File View", &c}}, file).ok());
    EXPECT_EQ(c.get("Preferences", "whole").toInt(), 3);

    // load_settings reads the next mapping of a stream.
    QFile stream(file);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The stream's first line is the global mapping, so it is read into a module built from the
    // global defaults.
    SettingsModule globalCopy = Global::makeDefaults();
    ASSERT_TRUE(load_settings(globalCopy, stream).ok());
    ASSERT_TRUE(load_settings(a, stream).ok());
    ASSERT_TRUE(load_settings(b, stream).ok());
    ASSERT_TRUE(load_settings(c, stream).ok());
    // A fifth read, past the last line, fails.
    EXPECT_FALSE(load_settings(c, stream).ok());
}

TEST_F(SettingsFileTest, FilesThatAreNotSettingsFail)
{
    SettingsModule tool = makeToolModule();
    // An INI file, an empty file, a JSON mapping whose value lacks a type tag, and a top-level
    // array: all must fail to load, as must a file that does not exist.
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

// A module with the name and some ranged fields of a real tool's module (the
// ranges are looked up by module name).
SettingsModule makeRangedToolModule(const QString &name)
{
    // The range limits are found by module name, so these test modules take the ranges of the real
    // tool named by the argument.
    SettingsModule m(name);
    m.addClass("Preferences")
        .declare("spinBoxBinSize", FieldType::Integer, 10)
        .declare("doubleSpinBoxRelScalar", FieldType::Real, 1.0);
    m.addClass("Controllers")
        .declare("spinBoxContextSize", FieldType::Integer, 10)
        .declare("doubleSpinBoxZoomSize", FieldType::Real, 1.0)
        .declare("checkBoxWords", FieldType::Boolean, true);
    return m;
}

// Comparing joined strings makes a failed check print both lists in full.
std::string joined(const QStringList &lines)
{
    return lines.join('\n').toStdString();
}

// Builds the per-value form: an object whose only key is the type tag and whose value is the data.
QJsonObject typed(const char *tag, const QJsonValue &value)
{
    return QJsonObject{{tag, value}};
}

TEST_F(SettingsFileTest, EachValueIsCheckedOnItsOwnAndNumbersKeepToTheirRange)
{
    SettingsModule kwic = makeRangedToolModule("kwic_settings");
    SettingsModule plot = makeRangedToolModule("plot_settings");
    SettingsModule word = makeRangedToolModule("wordlist_settings");
    // The file gives "Word" the number 7 instead of a mapping, so the whole tool is dropped and
    // this false must survive.
    word.set("Controllers", "checkBoxWords", false);
    // The expected outcomes: an out-of-range int and out-of-range numeric text are clamped, and
    // the text stays text. "yes" in a Boolean field, a set with an int element, the unknown tag
    // "complex" and an empty map for a list field are dropped. A list goes into a set field. A
    // null and a colour are applied. The unknown field with an unknown tag is ignored without
    // being reported.
    const QJsonObject global{
        {"Statistics.spinBoxFloatPrecision", typed("int", 2000000000)},
        {"Statistics.spinBoxNormFreq", typed("str", "50")},
        {"Fonts.comboBoxFontSize", typed("str", "2000000000")},
        {"Files.batchSize", typed("int", 42)},
        {"Filters.checkBoxHidePunctuation", typed("str", "yes")},
        {"Filters.stopListWords", typed("set", QJsonArray{typed("str", "a"), typed("int", 1)})},
        {"Filters.allowListWords", typed("list", QJsonArray{typed("str", "x")})},
        {"Direction.radioButtonRTL", typed("complex", QJsonArray{1, 2})},
        {"General.activeCorpusFileID", typed("none", QJsonValue::Null)},
        {"Files.validExtensions", typed("map", QJsonObject{})},
        {"Colors.labelMainColor", typed("str", "#112233")},
        {"Files.fieldOfALaterVersion", typed("someday", 1)},
    };
    const QJsonObject tools{
        {"KWIC", QJsonObject{{"Controllers.spinBoxContextSize", typed("int", -5)},
                             {"Controllers.checkBoxWords", typed("bool", false)}}},
        {"Plot", QJsonObject{{"Preferences.doubleSpinBoxRelScalar", typed("float", "nan")},
                             {"Controllers.doubleSpinBoxZoomSize", typed("float", "inf")},
                             {"Preferences.spinBoxBinSize", typed("float", 2e9)}}},
        {"Word", 7},
    };
    writeTestFile(path(), QJsonDocument(QJsonObject{{"__format__", "lexmera_settings_v2"},
                                                    {"global", global},
                                                    {"tools", tools}})
                              .toJson());

    const auto read =
        init_load_settings({{"KWIC", &kwic}, {"Plot", &plot}, {"Word", &word}}, path());
    ASSERT_TRUE(read.ok()) << read.error().text().toStdString();
    // Each clamped entry reads "key: old became new". Tool entries carry their tool name as a
    // prefix, and numbers print as in "2e+09".
    EXPECT_EQ(joined(read->clamped), joined({
                                         "Fonts.comboBoxFontSize: 2000000000 became 20",
                                         "Statistics.spinBoxNormFreq: 50 became 100",
                                         "Statistics.spinBoxFloatPrecision: 2000000000 became 7",
                                         "KWIC: Controllers.spinBoxContextSize: -5 became 0",
                                         "Plot: Preferences.spinBoxBinSize: 2e+09 became 99",
                                         "Plot: Controllers.doubleSpinBoxZoomSize: inf became 10",
                                     }));
    // Dropped entries list only the key, or just the tool's name when its whole part is unusable.
    EXPECT_EQ(joined(read->dropped), joined({
                                         "Direction.radioButtonRTL",
                                         "Files.validExtensions",
                                         "Filters.checkBoxHidePunctuation",
                                         "Filters.stopListWords",
                                         "Plot: Preferences.doubleSpinBoxRelScalar",
                                         "Word",
                                     }));
    // Clamped values keep the form the file gave them.
    EXPECT_EQ(Global::Statistics().get("spinBoxFloatPrecision"), QVariant(7));
    // The clamped value "100" stays text, as the file gave it.
    EXPECT_EQ(Global::Statistics().get("spinBoxNormFreq"), QVariant(QString("100")));
    EXPECT_EQ(Global::Fonts().get("comboBoxFontSize"), QVariant(QString("20")));
    EXPECT_EQ(kwic.get("Controllers", "spinBoxContextSize"), QVariant(0));
    EXPECT_EQ(plot.get("Preferences", "spinBoxBinSize"), QVariant(99));
    EXPECT_EQ(plot.get("Controllers", "doubleSpinBoxZoomSize"), QVariant(10.0));
    // What could be read is applied; what could not keeps its value.
    EXPECT_EQ(Global::Files().toInt("batchSize"), 42);
    EXPECT_EQ(Global::Filters().toStringSet("allowListWords"), QSet<QString>{"x"});
    EXPECT_EQ(Global::Colors().toString("labelMainColor"), "#112233");
    EXPECT_TRUE(Global::General().isNull("activeCorpusFileID"));
    EXPECT_TRUE(Global::Filters().toBool("checkBoxHidePunctuation"));
    EXPECT_FALSE(Global::Direction().toBool("radioButtonRTL"));
    // The field keeps its default list instead of taking the empty map.
    EXPECT_EQ(Global::Files().toStringList("validExtensions").size(), 12);
    EXPECT_FALSE(kwic.get("Controllers", "checkBoxWords").toBool());
    EXPECT_EQ(plot.get("Preferences", "doubleSpinBoxRelScalar"), QVariant(1.0));
    EXPECT_FALSE(word.get("Controllers", "checkBoxWords").toBool());

    // describe() gives clamped keys after a heading ending "nearest allowed value:" and kept keys
    // after one ending "keep their values:", each on a "- " line.
    const QString told = read->describe();
    EXPECT_NE(told.indexOf("nearest allowed value:\n- Fonts.comboBoxFontSize"), -1)
        << told.toStdString();
    EXPECT_NE(told.indexOf("keep their values:\n- Direction.radioButtonRTL"), -1)
        << told.toStdString();
}

TEST_F(SettingsFileTest, AGlobalPartThatIsNoMappingIsReportedAndTheToolsStillApply)
{
    SettingsModule kwic = makeRangedToolModule("kwic_settings");
    // A number, a string and an array as "global" are each reported as the single dropped entry
    // "global", while the tool entry still applies.
    for (const QJsonValue &notAMapping :
         {QJsonValue(7), QJsonValue("x"), QJsonValue(QJsonArray())}) {
        // Reset on each pass so the expected 4 comes from that pass's file.
        kwic.resetToDefaults();
        writeTestFile(
            path(),
            QJsonDocument(
                QJsonObject{
                    {"__format__", "lexmera_settings_v2"},
                    {"global", notAMapping},
                    {"tools", QJsonObject{{"KWIC", QJsonObject{{"Controllers.spinBoxContextSize",
                                                                typed("int", 4)}}}}},
                })
                .toJson());
        const auto read = init_load_settings({{"KWIC", &kwic}}, path());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->dropped, QStringList{"global"});
        EXPECT_FALSE(read->isClean());
        EXPECT_EQ(kwic.get("Controllers", "spinBoxContextSize"), QVariant(4));
    }
    // No "global" at all is an empty one: nothing to report.
    writeTestFile(path(),
                  QJsonDocument(QJsonObject{{"__format__", "lexmera_settings_v2"}}).toJson());
    // A file with only the format key has nothing to drop and reads clean.
    const auto empty = init_load_settings({{"KWIC", &kwic}}, path());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->isClean());
}

TEST_F(SettingsFileTest, TheProgramsOwnFileIsCopiedBeforeAnythingCanReplaceIt)
{
    // The flag marks the file as the program's own rather than one the user chose.
    const SettingsReadOptions ownFile{true};
    SettingsModule kwic = makeRangedToolModule("kwic_settings");
    // The "complex" tag makes the read report a dropped entry, so it is not clean.
    const QByteArray faulty =
        QJsonDocument(
            QJsonObject{{"__format__", "lexmera_settings_v2"},
                        {"global", QJsonObject{{"Files.batchSize", typed("int", 9)},
                                               {"Direction.radioButtonRTL", typed("complex", 1)}}}})
            .toJson();
    const QString file = writeTestFile(path("custom_settings.ini"), faulty);

    // Read by the user's choice nothing is written; as the program's own
    // file, a copy of the file as it was is kept beside it.
    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}}, file).ok());
    // With the default options, no copy is written beside the file.
    EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
    const auto read = init_load_settings({{"KWIC", &kwic}}, file, ownFile);
    ASSERT_TRUE(read.ok());
    // The copy holds the file's bytes exactly as they were, and describe() tells its path.
    EXPECT_EQ(read->keptCopy, file + ".bak");
    EXPECT_EQ(readAll(file + ".bak"), faulty);
    EXPECT_NE(read->describe().indexOf(file + ".bak"), -1);

    // A file that cannot be read at all is kept too, and the error says where.
    writeTestFile(file, "not settings");
    const auto failed = init_load_settings({{"KWIC", &kwic}}, file, ownFile);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(readAll(file + ".bak"), "not settings");
    EXPECT_NE(failed.error().text().indexOf(file + ".bak"), -1)
        << failed.error().text().toStdString();

    // Saving over it: the previous file goes to the copy first when asked.
    writeTestFile(file, "previous");
    // The third argument asks for the previous file to be moved to the copy before the new one is
    // written.
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}}, file, true).ok());
    EXPECT_EQ(readAll(file + ".bak"), "previous");
    EXPECT_EQ(readTop(file).value("__format__").toString(), "lexmera_settings_v2");
    const QByteArray saved = readAll(file);
    // Saving twice to another path without that argument leaves no copy there and does not touch
    // the program's file.
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}}, path("export.ini")).ok());
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}}, path("export.ini")).ok());
    EXPECT_FALSE(QFileInfo::exists(path("export.ini.bak")));
    EXPECT_EQ(readAll(file), saved);
}

TEST_F(SettingsFileTest, AToolWithoutSettingsWritesNothing)
{
    SettingsModule tool = makeToolModule();
    writeTestFile(path(), "previous");
    // A null module makes collection fail. The error names the tool and the existing file stays
    // unchanged, so nothing is written before every tool has been collected.
    const Status saved = init_save_settings({{"KWIC", &tool}, {"Plot", nullptr}}, path());
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().text().startsWith(
        "Failed to collect settings for one or more tools:\nPlot: "));
    EXPECT_EQ(readAll(path()), "previous");

    // A missing folder is not created; the save fails with a non-empty message.
    const Status noFolder = init_save_settings({{"KWIC", &tool}}, path("missing/x.ini"));
    EXPECT_FALSE(noFolder.ok());
    EXPECT_FALSE(noFolder.error().text().isEmpty());
}

TEST_F(SettingsFileTest, KeysInTheProgramsOwnFileMoveToTheStoreAndLeaveTheFile)
{
    const SettingsReadOptions ownFile{true};
    SettingsModule kwic = makeToolModule();
    ASSERT_TRUE(init_save_settings({{"KWIC", &kwic}}, path()).ok());
    QJsonObject top = readTop(path());
    QJsonObject global = top.value("global").toObject();
    // The key has spaces around it and is stored trimmed. The empty key on the next line is not
    // stored at all.
    global.insert("AI.claude_api_key", QJsonObject{{"str", "  sk-claude-123  "}});
    global.insert("AI.openai_api_key", QJsonObject{{"str", ""}});
    global.insert("Files.fieldOfALaterVersion", QJsonObject{{"int", 9}});
    top.insert("global", global);
    writeTestFile(path(), QJsonDocument(top).toJson());

    const auto read = init_load_settings({{"KWIC", &kwic}}, path(), ownFile);
    ASSERT_TRUE(read.ok());
    // Even with an unknown field in the file, the read counts as clean.
    EXPECT_TRUE(read->isClean());
    EXPECT_EQ(memoryStore->entries().value("Claude"), "sk-claude-123");
    EXPECT_FALSE(memoryStore->entries().contains("OpenAI"));
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "sk-claude-123");
    const QByteArray after = readAll(path());
    // The file is rewritten with no key entries at all, not even empty ones.
    EXPECT_EQ(after.indexOf("sk-claude"), -1);
    EXPECT_EQ(after.indexOf("api_key"), -1);
    // Only the key entries went: a later version's field stays in the file.
    EXPECT_NE(after.indexOf("Files.fieldOfALaterVersion"), -1);
    EXPECT_FALSE(QFileInfo::exists(path() + ".bak")) << "a clean read keeps no copy";

    // The older form: the first mapping loses its key, the rest is unchanged.
    QVariantMap globalDict = get_settings_dict(Global::module());
    globalDict["AI.gemini_api_key"] = QString("gm-456");
    const QString older = writeOlderForm({globalDict, get_settings_dict(kwic)});
    const QByteArray toolLine = readAll(older).split('\n').at(1);
    ASSERT_TRUE(init_load_settings({{"KWIC", &kwic}}, older, ownFile).ok());
    EXPECT_EQ(memoryStore->entries().value("Google Gemini"), "gm-456");
    EXPECT_EQ(readAll(older).indexOf("gm-456"), -1);
    EXPECT_EQ(readAll(older).split('\n').at(1), toolLine);
    // Reading again after the key is gone still succeeds.
    EXPECT_TRUE(init_load_settings({{"KWIC", &kwic}}, older, ownFile).ok());
}

TEST_F(SettingsFileTest, AFileTheUserChoseIsNeverWritten)
{
    // A shared file with keys and faults: the store takes the keys, the
    // faults are reported, and the file stays byte for byte as it was.
    QVariantMap globalDict = get_settings_dict(Global::module());
    globalDict["AI.openai_api_key"] = QString("sk-shared");
    globalDict["Statistics.spinBoxFloatPrecision"] = 2000000000;
    const QString file = writeOlderForm({globalDict});
    const QByteArray before = readAll(file);
    // With no tools passed, a file holding only the global mapping is enough.
    const auto read = init_load_settings({}, file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(memoryStore->entries().value("OpenAI"), "sk-shared");
    EXPECT_EQ(read->clamped.size(), 1);
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(read->keptCopy.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file + ".bak"));
}

TEST_F(SettingsFileTest, ARefusingStoreKeepsEveryKeyForTheSessionAndNamesEachService)
{
    // The store now refuses to save, so every key must stay in memory and in the file.
    memoryStore->setAvailable(false);
    QVariantMap globalDict = get_settings_dict(Global::module());
    globalDict["AI.openai_api_key"] = QString("sk-open-789");
    globalDict["AI.claude_api_key"] = QString("cl-claude-321");
    for (const bool ownFile : {false, true}) {
        SCOPED_TRACE(ownFile ? "own file" : "imported file");
        // Reset on each pass so the keys seen come from that pass's read.
        Global::resetToDefaults();
        const QString file = writeOlderForm({globalDict});
        const QByteArray before = readAll(file);
        const auto read = init_load_settings({}, file, SettingsReadOptions{ownFile});
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-open-789");
        EXPECT_EQ(Global::AI().toString("claude_api_key"), "cl-claude-321");
        // keysNotSaved names the services whose keys could not be stored, never the keys
        // themselves.
        EXPECT_EQ(read->keysNotSaved, (QStringList{"OpenAI", "Claude"}));
        // The keys are saved nowhere else, so the file keeps them.
        EXPECT_EQ(readAll(file), before);
        const QString told = read->describe();
        EXPECT_NE(told.indexOf("OpenAI API key"), -1) << told.toStdString();
        EXPECT_NE(told.indexOf("Claude API key"), -1) << told.toStdString();
        EXPECT_NE(told.indexOf("not been saved"), -1) << told.toStdString();
        // The report must not contain the key text.
        EXPECT_EQ(told.indexOf("sk-open"), -1);
        EXPECT_EQ(told.indexOf("cl-claude"), -1);
    }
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
    // The flat mapping used for the older form leaves out the key fields as well.
    EXPECT_FALSE(get_settings_dict(Global::module()).contains("AI.claude_api_key"));
}
