/*
 * Parses a table of queries and compares a one-line text form of each resulting tree, checks the
 * exact error text of malformed or empty queries, and calls the splitting steps one by one. The
 * two describe helpers flatten a QueryAST into that text: alternatives are joined by " || ", the
 * terms of one alternative by " ; ", and each term becomes "any", "hw:..." or a "tok:..." line.
 * Absent optional fields print as "-", so one string comparison checks the structure and every
 * field of every term.
 */
#include "search/query_parser_ast.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// One line per term: "any", "hw:<headword>", or
// "tok:<type>|ws:<prefix or ->|pos:<pos or ->|hw:<headword or ->".
QString describe(const QueryTerm &term)
{
    // Only AnyTokenNode and HeadwordNode are tested for; any other term is read as a TokenNode
    // with std::get, which throws std::bad_variant_access if the term holds something else.
    if (std::holds_alternative<AnyTokenNode>(term))
        return "any";
    if (const auto *hw = std::get_if<HeadwordNode>(&term))
        return "hw:" + hw->headword;
    const auto &tok = std::get<TokenNode>(term);
    // An absent field prints "-", but a present empty one prints nothing, so "x_[]" renders as
    // "ws:|pos" and stays distinct from a query with no marker.
    auto opt = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); };
    return QStringLiteral("tok:%1|ws:%2|pos:%3|hw:%4")
        .arg(tok.type_value, opt(tok.type_ws_prefix), opt(tok.pos_value), opt(tok.headword_value));
}

// Alternatives joined with " || ", terms of one alternative with " ; ".
QString describe(const QueryAST &ast)
{
    QStringList alternatives;
    for (const QueryAlternativeNode &alt : ast.alternatives) {
        QStringList terms;
        for (const QueryTerm &term : alt.terms)
            terms << describe(term);
        alternatives << terms.join(" ; ");
    }
    return alternatives.join(" || ");
}

} // namespace

TEST(QueryParserAST, ParsesTable)
{
    struct Case
    {
        const char *query;
        const char *expected;
    };
    // Among the cases, "{}" is an ordinary token, not a headword. A free-standing "*" between
    // words doubles the alternatives: one without it, one with "+" in its place. A trailing "*" is
    // only dropped, and a leading "*" stays a token.
    const Case cases[] = {
        {"the", "tok:the|ws:-|pos:-|hw:-"},
        {"  big   dog ", "tok:big|ws:-|pos:-|hw:- ; tok:dog|ws:-|pos:-|hw:-"},
        {"walk*", "tok:walk*|ws:-|pos:-|hw:-"},
        {"wa[l,r]k", "tok:wa[l,r]k|ws:-|pos:-|hw:-"},
        {"[a b,c] dog", "tok:[a b,c]|ws:-|pos:-|hw:- ; tok:dog|ws:-|pos:-|hw:-"},
        {"a\\ b", "tok:a\\ b|ws:-|pos:-|hw:-"},
        {"{be}", "hw:be"},
        {"{}", "tok:{}|ws:-|pos:-|hw:-"},
        {"{be}_VB", "tok:{be}|ws:-|pos:VB|hw:-"},
        {"went_VVD_go", "tok:went|ws:-|pos:VVD|hw:go"},
        {"the_DT", "tok:the|ws:-|pos:DT|hw:-"},
        {"the_[ 10]", "tok:the|ws: 10|pos:-|hw:-"},
        {"the_[, ]_DT", "tok:the|ws:, |pos:DT|hw:-"},
        {"x_[a\\_b]", "tok:x|ws:a_b|pos:-|hw:-"},
        {"x_[]", "tok:x|ws:|pos:-|hw:-"},
        {"x_[\\]\\\\]_NN_y", "tok:x|ws:]\\|pos:NN|hw:y"},
        {"a\\_b", "tok:a\\_b|ws:-|pos:-|hw:-"},
        {"run_[VB,NN]", "tok:run|ws:VB,NN|pos:-|hw:-"},
        {"run_V[B,V]", "tok:run|ws:-|pos:V[B,V]|hw:-"},
        {"+", "any"},
        {"\\+", "tok:\\+|ws:-|pos:-|hw:-"},
        {"the + dog", "tok:the|ws:-|pos:-|hw:- ; any ; tok:dog|ws:-|pos:-|hw:-"},
        // Alternatives, escaped bars, stars.
        {"a|b", "tok:a|ws:-|pos:-|hw:- || tok:b|ws:-|pos:-|hw:-"},
        {"a||b", "tok:a|ws:-|pos:-|hw:- || tok:b|ws:-|pos:-|hw:-"},
        {"a\\|b", "tok:a|b|ws:-|pos:-|hw:-"},
        {"the * dog", "tok:the|ws:-|pos:-|hw:- ; tok:dog|ws:-|pos:-|hw:- || "
                      "tok:the|ws:-|pos:-|hw:- ; any ; tok:dog|ws:-|pos:-|hw:-"},
        {"the *", "tok:the|ws:-|pos:-|hw:-"},
        {"* the", "tok:*|ws:-|pos:-|hw:- ; tok:the|ws:-|pos:-|hw:-"},
        // Alternatives without any term are dropped.
        {"the|", "tok:the|ws:-|pos:-|hw:-"},
        {"a|||b", "tok:a|ws:-|pos:-|hw:- || tok:b|ws:-|pos:-|hw:-"},
        {"| a |  | ", "tok:a|ws:-|pos:-|hw:-"},
        // Non-ASCII and astral characters pass through unchanged.
        {"café_NN|𝔸", "tok:café|ws:-|pos:NN|hw:- || tok:𝔸|ws:-|pos:-|hw:-"},
    };
    QueryParserAST parser;
    for (const Case &c : cases) {
        const Result<QueryAST> ast = parser.parse(QString::fromUtf8(c.query));
        // ASSERT ends the test at the first query that fails to parse and prints the parser's
        // message, so error() is read only after a failure.
        ASSERT_TRUE(ast.ok()) << c.query << ": " << ast.error().message.toStdString();
        EXPECT_EQ(describe(*ast).toStdString(), c.expected) << c.query;
        // raw_query keeps the text exactly as typed, including the outer and repeated white space
        // of "  big   dog ".
        EXPECT_EQ(ast->raw_query, QString::fromUtf8(c.query));
    }
}

