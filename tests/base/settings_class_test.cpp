// Settings classes, modules and the Global registry: field order, types that
// survive writes, conversion on read, refusal of unknown fields, snapshots.
#include "base/global.h"
#include "base/settings_class.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Global is shared by all tests, so each test resets it before and after to keep one test's writes
// from reaching the next.
class GlobalTest : public ::testing::Test
{
protected:
    void SetUp() override { Global::resetToDefaults(); }
    void TearDown() override { Global::resetToDefaults(); }
};

} // namespace

// declare returns the class, so calls chain. addField appends after the declared fields, and when
// the name already exists it returns false and leaves the value alone.
TEST(SettingsClass, KeepsDeclarationOrderAndAddsRunTimeFieldsLast)
{
    SettingsClass c("AI");
    c.declare("zeta", FieldType::Text, QString("z")).declare("alpha", FieldType::Integer, 1);
    EXPECT_TRUE(c.addField("model_list_mode", QString("Recommended"), FieldType::Text));
    EXPECT_FALSE(c.addField("alpha", 99)); // exists: untouched
    EXPECT_EQ(c.fieldNames(), (QStringList{"zeta", "alpha", "model_list_mode"}));
    EXPECT_EQ(c.toInt("alpha"), 1);
    EXPECT_EQ(c.toString("model_list_mode"), "Recommended");
}

TEST(SettingsClass, RefusesUnknownFields)
{
    SettingsClass c("Filters");
    c.declare("checkBoxHidePunctuation", FieldType::Boolean, true);
    // set refuses a name that was never declared rather than creating it, so the field list stays
    // at one. get then gives an invalid QVariant, and toInt returns the passed fallback 7.
    EXPECT_FALSE(c.set("checkBoxNoSuchThing", true));
    EXPECT_FALSE(c.has("checkBoxNoSuchThing"));
    EXPECT_EQ(c.fieldNames().size(), 1);
    EXPECT_FALSE(c.get("checkBoxNoSuchThing").isValid());
    EXPECT_EQ(c.toInt("checkBoxNoSuchThing", 7), 7);

    SettingsModule m("Global");
    // addClass returns a reference, which takes a copy of c here. A module set fails when either
    // the class name or the field name is unknown.
    m.addClass("Filters") = c;
    EXPECT_FALSE(m.set("NoClass", "checkBoxHidePunctuation", false));
    EXPECT_FALSE(m.set("Filters", "nope", false));
    EXPECT_TRUE(m.set("Filters", "checkBoxHidePunctuation", false));
    EXPECT_FALSE(m.get("Filters", "checkBoxHidePunctuation").toBool());
}

// set stores a written value as it is, text included, and toInt converts on read: " 12 " is
// trimmed to 12, while "eleven" and a null QVariant give the fallback -1.
TEST(SettingsClass, TypedReadersConvertWhatControlsWrote)
{
    SettingsClass c("X");
    c.declare("size", FieldType::Integer, 11).declare("flag", FieldType::Boolean, false);

    struct Case
    {
        QVariant written;
        int expectedInt;
    };
    const Case ints[] = {{11, 11},
                         {QString("11"), 11},
                         {QString(" 12 "), 12},
                         {QString("eleven"), -1},
                         {QVariant(), -1}};
    for (const Case &k : ints) {
        ASSERT_TRUE(c.set("size", k.written));
        EXPECT_EQ(c.toInt("size", -1), k.expectedInt) << k.written.toString().toStdString();
    }
    // The field keeps the text a combo box wrote; only the reader converts.
    c.set("size", QString("11"));
    EXPECT_EQ(c.get("size").userType(), int(QMetaType::QString));

    // toOptionalInt reads a null value as absent but 0 as present, so it tells "unset" apart from
    // zero.
    c.set("size", QVariant());
    EXPECT_TRUE(c.isNull("size"));
    EXPECT_FALSE(c.toOptionalInt("size").has_value());
    c.set("size", 0);
    ASSERT_TRUE(c.toOptionalInt("size").has_value());
    EXPECT_EQ(*c.toOptionalInt("size"), 0);

    // The texts "true" and "1" read as true, and "False" and "0" as false. Each call passes the
    // opposite of the expected value as the fallback, so a match cannot come from the fallback.
    const std::pair<QVariant, bool> bools[] = {{true, true},          {QString("true"), true},
                                               {QString("1"), true},  {QString("False"), false},
                                               {QString("0"), false}, {0, false}};
    for (const auto &[written, expected] : bools) {
        c.set("flag", written);
        EXPECT_EQ(c.toBool("flag", !expected), expected) << written.toString().toStdString();
    }
}

