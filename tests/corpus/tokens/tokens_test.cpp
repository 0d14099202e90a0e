/*
 * Checks the token settings and the regex pieces built from them. A Tokens record mirrors a live
 * settings class field by field, and copies taken from it do not follow later changes to the
 * class. buildTokenDefinition joins the switched-on character-class pieces into one bracketed
 * class followed by "+". validateTokenPattern and IcuRegex report ICU errors and enforce per-run
 * time limits. unicodeLower applies full Unicode lower-casing.
 */
#include "corpus/tokens/builder_preferences.h"
#include "corpus/tokens/get_regex.h"
#include "corpus/tokens/icu_regex.h"
#include "corpus/tokens/text_case.h"
#include "corpus/tokens/tokens.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lexmera;

namespace {

// Collects every matched substring; the callback returns true each time so the scan goes on to the
// end.
QStringList matches(const IcuRegex &re, const QString &text)
{
    QStringList out;
    const Status st = re.forEachMatch(text, [&](int s, int e) {
        out.append(text.mid(s, e - s));
        return true;
    });
    EXPECT_TRUE(st.ok()) << st.error().message.toStdString();
    return out;
}

// With letters off no piece is on, which yields the empty class "[]+".
Tokens allPiecesOff()
{
    Tokens t;
    t.groupBoxLetters = false;
    return t;
}

} // namespace

TEST(TokensRecord, DefaultsGiveTheLetterPattern)
{
    const Tokens t;
    EXPECT_EQ(t.tokenDefinition, QStringLiteral("[\\p{L}]+"));
    EXPECT_EQ(buildTokenDefinition(t), t.tokenDefinition);
    // Workers take copies: changing the live class does not reach a copy.
    const Tokens copy = Tokens::global();
    // Fields are set by name on the live class; a copy taken earlier keeps its old values.
    Tokens::settings().set("tokenDefinition", "x+");
    Tokens::settings().set("groupBoxNumbers", true);
    EXPECT_EQ(copy.tokenDefinition, QStringLiteral("[\\p{L}]+"));
    EXPECT_EQ(Tokens::global().tokenDefinition, QStringLiteral("x+"));
    EXPECT_TRUE(Tokens::global().groupBoxNumbers);
    // Restores defaults so later tests start from the default pattern.
    Tokens::settings().resetToDefaults();
    EXPECT_EQ(Tokens::global().tokenDefinition, t.tokenDefinition);
}

TEST(TokensRecord, LiveClassesMirrorTheRecordsFieldByField)
{
    // Every struct field is a class field with the struct's default, so a
    // control bound by name and a worker's copy see the same value.
    const SettingsClass &cls = Tokens::settings();
    EXPECT_EQ(cls.name(), QStringLiteral("Tokens"));
    EXPECT_EQ(cls.get("comboBoxNumRepChar").toString(), QStringLiteral("0"));
    EXPECT_TRUE(cls.get("radioButtonNumEachDigit").toBool());
    EXPECT_EQ(cls.type("plainTextEditUserAppendChars"), FieldType::Text);
    // The append-characters field holds an empty text, which the class reports as not null.
    EXPECT_FALSE(cls.isNull("plainTextEditUserAppendChars")) << "an empty text, not no value";

    Tokens changed;
    changed.lineEditEmbedTag = "#";
    changed.groupBoxIgnoreEmbedTags = true;
    // setGlobal writes a whole record back to the class, where it is visible by field name.
    Tokens::setGlobal(changed);
    EXPECT_EQ(Tokens::settings().toString("lineEditEmbedTag"), QStringLiteral("#"));
    EXPECT_TRUE(Tokens::global().groupBoxIgnoreEmbedTags);
    Tokens::settings().resetToDefaults();

    SettingsModule &module = corpusManagerSettings();
    EXPECT_EQ(module.classNames(),
              QStringList({"Tokens", "RawFilesBuilderPreferences", "WordListBuilderPreferences"}));
    EXPECT_EQ(RawFilesBuilderPreferences::settings().toString("comboBoxEncodingOtherName"),
              QStringLiteral("Western Europe [latin_1]"));
    EXPECT_EQ(RawFilesBuilderPreferences::settings().toStringList("validExtensionsMetadata"),
              QStringList({".tsv", ".csv"}));
    EXPECT_EQ(WordListBuilderPreferences::global().lineEditCorpusName,
              QStringLiteral("my_wordlist_corpus"));
    // A string set on an integer field reads back through global() as the number 40.
    WordListBuilderPreferences::settings().set("progressBarSimpleWordList", "40");
    EXPECT_EQ(WordListBuilderPreferences::global().progressBarSimpleWordList, 40);
    // Resetting the module restores defaults in all three classes.
    module.resetToDefaults();
}