TEST(QueryParserAST, ErrorsCarryTheirTexts)
{
    struct Case
    {
        const char *query;
        const char *message;
    };
    // Each message quotes the whole component, not only the faulty part. The last four cases show
    // that a query with no term left after splitting on bars and white space fails, rather than
    // giving an empty tree.
    const Case cases[] = {
        {"_NN", "Non-token search must be attached to a preceding token (e.g., 'the_[ 10]')."},
        {"a_b_c_d", "Too many unescaped '_' separators in query component: 'a_b_c_d'"},
        {"a_b_c_d_e", "Too many unescaped '_' separators in query component: 'a_b_c_d_e'"},
        {"x_[a]_b_c_d", "Too many unescaped '_' separators in query component: 'x_[a]_b_c_d'"},
        {"x_[a_b]", "Malformed type_ws marker in query component: 'x_[a_b]'"},
        {"x_[", "Malformed type_ws marker in query component: 'x_['"},
        {"x_[a\\]", "Malformed type_ws marker escape in query component."},
        // The quoted component: backslashes doubled, double quotes around a
        // text with a single quote.
        {"a\\b_c_d_e", "Too many unescaped '_' separators in query component: 'a\\\\b_c_d_e'"},
        {"it's_[x", "Malformed type_ws marker in query component: \"it's_[x\""},
        // One bad component fails the whole query.
        {"good|fine _bad", "Non-token search must be attached to a preceding token (e.g., "
                           "'the_[ 10]')."},
        // Nothing to search for.
        {"", "No search term has been entered."},
        {"  ", "No search term has been entered."},
        {"|", "No search term has been entered."},
        {"| || ", "No search term has been entered."},
    };
    QueryParserAST parser;
    for (const Case &c : cases) {
        const Result<QueryAST> ast = parser.parse(QString::fromUtf8(c.query));
        // error() is read only once ok() has been shown false.
        ASSERT_FALSE(ast.ok()) << c.query;
        EXPECT_EQ(ast.error().message.toStdString(), c.message) << c.query;
    }
}

TEST(QueryParserAST, SplittingSteps)
{
    QueryParserAST parser;
    // Splitting on unescaped bars trims each alternative and drops the empty ones, including the
    // one after the trailing bar. It turns "\|" into "|" and keeps the inner space of "b c".
    EXPECT_EQ(parser.get_query_or_strings(" a |b c||  d\\|e |"), QStringList({"a", "b c", "d|e"}));
    // Each free star doubles the strings, and the first star varies slowest. For "a * b * c" that
    // gives dropped/dropped, dropped/+, +/dropped and +/+: four strings from two stars.
    EXPECT_EQ(parser.get_expanded_query_strings("a * b * c"),
              QStringList({"a b c", "a b + c", "a + b c", "a + b + c"}));
    // "walk*" is a wildcard inside a word, not a free star, so only the trailing " *" is dropped,
    // and it gets no "+" form.
    EXPECT_EQ(parser.get_expanded_query_strings("x|walk* on *"), QStringList({"x", "walk* on"}));
    // An unclosed bracket keeps the rest, white space included, in one component.
    EXPECT_EQ(parser.split_components("a [b c d"), QStringList({"a", "[b c d"}));
    // The escaped space does not split and the escaped "[" opens no bracket, so the split falls at
    // the unescaped space before "c]"; the backslashes stay in the text.
    EXPECT_EQ(parser.split_components("a\\ \\[b c]"), QStringList({"a\\ \\[b", "c]"}));
    // A tab counts as white space, so a blank string gives no components at all.
    EXPECT_EQ(parser.split_components(" \t"), QStringList());

    // Raw texts of the alternatives and of their terms.
    const Result<QueryAST> ast = parser.parse("the * dog_NN");
    ASSERT_TRUE(ast.ok());
    ASSERT_EQ(ast->alternatives.size(), 2);
    // alternatives[1] is the star-as-"+" form; its raw text is rebuilt with "+" in the star's
    // place.
    EXPECT_EQ(ast->alternatives[1].raw, "the + dog_NN");
    // terms[1] is the any-token term, so terms[2] is the last word, whose raw text keeps its "_NN"
    // suffix.
    EXPECT_EQ(termRaw(ast->alternatives[1].terms[2]), "dog_NN");
}