TEST(SettingsClass, SetStaysASetAndListStaysAList)
{
    SettingsClass c("Filters");
    c.declare("stopListWords", FieldType::TextSet, QVariant::fromValue(QSet<QString>()))
        .declare("validExtensions", FieldType::TextList, QStringList{".txt"});

    // A term list writes a list; the field still holds a set of its texts.
    ASSERT_TRUE(c.set("stopListWords", QStringList{"the", "a", "the"}));
    // The written list had "the" twice, and the stored set holds two texts.
    EXPECT_EQ(c.get("stopListWords").userType(), qMetaTypeId<QSet<QString>>());
    EXPECT_EQ(c.toStringSet("stopListWords"), (QSet<QString>{"the", "a"}));

    // For a TextList field, a QVariantList is stored as a QStringList in the same order.
    ASSERT_TRUE(c.set("validExtensions", QVariantList{".pdf", ".txt"}));
    EXPECT_EQ(c.get("validExtensions").userType(), int(QMetaType::QStringList));
    EXPECT_EQ(c.toStringList("validExtensions"), (QStringList{".pdf", ".txt"}));
}

TEST(SettingsClass, SnapshotIsADeepCopyAndRestoreWritesItBack)
{
    SettingsClass c("Filters");
    c.declare("stopListWords", FieldType::TextSet, QVariant::fromValue(QSet<QString>{"a"}))
        .declare("checkBoxHidePunctuation", FieldType::Boolean, true);

    // A snapshot pairs each field name with its value in declaration order, as saved[0].first
    // shows.
    const SettingsSnapshot saved = c.snapshot();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].first, "stopListWords");

    // Edit the set "in place" as a page does: read, change, write back.
    QSet<QString> words = c.toStringSet("stopListWords");
    words.insert("b");
    c.set("stopListWords", QVariant::fromValue(words));
    c.set("checkBoxHidePunctuation", false);
    c.addField("gainedLater", 5);
    // The saved set still holds only "a" after a set containing "b" was written back, so the
    // snapshot does not share the edited value.
    EXPECT_EQ(saved[0].second.value<QSet<QString>>(), QSet<QString>{"a"});

    // restore writes back only the fields the snapshot holds. Both saved fields return to their
    // old values, while "gainedLater" is left as it is.
    c.restore(saved);
    EXPECT_EQ(c.toStringSet("stopListWords"), QSet<QString>{"a"});
    EXPECT_TRUE(c.toBool("checkBoxHidePunctuation"));
    EXPECT_EQ(c.toInt("gainedLater"), 5); // gained after the snapshot: kept

    c.set("checkBoxHidePunctuation", false);
    c.restore({}); // empty snapshot: nothing happens
    EXPECT_FALSE(c.toBool("checkBoxHidePunctuation"));
}