TEST(GetRegex, TokenDefinitionFromChoices)
{
    struct Case
    {
        const char *name;
        std::function<void(Tokens &)> set;
        QString expected;
    };
    // A piece with every switch on is written as its whole class, such as \p{L} or \p{S}. With
    // some switches off it lists the remaining subclasses, as with \p{Nd}\p{No}. Pieces appear in
    // a fixed order, punctuation before marks here.
    const Case cases[] = {
        {"defaults", [](Tokens &) {}, "[\\p{L}]+"},
        {"upper and lower letters only",
         [](Tokens &t) { t.checkBoxLMod = t.checkBoxLOther = false; }, "[\\p{Lu}\\p{Ll}]+"},
        {"all pieces off", [](Tokens &t) { t.groupBoxLetters = false; }, "[]+"},
        {"letter switches all off",
         [](Tokens &t) {
             t.checkBoxLUpper = t.checkBoxLLower = t.checkBoxLMod = t.checkBoxLOther = false;
         },
         "[]+"},
        {"numbers whole and partial",
         [](Tokens &t) {
             t.groupBoxNumbers = true;
             t.checkBoxNLet = false;
             t.groupBoxSymbols = true;
         },
         "[\\p{L}\\p{Nd}\\p{No}\\p{S}]+"},
        {"punctuation and marks in piece order",
         [](Tokens &t) {
             t.groupBoxLetters = false;
             t.groupBoxMarks = true;
             t.checkBoxMEnc = false;
             t.groupBoxUnicodePunc = true;
             t.checkBoxUPOther = false;
         },
         "[\\p{Pc}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Mn}\\p{Mc}]+"},
        {"custom quotes without a whole-class shortcut",
         [](Tokens &t) {
             t.groupBoxLetters = false;
             t.groupBoxCustomPunc = true;
             t.checkBoxCPApos = t.checkBoxCPHypen = false;
         },
         "[\\u2018\\u2019\\u201C\\u201D\\u0022]+"},
        {"appended characters once each",
         [](Tokens &t) {
             t.groupBoxUserAppendChar = true;
             t.plainTextEditUserAppendChars = QString::fromUtf8("#@#\xF0\x9F\x98\x80@");
         },
         QString::fromUtf8("[\\p{L}#@\xF0\x9F\x98\x80]+")},
        {"appended switch off", [](Tokens &t) { t.plainTextEditUserAppendChars = "#"; },
         "[\\p{L}]+"},
        {"user-defined characters",
         [](Tokens &t) {
             t.radioButtonTypeCharacterClasses = false;
             t.radioButtonTypeUserDefined = true;
             t.plainTextEditUserDefChars = "abc";
         },
         "[abc]+"},
        {"typed expression",
         [](Tokens &t) {
             t.radioButtonTypeCharacterClasses = false;
             t.radioButtonTypeRegex = true;
         },
         "[a-zA-Z]+"},
    };
    for (const Case &c : cases) {
        Tokens t;
        c.set(t);
        EXPECT_EQ(buildTokenDefinition(t), c.expected) << c.name;
    }
}

