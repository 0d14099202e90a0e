/*
 * Checks the filters TokenDefinitionFilters applies to a text before indexing, as set by the
 * ignore-header, ignore-footer, tag and number switches of a Tokens record. With every switch at
 * its default the text passes through unchanged. Each apply_* method is then run on its own, one
 * case per behaviour. A pattern that fails to compile makes apply_filters report a sentence naming
 * that setting plus an ICU error code. Finally all switches together show the chained result on
 * one text.
 */
#include "corpus/tokens/token_definition_filters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lexmera;

TEST(TokenDefinitionFilters, SwitchedOffFiltersLeaveTheText)
{
    // The text holds a header, a tagged word, digits, tags and an unclosed footer, so any filter
    // that ran would change it.
    const QString text = "<teiHeader>h</teiHeader> a_NN 12 <b>x</b> <footer>f";
    // A default Tokens leaves every filter switch off; its letter switches do not affect these
    // filters.
    const TokenDefinitionFilters filters{Tokens()};
    const Result<QString> out = filters.apply_filters(text);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, text);
}

TEST(TokenDefinitionFilters, EachFilter)
{
    using Apply = FilterOutcome (TokenDefinitionFilters::*)(const QString &) const;
    struct Case
    {
        const char *name;
        // Starts from a default Tokens and turns on only what the case needs.
        std::function<void(Tokens &)> set;
        Apply apply;
        QString input;
        QString expected;
    };
    // Worked cases: only the first header span goes, even across a line break. Footer removal runs
    // from the first footer tag to the end of the text, later tags included. Non-embedded tags go
    // as shortest spans, but "<br\n/>" stays because it crosses a line. Numbers default to one "0"
    // per digit. The run mode turns "2024" into a single "#". A replacement such as "$0\\" is
    // inserted as written, not read as a back-reference.
    const Case cases[] = {
        {"header: first match only, across lines", [](Tokens &t) { t.groupBoxIgnoreHeader = true; },
         &TokenDefinitionFilters::apply_ignore_header,
         "<teiHeader>a\nb</teiHeader>text<teiHeader>c</teiHeader>", "text<teiHeader>c</teiHeader>"},
        {"header: own tags are patterns",
         [](Tokens &t) {
             t.groupBoxIgnoreHeader = true;
             t.lineEditHeaderStartTag = "<h[0-9]>";
             t.lineEditHeaderEndTag = "</h[0-9]>";
         },
         &TokenDefinitionFilters::apply_ignore_header, "<h1>Title</h1> body", " body"},
        {"footer: to the end of the text", [](Tokens &t) { t.groupBoxIgnoreFooter = true; },
         &TokenDefinitionFilters::apply_ignore_footer, "body\n<footer>x\ny\n<footer>z", "body\n"},
        {"footer: no footer", [](Tokens &t) { t.groupBoxIgnoreFooter = true; },
         &TokenDefinitionFilters::apply_ignore_footer, "body", "body"},
        {"non-embedded tags: shortest spans within a line",
         [](Tokens &t) { t.groupBoxIgnoreNonEmbedTags = true; },
         &TokenDefinitionFilters::apply_ignore_non_embed_tags, "<p>a <b>b</b></p> <br\n/> c",
         "a b <br\n/> c"},
        {"embedded tags: word keeps, tag goes", [](Tokens &t) { t.groupBoxIgnoreEmbedTags = true; },
         &TokenDefinitionFilters::apply_ignore_embed_tags, "The_DT cat_NN sat_VBD ._.",
         "The cat sat ."},
        {"numbers: each digit",
         [](Tokens &t) { t.groupBoxNumbers = t.groupBoxReplaceNumbers = true; },
         &TokenDefinitionFilters::apply_number_filter, "in 2024 or \xD9\xA3", "in 0000 or 0"},
        {"numbers: each run",
         [](Tokens &t) {
             t.groupBoxNumbers = t.groupBoxReplaceNumbers = true;
             t.radioButtonNumEachDigit = false;
             t.radioButtonNumAllDigits = true;
             t.comboBoxNumRepChar = "#";
         },
         &TokenDefinitionFilters::apply_number_filter, "in 2024 or 7", "in # or #"},
        {"numbers: replacement is literal",
         [](Tokens &t) {
             t.groupBoxNumbers = t.groupBoxReplaceNumbers = true;
             t.comboBoxNumRepChar = "$0\\";
         },
         &TokenDefinitionFilters::apply_number_filter, "a1", "a$0\\"},
        {"numbers: replacement needs the numbers group",
         [](Tokens &t) { t.groupBoxReplaceNumbers = true; },
         &TokenDefinitionFilters::apply_number_filter, "1", "1"},
    };
    for (const Case &c : cases) {
        Tokens t;
        c.set(t);
        const TokenDefinitionFilters filters(t);
        // Calls the selected filter through the member pointer on a record built from the case's
        // settings.
        const FilterOutcome out = (filters.*c.apply)(c.input);
        // On failure the filter's error text is printed next to the case name.
        EXPECT_TRUE(out.ok()) << c.name << ": " << out.error.toStdString();
        EXPECT_EQ(out.text, c.expected) << c.name;
    }
}

