// The filter is a byte-at-a-time reader of markup with a state per construct.
// Its rules for where a construct ends are libxml2's (2.9): XML start tags as
// Name (S Name S? = S? quoted value)* S? /?>, HTML start tags as the HTML
// parser's attribute loop reads them (unquoted values, bare names, bogus
// attributes skipped up to a blank or the tag's end, names cut after 100
// characters), HTML script and style contents raw up to an end tag that
// starts with the element's name. Dropping is decided per attribute, when
// its name has been read, so a kept attribute is handed on whole.
#include "corpus/convert/markup_attribute_filter.h"

#include <cstring>

namespace lexmera {

enum class MarkupAttributeFilter::State {
    Content,
    Lt,                // after '<'
    Bang,              // after "<!", matching "--", "[CDATA[" or "DOCTYPE"
    Comment,           // up to "-->"
    CData,             // up to "]]>"
    Pi,                // up to "?>" (XML) or '>' (HTML)
    XmlEndTag,         // the name of an XML end tag
    XmlEndTagTail,     // blanks, then '>'
    HtmlEndTagStart,   // after "</" in HTML
    HtmlEndTagName,    // the name of an HTML end tag
    HtmlEndTagTail,    // blanks after the name, then '>'
    HtmlEndTagSkip,    // anything else up to '>'
    TagName,           // the name of a start tag
    TagBody,           // between attributes
    TagSlash,          // a '/' in a tag (held)
    AttributeName,     // (held until it ends)
    AfterName,         // blanks, then '=' or the next attribute
    BeforeValue,       // blanks after '='
    QuotedValue,       //
    UnquotedValue,     // HTML
    Bogus,             // HTML: what cannot start an attribute, up to a blank or the end
    BogusSlash,        // HTML: a '/' in a bogus attribute (held)
    RawStart,          // HTML: where the parser looks for an end tag before raw text
    RawStartLt,        // '<' there
    RawText,           // HTML: script or style contents
    RawLt,             // after '<' in raw text
    RawEnd,            // after "</" in raw text, matching the element's name
    Doctype,           //
    DoctypeLiteral,    // XML: a quoted literal of the DOCTYPE
    Subset,            // XML: the internal subset, between declarations
    SubsetLt,          // '<' in the subset (held)
    SubsetBang,        // "<!" in the subset (held), matching "--" or "ATTLIST"
    SubsetComment,     //
    SubsetPi,          //
    SubsetDecl,        // a declaration other than ATTLIST, up to '>'
    SubsetDeclLiteral, // a quoted literal in it
    Attlist,           // an attribute-list declaration, dropped
    AttlistLiteral,    // a quoted literal in it, dropped
    DoctypeTail,       // after the subset's ']', up to '>'
};

namespace {

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

unsigned char lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// libxml2's HTML parser keeps at most this many characters of a name; the
// rest starts the next attribute.
constexpr int kHtmlNameLength = 100;

} // namespace

// Whether MATCHED, with HTML's case-blind keywords when FOLD, is a prefix of
// KEYWORD (at most 8 characters), and whether it is all of it.
bool MarkupAttributeFilter::keywordPrefix(const Name &matched, const char *keyword, bool fold,
                                          bool *whole)
{
    const int n = int(strlen(keyword));
    if (matched.length > n)
        return false;
    for (int i = 0; i < matched.length; ++i) {
        const unsigned char c = uchar(matched.head[i]);
        if ((fold ? lower(c) : c) != uchar(fold ? lower(uchar(keyword[i])) : uchar(keyword[i])))
            return false;
    }
    *whole = matched.length == n;
    return true;
}

bool MarkupAttributeFilter::Name::startsWith(const char *s) const
{
    const int n = int(strlen(s));
    return n <= int(sizeof head) && length >= n && memcmp(head, s, size_t(n)) == 0;
}

bool MarkupAttributeFilter::Name::is(const char *s) const
{
    return length == int(strlen(s)) && startsWith(s);
}

MarkupAttributeFilter::MarkupAttributeFilter(Dialect dialect, Start start, int keptAttributes)
    : m_dialect(dialect), m_keptAttributes(keptAttributes),
      m_state(start == Start::Declarations && dialect == Dialect::Xml ? State::Subset
                                                                      : State::Content)
{
}

bool MarkupAttributeFilter::isNameStart(unsigned char c) const
{
    if (m_dialect == Dialect::Html)
        return isAsciiLetter(c) || c == '_' || c == ':' || c == '.';
    return isAsciiLetter(c) || c == '_' || c == ':' || c >= 0x80;
}

bool MarkupAttributeFilter::isNameChar(unsigned char c) const
{
    if (m_dialect == Dialect::Html)
        return isAsciiLetter(c) || isDigit(c) || c == ':' || c == '-' || c == '_' || c == '.';
    return isAsciiLetter(c) || isDigit(c) || c == ':' || c == '-' || c == '_' || c == '.' ||
           c >= 0x80;
}

MarkupAttributeFilter::Action MarkupAttributeFilter::attributeByte() const
{
    return m_keepAttribute ? Action::Keep : Action::Drop;
}

MarkupAttributeFilter::Action MarkupAttributeFilter::endStartTag(bool selfClosed)
{
    m_state = State::Content;
    if (!selfClosed && m_rawTag) {
        m_rawName = m_rawTag;
        m_state = State::RawStart;
    }
    return Action::Keep;
}

// An attribute starts (its name read when NAMED, else a bogus one): it is kept
// while the tag has room for it and, for a namespace declaration, the
// document too.
MarkupAttributeFilter::Action MarkupAttributeFilter::decideAttribute(bool named)
{
    const bool declaration =
        named && m_dialect == Dialect::Xml && (m_name.is("xmlns") || m_name.startsWith("xmlns:"));
    m_keepAttribute = m_attributes < m_keptAttributes &&
                      (!declaration || m_namespaces < kKeptNamespaceDeclarations);
    if (m_keepAttribute) {
        ++m_attributes;
        if (declaration)
            ++m_namespaces;
    }
    m_heldFate = m_keepAttribute ? HeldFate::Emit : HeldFate::Discard;
    return Action::Reprocess;
}

MarkupAttributeFilter::Action MarkupAttributeFilter::step(unsigned char c)
{
    const bool xml = m_dialect == Dialect::Xml;
    switch (m_state) {
    case State::Content:
        if (c == '<')
            m_state = State::Lt;
        return Action::Keep;

    case State::Lt:
        if (c == '/') {
            m_name.clear();
            m_state = xml ? State::XmlEndTag : State::HtmlEndTagStart;
            return Action::Keep;
        }
        if (c == '?') {
            m_run = 0;
            m_state = State::Pi;
            return Action::Keep;
        }
        if (c == '!') {
            m_matched.clear();
            m_state = State::Bang;
            return Action::Keep;
        }
        if (xml ? isNameStart(c) : isAsciiLetter(c)) {
            m_name.clear();
            m_name.append(char(xml ? c : lower(c)));
            m_attributes = 0;
            m_blankBefore = false;
            m_state = State::TagName;
            return Action::Keep;
        }
        m_state = State::Content;
        return Action::Reprocess;

    case State::Bang: {
        m_matched.append(char(c));
        bool whole = false;
        if (keywordPrefix(m_matched, "--", false, &whole)) {
            if (whole) {
                m_run = 0;
                m_state = State::Comment;
            }
            return Action::Keep;
        }
        if (xml && keywordPrefix(m_matched, "[CDATA[", false, &whole)) {
            if (whole) {
                m_run = 0;
                m_state = State::CData;
            }
            return Action::Keep;
        }
        if (keywordPrefix(m_matched, "DOCTYPE", !xml, &whole)) {
            if (whole)
                m_state = State::Doctype;
            return Action::Keep;
        }
        m_state = State::Content;
        return Action::Reprocess;
    }

    case State::Comment:
    case State::SubsetComment:
        if (c == '>' && m_run >= 2) {
            m_state = m_state == State::Comment ? State::Content : State::Subset;
            return Action::Keep;
        }
        if (c == 0 && !xml) {
            m_state = State::Content;
            return Action::Reprocess;
        }
        m_run = c == '-' ? m_run + 1 : 0;
        return Action::Keep;

    case State::CData:
        if (c == '>' && m_run >= 2)
            m_state = State::Content;
        m_run = c == ']' ? m_run + 1 : 0;
        return Action::Keep;

    case State::Pi:
    case State::SubsetPi:
        if (!xml) {
            if (c == 0) {
                m_state = State::Content;
                return Action::Reprocess;
            }
            if (c == '>')
                m_state = State::Content;
            return Action::Keep;
        }
        if (c == '>' && m_run > 0)
            m_state = m_state == State::Pi ? State::Content : State::Subset;
        m_run = c == '?' ? 1 : 0;
        return Action::Keep;

    case State::XmlEndTag:
        if (isNameChar(c))
            return Action::Keep;
        m_state = State::XmlEndTagTail;
        return Action::Reprocess;

    case State::XmlEndTagTail:
        if (isBlank(c))
            return Action::Keep;
        m_state = State::Content;
        return c == '>' ? Action::Keep : Action::Reprocess;

    case State::HtmlEndTagStart:
        if (isNameStart(c)) {
            m_name.clear();
            m_name.append(char(lower(c)));
            m_state = State::HtmlEndTagName;
            return Action::Keep;
        }
        m_endTagAtRawStart = false;
        m_state = m_rawName ? State::RawText : State::Content;
        return Action::Reprocess;

    case State::HtmlEndTagName:
        if (isNameChar(c) && m_name.length < kHtmlNameLength) {
            m_name.append(char(lower(c)));
            return Action::Keep;
        }
        // Where raw text starts, an end tag of any open element closes the
        // script or style element too; which elements are open is the
        // parser's business, so any name is taken to close it.
        if (m_rawName && (m_name.is(m_rawName) || m_endTagAtRawStart))
            m_rawName = nullptr;
        m_endTagAtRawStart = false;
        m_state = State::HtmlEndTagTail;
        return Action::Reprocess;

    case State::HtmlEndTagTail:
    case State::HtmlEndTagSkip:
        if (c == '>' || c == 0) {
            m_state = m_rawName ? State::RawStart : State::Content;
            return c == '>' ? Action::Keep : Action::Reprocess;
        }
        if (m_state == State::HtmlEndTagTail && !isBlank(c))
            m_state = State::HtmlEndTagSkip;
        return Action::Keep;

    case State::TagName:
        if (isNameChar(c) && (xml || m_name.length < kHtmlNameLength)) {
            m_name.append(char(xml ? c : lower(c)));
            return Action::Keep;
        }
        m_rawTag = nullptr;
        if (!xml && m_name.is("script"))
            m_rawTag = "script";
        else if (!xml && m_name.is("style"))
            m_rawTag = "style";
        m_state = State::TagBody;
        return Action::Reprocess;

    case State::TagBody:
        if (isBlank(c)) {
            m_blankBefore = true;
            return m_attributes < m_keptAttributes ? Action::Keep : Action::Drop;
        }
        if (c == '>')
            return endStartTag(false);
        if (c == '/') {
            m_state = State::TagSlash;
            return Action::Hold;
        }
        if (c == 0 || (xml && (!isNameStart(c) || !m_blankBefore))) {
            // The tag ends without '>' (HTML) or is malformed (XML): the
            // parser goes on with the content from here.
            m_state = State::Content;
            return Action::Reprocess;
        }
        if (isNameStart(c)) {
            m_name.clear();
            m_name.append(char(xml ? c : lower(c)));
            m_state = State::AttributeName;
            return Action::Hold;
        }
        m_state = State::Bogus;
        decideAttribute(false);
        return Action::Reprocess;

    case State::TagSlash:
        if (c == '>') {
            m_heldFate = HeldFate::Emit;
            return endStartTag(true);
        }
        if (xml) {
            m_heldFate = HeldFate::Emit;
            m_state = State::Content;
            return Action::Reprocess;
        }
        // HTML: the '/' starts a bogus attribute.
        m_state = State::Bogus;
        return decideAttribute(false);

    case State::AttributeName:
        if (isNameChar(c) && (xml || m_name.length < kHtmlNameLength)) {
            m_name.append(char(xml ? c : lower(c)));
            return Action::Hold;
        }
        m_state = State::AfterName;
        return decideAttribute(true);

    case State::AfterName:
        if (isBlank(c))
            return attributeByte();
        if (c == '=') {
            m_state = State::BeforeValue;
            return attributeByte();
        }
        m_state = xml ? State::Content : State::TagBody;
        return Action::Reprocess;

    case State::BeforeValue:
        if (isBlank(c))
            return attributeByte();
        if (c == '"' || c == '\'') {
            m_quote = char(c);
            m_state = State::QuotedValue;
            return attributeByte();
        }
        if (xml)
            m_state = State::Content;
        else if (c == '>' || c == 0)
            m_state = State::TagBody;
        else
            m_state = State::UnquotedValue;
        return Action::Reprocess;

    case State::QuotedValue:
        if (c == uchar(m_quote)) {
            m_blankBefore = false;
            m_state = State::TagBody;
            return attributeByte();
        }
        if (c == 0 || (xml && c == '<')) {
            m_state = xml ? State::Content : State::TagBody;
            return Action::Reprocess;
        }
        return attributeByte();

    case State::UnquotedValue:
        if (isBlank(c) || c == '>' || c == 0) {
            m_state = State::TagBody;
            return Action::Reprocess;
        }
        return attributeByte();

    case State::Bogus:
        if (isBlank(c) || c == '>' || c == 0) {
            m_state = State::TagBody;
            return Action::Reprocess;
        }
        if (c == '/') {
            m_state = State::BogusSlash;
            return Action::Hold;
        }
        return attributeByte();

    case State::BogusSlash:
        if (c == '>') {
            m_heldFate = HeldFate::Emit;
            return endStartTag(true);
        }
        m_heldFate = m_keepAttribute ? HeldFate::Emit : HeldFate::Discard;
        m_state = State::Bogus;
        return Action::Reprocess;

    case State::RawStart:
        if (c != '<') {
            m_state = State::RawText;
            return Action::Reprocess;
        }
        m_state = State::RawStartLt;
        return Action::Keep;

    case State::RawStartLt:
        if (c == '/') {
            m_endTagAtRawStart = true;
            m_state = State::HtmlEndTagStart;
            return Action::Keep;
        }
        m_state = State::RawLt;
        return Action::Reprocess;

    case State::RawText:
        if (c == '<')
            m_state = State::RawLt;
        return Action::Keep;

    case State::RawLt:
        if (c == '/') {
            m_name.clear();
            m_state = State::RawEnd;
        } else if (c != '<') {
            m_state = State::RawText;
        }
        return Action::Keep;

    case State::RawEnd:
        if (m_name.length < int(strlen(m_rawName)) && lower(c) == uchar(m_rawName[m_name.length])) {
            m_name.append(char(lower(c)));
            if (m_name.length == int(strlen(m_rawName)))
                m_state = State::HtmlEndTagName;
            return Action::Keep;
        }
        m_state = State::RawText;
        return Action::Reprocess;

    case State::Doctype:
        if (c == '>') {
            m_state = State::Content;
        } else if (!xml) {
            if (c == 0) {
                m_state = State::Content;
                return Action::Reprocess;
            }
        } else if (c == '"' || c == '\'') {
            m_quote = char(c);
            m_state = State::DoctypeLiteral;
        } else if (c == '[') {
            m_state = State::Subset;
        }
        return Action::Keep;

    case State::DoctypeLiteral:
        if (c == uchar(m_quote))
            m_state = State::Doctype;
        return Action::Keep;

    case State::Subset:
        if (c == ']') {
            m_state = State::DoctypeTail;
        } else if (c == '<') {
            m_state = State::SubsetLt;
            return Action::Hold;
        }
        return Action::Keep;

    case State::SubsetLt:
        m_heldFate = HeldFate::Emit;
        if (c == '!') {
            m_heldFate = HeldFate::None;
            m_matched.clear();
            m_state = State::SubsetBang;
            return Action::Hold;
        }
        if (c == '?') {
            m_run = 0;
            m_state = State::SubsetPi;
            return Action::Keep;
        }
        m_state = State::Subset;
        return Action::Reprocess;

    case State::SubsetBang: {
        Name matched = m_matched;
        matched.append(char(c));
        bool whole = false;
        if (keywordPrefix(matched, "--", false, &whole)) {
            m_matched = matched;
            if (!whole)
                return Action::Hold;
            m_heldFate = HeldFate::Emit;
            m_run = 0;
            m_state = State::SubsetComment;
            return Action::Keep;
        }
        if (keywordPrefix(matched, "ATTLIST", false, &whole)) {
            m_matched = matched;
            if (!whole)
                return Action::Hold;
            m_heldFate = HeldFate::Discard;
            m_state = State::Attlist;
            return Action::Drop;
        }
        m_heldFate = HeldFate::Emit;
        m_state = State::SubsetDecl;
        return Action::Reprocess;
    }

    case State::SubsetDecl:
    case State::Attlist: {
        const bool attlist = m_state == State::Attlist;
        if (c == '>') {
            m_state = State::Subset;
        } else if (c == '"' || c == '\'') {
            m_quote = char(c);
            m_state = attlist ? State::AttlistLiteral : State::SubsetDeclLiteral;
        }
        return attlist ? Action::Drop : Action::Keep;
    }

    case State::SubsetDeclLiteral:
    case State::AttlistLiteral: {
        const bool attlist = m_state == State::AttlistLiteral;
        if (c == uchar(m_quote))
            m_state = attlist ? State::Attlist : State::SubsetDecl;
        return attlist ? Action::Drop : Action::Keep;
    }

    case State::DoctypeTail:
        if (c == '>')
            m_state = State::Content;
        return Action::Keep;
    }
    return Action::Keep;
}

void MarkupAttributeFilter::feed(const char *data, qint64 size, const Sink &sink)
{
    // Bytes [runStart, i) are handed on (when inRun); bytes held in this
    // chunk are [holdStart, i), after those held from earlier chunks in
    // m_held. A held span that is kept joins the run, so input with nothing
    // to drop goes out as one span.
    qint64 runStart = 0;
    bool inRun = m_held.isEmpty();
    qint64 holdStart = -1;
    const auto endRun = [&](qint64 at) {
        if (inRun && at > runStart)
            sink(data + runStart, at - runStart);
        inRun = false;
    };
    const auto startRun = [&](qint64 at) {
        if (!inRun) {
            inRun = true;
            runStart = at;
        }
    };
    qint64 i = 0;
    while (i < size) {
        if (m_state == State::Content || m_state == State::RawText) {
            // Text: nothing to decide up to the next '<'.
            startRun(i);
            const void *lt = memchr(data + i, '<', size_t(size - i));
            if (!lt) {
                i = size;
                break;
            }
            i = static_cast<const char *>(lt) - data;
        }
        // Runs within a tag that need no decision byte by byte.
        if (m_state == State::TagName || m_state == State::AttributeName) {
            const bool xml = m_dialect == Dialect::Xml;
            qint64 j = i;
            while (j < size && isNameChar(uchar(data[j])) &&
                   (xml || m_name.length < kHtmlNameLength)) {
                m_name.append(char(xml ? uchar(data[j]) : lower(uchar(data[j]))));
                ++j;
            }
            if (j > i) {
                if (m_state == State::TagName)
                    startRun(i);
                else if (holdStart < 0)
                    holdStart = i;
                i = j;
                continue;
            }
        } else if (m_state == State::QuotedValue && m_keepAttribute) {
            const char stop = m_dialect == Dialect::Xml ? '<' : '\0';
            qint64 j = i;
            while (j < size && data[j] != m_quote && data[j] != stop && data[j] != '\0')
                ++j;
            if (j > i) {
                startRun(i);
                i = j;
                continue;
            }
        }
        m_heldFate = HeldFate::None;
        const Action action = step(uchar(data[i]));
        if (m_heldFate != HeldFate::None && (holdStart >= 0 || !m_held.isEmpty())) {
            const qint64 heldHere = holdStart >= 0 ? holdStart : i;
            if (m_heldFate == HeldFate::Discard) {
                endRun(heldHere);
            } else {
                if (!m_held.isEmpty()) {
                    endRun(heldHere);
                    sink(m_held.constData(), m_held.size());
                }
                startRun(heldHere);
            }
            m_held.clear();
            holdStart = -1;
        }
        switch (action) {
        case Action::Keep:
            startRun(i);
            ++i;
            break;
        case Action::Drop:
            endRun(i);
            if (data[i] == '\n')
                sink("\n", 1);
            ++i;
            break;
        case Action::Hold:
            if (holdStart < 0)
                holdStart = i;
            ++i;
            break;
        case Action::Reprocess:
            break;
        }
    }
    if (holdStart >= 0) {
        endRun(holdStart);
        m_held.append(data + holdStart, int(size - holdStart));
    } else if (inRun && size > runStart) {
        sink(data + runStart, size - runStart);
    }
}

void MarkupAttributeFilter::finish(const Sink &sink)
{
    if (!m_held.isEmpty())
        sink(m_held.constData(), m_held.size());
    m_held.clear();
}

QByteArray MarkupAttributeFilter::filter(const QByteArray &bytes, Dialect dialect, Start start,
                                         int keptAttributes)
{
    MarkupAttributeFilter filter(dialect, start, keptAttributes);
    // Spans that continue the input where the last one ended need no copy
    // until the first gap.
    qint64 same = 0;
    bool copied = false;
    QByteArray out;
    const Sink sink = [&](const char *data, qint64 size) {
        if (!copied && data == bytes.constData() + same) {
            same += size;
            return;
        }
        if (!copied) {
            out.reserve(bytes.size());
            out.append(bytes.constData(), int(same));
            copied = true;
        }
        out.append(data, int(size));
    };
    filter.feed(bytes.constData(), bytes.size(), sink);
    filter.finish(sink);
    if (copied)
        return out;
    return same == bytes.size() ? bytes : bytes.left(int(same));
}

} // namespace lexmera
