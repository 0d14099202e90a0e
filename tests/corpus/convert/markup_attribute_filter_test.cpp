// MarkupAttributeFilter: what the XML and HTML parsers are handed. Cases run
// with a bound of one attribute per tag, so a second attribute shows where the
// filter takes a tag to be and what it drops; every case is also fed one byte
// at a time, which must give the same bytes.
#include "corpus/convert/markup_attribute_filter.h"

#include <gtest/gtest.h>

#include <string>

using namespace lexmera;

namespace {

using Dialect = MarkupAttributeFilter::Dialect;
using Start = MarkupAttributeFilter::Start;

// Runs the filter in streaming mode, one byte per feed call, so every state that could span a
// chunk boundary is crossed. The result must equal the whole-buffer filter output.
QByteArray byteByByte(const QByteArray &in, Dialect dialect, Start start, int kept)
{
    MarkupAttributeFilter filter(dialect, start, kept);
    QByteArray out;
    // The sink receives output pieces as the filter gives them up, and they are appended in order
    // to out.
    const MarkupAttributeFilter::Sink sink = [&](const char *data, qint64 size) {
        out.append(data, int(size));
    };
    for (char c : in)
        filter.feed(&c, 1, sink);
    // finish is called after the last byte so that anything the filter still holds reaches the
    // sink.
    filter.finish(sink);
    return out;
}

// One filter case: the dialect, the input and the expected bytes. start defaults to Content, and
// only the parameter-entity case starts in Declarations.
struct Case
{
    const char *name;
    Dialect dialect;
    QByteArray in;
    QByteArray out;
    Start start = Start::Content;
};

} // namespace

TEST(MarkupAttributeFilter, DropsWhatIsNotTextAndNothingElse)
{
    const Dialect xml = Dialect::Xml;
    const Dialect html = Dialect::Html;
    // Example from the first case: with a bound of one, b="x>y\n" and the blank before it go, but
    // the line break inside the value stays. The output therefore has the same number of lines as
    // the input, and the '>' inside the quotes does not end the tag.
    const Case cases[] = {
        {"xml: the second attribute and its blanks go, line breaks stay", xml,
         "<p a='1' b=\"x>y\n\">t</p>", "<p a='1'\n>t</p>"},
        {"xml: empty element", xml, "<p a='1' b='2'/>t", "<p a='1'/>t"},
        {"xml: text, comments, CDATA and PIs are never touched", xml,
         "<r><!-- <p a='1' b='2'> --><![CDATA[<p a='1' b='2'>]]><?pi <p a='1' b='2'>?>x</r>",
         "<r><!-- <p a='1' b='2'> --><![CDATA[<p a='1' b='2'>]]><?pi <p a='1' b='2'>?>x</r>"},
        {"xml: comment and CDATA ends", xml, "<!--->--><![CDATA[]]]><q a='' b=''>",
         "<!--->--><![CDATA[]]]><q a=''>"},
        {"xml: attribute-list declarations go, entity values stay", xml,
         "<!DOCTYPE r [<!ENTITY e '<p a=\"1\" b=\"2\">'>\n<!ATTLIST p a CDATA 'v>w'\n b CDATA "
         "#IMPLIED><!-- <!ATTLIST x> -->]><r/>",
         "<!DOCTYPE r [<!ENTITY e '<p a=\"1\" b=\"2\">'>\n\n<!-- <!ATTLIST x> -->]><r/>"},
        {"xml: a parameter entity's declarations", xml, "<!ATTLIST p a CDATA 'x'><!ELEMENT p ANY>",
         "<!ELEMENT p ANY>", Start::Declarations},
        {"xml: a malformed tag is handed on from where it breaks", xml, "<p a='1' b=2 c='3'>t",
         "<p a='1'2 c='3'>t"},
        {"xml: '<' in a value breaks the tag", xml, "<p a='1' b='x<q a=\"\" b=\"\">'>",
         "<p a='1'<q a=\"\">'>"},
        {"xml: no blank between attributes breaks the tag", xml, "<p a='1'b='2' c='3'>",
         "<p a='1'b='2' c='3'>"},
        {"html: bare, unquoted and bogus attributes", html, "<P A b=c/d @e \"f\" g='h'>t</p>",
         "<P A >t</p>"},
        {"html: '/>' ends a tag, a lone '/' is an attribute", html, "<br x / y/><i a b>",
         "<br x /><i a >"},
        {"html: script and style contents are raw up to their end tag", html,
         "<script a b><p a b></SCRIPTX><q a b></script ><p a b><style>x</p><p a b></style>",
         "<script a ><p a b></SCRIPTX><q a b></script ><p a ><style>x</p><p a b></style>"},
        {"html: an end tag where raw text starts ends it", html,
         "<script></p><i a b><script x y/><i a b>", "<script></p><i a ><script x /><i a >"},
        {"html: comments and doctype", html, "<!DOCTYPE html><!-- <i a b> --><i a b>",
         "<!DOCTYPE html><!-- <i a b> --><i a >"},
        {"html: '<' not before a letter is text", html, "a < b <1 c d> <i a b>",
         "a < b <1 c d> <i a >"},
        {"html: names past 100 characters start another attribute", html,
         "<i " + QByteArray(100, 'n') + "m=1>", "<i " + QByteArray(100, 'n') + ">"},
        {"non-ASCII text and names", xml, "<\xc3\xa9 \xc3\xa0='1' b='2'>\xe6\xbc\xa2</\xc3\xa9>",
         "<\xc3\xa9 \xc3\xa0='1'>\xe6\xbc\xa2</\xc3\xa9>"},
        {"empty", xml, "", ""},
    };
    // Every case is checked twice with a bound of one attribute: once on the whole buffer and once
    // byte by byte.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray whole = MarkupAttributeFilter::filter(c.in, c.dialect, c.start, 1);
        EXPECT_EQ(whole.toStdString(), c.out.toStdString());
        EXPECT_EQ(byteByByte(c.in, c.dialect, c.start, 1).toStdString(), c.out.toStdString());
    }
}