// Each case breaks one filter's pattern with the matching switch on. apply_filters must fail with
// a fixed sentence naming that filter, and the detail must start with an ICU regex error code.
TEST(TokenDefinitionFilters, FailuresKeepTheTextAndNameTheFilter)
{
    struct Case
    {
        const char *name;
        std::function<void(Tokens &)> set;
        const char *sentence;
    };
    // The last case turns off all three number categories, which leaves a number pattern ICU
    // rejects.
    const Case cases[] = {
        {"unclosed bracket in the header tag",
         [](Tokens &t) {
             t.groupBoxIgnoreHeader = true;
             t.lineEditHeaderStartTag = "[";
         },
         "The ignore header setting could not be processed. Please check the setting."},
        {"unclosed group in the footer tag",
         [](Tokens &t) {
             t.groupBoxIgnoreFooter = true;
             t.lineEditFooterStartTag = "(";
         },
         "The ignore footer setting could not be processed. Please check the setting."},
        {"bad non-embedded end tag",
         [](Tokens &t) {
             t.groupBoxIgnoreNonEmbedTags = true;
             t.lineEditNonEmbedEndTag = "[";
         },
         "The ignore non-embedded tag setting could not be processed. Please check the setting."},
        {"bad embedded marker",
         [](Tokens &t) {
             t.groupBoxIgnoreEmbedTags = true;
             t.lineEditEmbedTag = "*";
         },
         "The ignore embedded tag setting could not be processed. Please check the setting."},
        {"number categories all off",
         [](Tokens &t) {
             t.groupBoxNumbers = t.groupBoxReplaceNumbers = true;
             t.checkBoxNDec = t.checkBoxNLet = t.checkBoxNOther = false;
         },
         "The replace number setting could not be processed. Please check the setting."},
    };
    // The text has a digit and a tag, so every filter has input to work on before its pattern
    // fails.
    const QString text = "x 1 <a>";
    for (const Case &c : cases) {
        Tokens t;
        c.set(t);
        const TokenDefinitionFilters filters(t);
        const Result<QString> out = filters.apply_filters(text);
        ASSERT_FALSE(out.ok()) << c.name;
        EXPECT_EQ(out.error().message, QString::fromUtf8(c.sentence)) << c.name;
        EXPECT_TRUE(out.error().detail.startsWith("U_REGEX_")) << c.name;
    }
    // Called directly, a failing filter reports the error and returns its input text unchanged.
    Tokens t;
    t.groupBoxIgnoreHeader = true;
    t.lineEditHeaderStartTag = "[";
    const FilterOutcome one = TokenDefinitionFilters(t).apply_ignore_header(text);
    EXPECT_FALSE(one.ok());
    EXPECT_EQ(one.text, text);
}

TEST(TokenDefinitionFilters, RunInOrder)
{
    Tokens t;
    t.groupBoxIgnoreHeader = t.groupBoxIgnoreFooter = t.groupBoxIgnoreNonEmbedTags =
        t.groupBoxIgnoreEmbedTags = t.groupBoxNumbers = t.groupBoxReplaceNumbers = true;
    // Traced: header gone gives "<p>Year_NN 1999_CD</p>\n<footer>end". Footer gone leaves
    // "<p>Year_NN 1999_CD</p>\n". Tags gone leaves "Year_NN 1999_CD\n". Embedded tags gone gives
    // "Year 1999\n". Each digit then becomes "0".
    const QString text = "<teiHeader>x</teiHeader><p>Year_NN 1999_CD</p>\n<footer>end";
    const Result<QString> out = TokenDefinitionFilters(t).apply_filters(text);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, "Year 0000\n");
}
