// What libxml2 is handed of an XML or HTML input: its bytes as they are, less
// the attributes of a start tag past its first kKeptAttributes, the namespace
// declarations of an XML document past its first kKeptNamespaceDeclarations
// and the attribute-list declarations of a DTD. libxml2 checks every attribute
// of a tag against all earlier ones, and every element against the defaults
// its DTD gives it, so such markup costs time that grows with the square of
// its size; none of it is text, which is all the converters take. Line breaks
// inside what is dropped are kept, so libxml2's line numbers stay the file's.
//
// The filter reads markup as libxml2 does (tags, comments, CDATA sections,
// processing instructions, the DOCTYPE with its internal subset and, in HTML,
// the raw contents of script and style). Where a tag is malformed in XML it
// stops dropping there and hands the rest on as it is, leaving the error to
// the parser. Used by markup_text.cpp and the DOCX converter; one object reads
// one input, on one thread.
#pragma once

#include <QByteArray>

#include <functional>

namespace lexmera {

class MarkupAttributeFilter
{
public:
    enum class Dialect { Xml, Html };
    // Where the input starts: in document content (a document, the text of a
    // general entity) or among DTD declarations (the text of a parameter
    // entity).
    enum class Start { Content, Declarations };

    // Far above what real documents use: an OOXML root declares about forty
    // namespaces, an HTML tag rarely has twenty attributes.
    static constexpr int kKeptAttributes = 64;
    static constexpr int kKeptNamespaceDeclarations = 256;

    using Sink = std::function<void(const char *data, qint64 size)>;

    explicit MarkupAttributeFilter(Dialect dialect, Start start = Start::Content,
                                   int keptAttributes = kKeptAttributes);

    // Hands what the parser should read of the next SIZE bytes of the input
    // to SINK, in order, mostly as spans of DATA. A byte whose fate depends
    // on the bytes after it is held until they come.
    void feed(const char *data, qint64 size, const Sink &sink);

    // The input has ended: hands on what is still held.
    void finish(const Sink &sink);

    // All of BYTES through a new filter; BYTES itself (shared, not copied)
    // when nothing is left out.
    static QByteArray filter(const QByteArray &bytes, Dialect dialect, Start start = Start::Content,
                             int keptAttributes = kKeptAttributes);

private:
    // The first characters of a name or keyword being read (all the filter
    // compares) and its whole length.
    struct Name
    {
        char head[8] = {};
        int length = 0;

        void clear() { length = 0; }
        void append(char c)
        {
            if (length < int(sizeof head))
                head[length] = c;
            ++length;
        }
        bool startsWith(const char *s) const;
        bool is(const char *s) const;
    };

    enum class State;
    enum class Action { Keep, Drop, Hold, Reprocess };
    // What becomes of the held bytes once a step has decided.
    enum class HeldFate { None, Emit, Discard };

    Action step(unsigned char c);
    Action endStartTag(bool selfClosed);
    Action decideAttribute(bool named);
    Action attributeByte() const;
    bool isNameStart(unsigned char c) const;
    bool isNameChar(unsigned char c) const;
    static bool keywordPrefix(const Name &matched, const char *keyword, bool fold, bool *whole);

    Dialect m_dialect;
    int m_keptAttributes;
    State m_state;
    QByteArray m_held; // bytes whose fate is not known yet
    HeldFate m_heldFate = HeldFate::None;
    Name m_name;                     // the tag or attribute name being read (HTML: lower case)
    const char *m_rawTag = nullptr;  // HTML: the start tag being read is a script or style tag
    const char *m_rawName = nullptr; // HTML: the script or style element whose text is raw
    Name m_matched;                  // the part of a keyword matched so far
    int m_attributes = 0;            // attributes kept in the current tag
    int m_namespaces = 0;            // namespace declarations kept in the document
    int m_run = 0;                   // '-', ']' or '?' just before, in comments, CDATA and PIs
    char m_quote = 0;                // the quote of the literal or value being read
    bool m_keepAttribute = true;
    bool m_endTagAtRawStart = false; // HTML: the end tag being read came where raw text starts
    bool m_blankBefore = false;      // XML: a blank since the tag name or last value
};

} // namespace lexmera