// The bounds themselves: the first kKeptAttributes attributes of a tag stay,
// and an XML document keeps its first kKeptNamespaceDeclarations namespace
// declarations; input with nothing to drop comes back as the same bytes.
TEST(MarkupAttributeFilter, KeepsAttributesUpToItsBounds)
{
    // Builds kept + 10 attributes named a0, a1 and so on; the first kept go into keptPart and the
    // rest into droppedPart.
    const int kept = MarkupAttributeFilter::kKeptAttributes;
    QByteArray keptPart, droppedPart;
    for (int i = 0; i < kept + 10; ++i)
        (i < kept ? keptPart : droppedPart) += " a" + QByteArray::number(i) + "=''";
    const QByteArray tag = "<p" + keptPart + droppedPart + ">";
    // Both dialects must stop at the same default bound and keep the attributes in their original
    // order.
    EXPECT_EQ(MarkupAttributeFilter::filter(tag, Dialect::Xml), "<p" + keptPart + ">");
    EXPECT_EQ(MarkupAttributeFilter::filter(tag, Dialect::Html), "<p" + keptPart + ">");

    QByteArray declarations;
    const int namespaces = MarkupAttributeFilter::kKeptNamespaceDeclarations;
    // Each tag carries a single namespace declaration, well under the per-tag bound, so only the
    // document-wide namespace bound can drop any. Every tag stays, but only
    // kKeptNamespaceDeclarations of the declarations remain.
    for (int i = 0; i < namespaces + 5; ++i)
        declarations += "<q xmlns:n" + QByteArray::number(i) + "='u'>";
    const QByteArray filtered = MarkupAttributeFilter::filter(declarations, Dialect::Xml);
    EXPECT_EQ(filtered.count("xmlns"), namespaces);
    EXPECT_EQ(filtered.count("<q"), namespaces + 5);

    const QByteArray plain = "<r a='1'>text</r>";
    // Compares data pointers, not contents: when nothing is dropped, the test expects the very
    // buffer it passed in back, with no copy made.
    EXPECT_EQ(MarkupAttributeFilter::filter(plain, Dialect::Xml).constData(), plain.constData());
}