TEST_F(GlobalTest, ClassesAndFieldsInDeclarationOrder)
{
    // classNames and fieldNames follow declaration order, so these lists fix the order in which
    // the registry declares its classes and fields; adding or moving one changes what must be
    // expected here.
    EXPECT_EQ(Global::module().classNames(),
              (QStringList{"About", "Version", "Updates", "AI", "Fonts", "Restore", "Direction",
                           "Colors", "Files", "Filters", "Statistics", "Wildcards", "Tags",
                           "General", "Controllers"}));
    EXPECT_EQ(Global::Files().fieldNames(),
              (QStringList{"radioButtonFullPath", "radioButtonNameOnly", "validExtensions",
                           "radioButtonShowEncodingErrors", "radioButtonIgnoreEncodingErrors",
                           "batchSize"}));
    EXPECT_EQ(Global::Version().fieldNames().first(), "APP_VERSION");
    EXPECT_EQ(Global::AI().fieldNames().last(), "learned_context_limits");
}

TEST_F(GlobalTest, DefaultsMatchTheirTypes)
{
    EXPECT_EQ(Global::About().toString("ORG_NAME"), "Quillbay");
    EXPECT_EQ(Global::About().toString("APP_NAME"), "Lexmera");
    EXPECT_TRUE(Global::Version()
                    .toString("VERSION_CHECK_URL")
                    .endsWith("/software/lexmera/releases/latest_version.json"));
    EXPECT_EQ(Global::Files().toStringList("validExtensions").size(), 12);
    EXPECT_EQ(Global::Filters().get("stopListWords").userType(), qMetaTypeId<QSet<QString>>());
    EXPECT_EQ(Global::Statistics().toInt("spinBoxNormFreq"), 1000000);
    EXPECT_EQ(Global::Wildcards().toString("lineEditEscape"), "\\");
    EXPECT_EQ(Global::AI().toString("llamafile_endpoint"), "http://127.0.0.1:8080/v1");
    EXPECT_TRUE(Global::AI().toMap("learned_context_limits").isEmpty());
    // activeCorpusFileID defaults to a present 0, not to a null value.
    EXPECT_EQ(Global::General().toOptionalInt("activeCorpusFileID"), 0);
    // Every API key field name must also be a field of the AI class.
    EXPECT_EQ(Global::apiKeyFields().size(), 3);
    for (const QString &key : Global::apiKeyFields())
        EXPECT_TRUE(Global::has("AI", key)) << key.toStdString();
}

TEST_F(GlobalTest, FontSizeReadsTextOrInteger)
{
    // The built-in size may be either 11 or 13. A size written as text is read as its number, and
    // text that is not a number falls back to the built-in size.
    const int builtIn = Global::fontSize();
    EXPECT_TRUE(builtIn == 11 || builtIn == 13);
    ASSERT_TRUE(Global::set("Fonts", "comboBoxFontSize", QString("14")));
    EXPECT_EQ(Global::fontSize(), 14);
    Global::set("Fonts", "comboBoxFontSize", QString("not a size"));
    EXPECT_EQ(Global::fontSize(), builtIn);
}

TEST_F(GlobalTest, SnapshotForAWorkerIgnoresLaterWrites)
{
    // The snapshot is a separate copy: later writes through Global::set or through a class
    // reference do not reach it.
    Global::set("Files", "batchSize", 200);
    const SettingsModule copy = Global::snapshot();
    Global::set("Files", "batchSize", 300);
    Global::Filters().set("stopListWords", QStringList{"x"});
    EXPECT_EQ(copy.find("Files")->toInt("batchSize"), 200);
    EXPECT_TRUE(copy.find("Filters")->toStringSet("stopListWords").isEmpty());
}

TEST_F(GlobalTest, ResetRestoresDefaultsAndUnknownNamesFail)
{
    // resetToDefaults clears the search term written just before. An unknown class name makes set
    // fail and makes find return null.
    Global::set("Controllers", "comboBoxSearchTerm", QString("cat"));
    Global::resetToDefaults();
    EXPECT_EQ(Global::Controllers().toString("comboBoxSearchTerm"), "");
    EXPECT_FALSE(Global::set("Corpus", "anything", 1));
    EXPECT_EQ(Global::find("Corpus"), nullptr);
    EXPECT_TRUE(Global::isProgramIdentityClass("Version"));
    EXPECT_FALSE(Global::isProgramIdentityClass("Fonts"));
}