TEST(GetRegex, CustomPunctuationHyphensAreEscapes)
{
    Tokens t = allPiecesOff();
    t.groupBoxCustomPunc = true;
    const QString piece = GetRegex::get_custom_punc_regex(t);
    EXPECT_TRUE(piece.startsWith("'\\u002D\\u007E\\u00AD\\u058A"));
    // Every code point here except the leading apostrophe is written as an escape.
    EXPECT_EQ(piece.count("\\u"), 28 + 2 + 3);
    EXPECT_FALSE(piece.contains('-'));

    // Apostrophe followed by the hyphen-minus must not form the range ' to ~.
    const Result<IcuRegex> re = IcuRegex::compile(buildTokenDefinition(t));
    ASSERT_TRUE(re.ok());
    EXPECT_EQ(matches(*re, QString::fromUtf8("abc '-\xE2\x80\x94 x\"")),
              QStringList({QString::fromUtf8("'-\xE2\x80\x94"), "\""}));
}

TEST(TokenPattern, ValidationNamesThePattern)
{
    EXPECT_TRUE(validateTokenPattern("[\\p{L}]+").ok());
    // Each bad pattern, including the one built with every piece off, must be named in full in the
    // error message.
    for (const QString &bad :
         {QStringLiteral("[]+"), QStringLiteral("(abc"), buildTokenDefinition(allPiecesOff())}) {
        const Status st = validateTokenPattern(bad);
        ASSERT_FALSE(st.ok()) << bad.toStdString();
        EXPECT_EQ(st.error().message,
                  "The token definition is not a valid regular expression: " + bad);
        EXPECT_TRUE(st.error().detail.startsWith("U_REGEX_")) << st.error().detail.toStdString();
    }
}

TEST(IcuRegex, UnicodeClassesEscapesAndAstralCharacters)
{
    const Result<IcuRegex> re = IcuRegex::compile("[\\p{L}\\u0027]+");
    ASSERT_TRUE(re.ok());
    // U+1D400 (mathematical bold A) is a letter outside the BMP.
    EXPECT_EQ(matches(*re, QString::fromUtf8("don't \xF0\x9D\x90\x80x 12 \xC3\xA9t\xC3\xA9")),
              QStringList({"don't", QString::fromUtf8("\xF0\x9D\x90\x80x"),
                           QString::fromUtf8("\xC3\xA9t\xC3\xA9")}));
    // The lazy quantifier takes the shortest span, and the flag lets "." cross the line break.
    const Result<IcuRegex> lazy = IcuRegex::compile("<.*?>", IcuRegex::DotMatchesNewline);
    ASSERT_TRUE(lazy.ok());
    EXPECT_EQ(matches(*lazy, "<a\nb> c <d>"), QStringList({"<a\nb>", "<d>"}));
}

TEST(IcuRegex, TimeLimitStopsCatastrophicPatternPerMatchRun)
{
    // The limit of 10 stops the backtracking pattern; the ICU code comes back as the message, and
    // replaceAll fails the same way.
    const Result<IcuRegex> bad = IcuRegex::compile("(a+)+b", IcuRegex::NoFlags, 10);
    ASSERT_TRUE(bad.ok());
    const Status st = bad->forEachMatch(QString(40, 'a') + "c", [](int, int) { return true; });
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message, QStringLiteral("U_REGEX_TIME_OUT"));
    EXPECT_FALSE(bad->replaceAll(QString(40, 'a') + "c", "x").ok());

    // The same small limit must not add up over the many short runs of a long text.
    const Result<IcuRegex> word = IcuRegex::compile("[\\p{L}]+", IcuRegex::NoFlags, 1);
    ASSERT_TRUE(word.ok());
    QString text;
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("abc, ");
    int n = 0;
    // The comma operator counts each match, then returns true to keep scanning.
    EXPECT_TRUE(word->forEachMatch(text, [&](int, int) { return ++n, true; }).ok());
    EXPECT_EQ(n, 200000);
}

TEST(TextCase, FullLowerCaseMapping)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"Hello", "hello"},
        {"hello", "hello"},
        {"", ""},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                               // ÉTÉ
        {"\xC4\xB0", "i\xCC\x87"},                                                // İ -> i + dot
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"}, // final sigma
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                 // Deseret astral
    };
    // Full mapping can change length and depends on context: the dotted capital becomes two code
    // points, and the last sigma takes its final form.
    for (const Case &c : cases)
        EXPECT_EQ(unicodeLower(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
