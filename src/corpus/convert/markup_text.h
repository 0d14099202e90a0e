// libxml2 for the converters: parsing XML and HTML with the safe options (no
// network, no external entities, no DTD loading) and the two text-content
// walks, the XML one (all character data) and the HTML one (no script, style,
// template or ruby annotations). Used by the XML, HTML, DOCX and EPUB
// converters. Thread-safe: each call has its own parser context.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

namespace lexmera {

struct XmlDocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Initialises libxml2 once, from whichever thread comes first; every parser
// of the converters calls it before it makes a context.
void ensureLibxml();

// The failure of the parser CTXT as the converters report it: "Exception: ",
// WHAT ("XML", "HTML"), " parse error: " and libxml2's message with its line.
Error parseFailure(xmlParserCtxtPtr ctxt, const char *what);

// Parses XML BYTES with libxml2's limits relaxed (long text nodes, deep
// nesting). A parse that stops on an entity loop, on memory or on a limit
// fails with libxml2's message even in recovering mode. With TEXT_IS_UTF8 the
// bytes are UTF-8 whatever the declaration says (text decoded by the caller);
// otherwise libxml2 detects the encoding from the mark or declaration.
// Attributes past the filter's bounds (markup_attribute_filter.h) are not read.
// RECOVER keeps going past malformed markup; when the parser nonetheless gives
// up before the end of the input, or a comment, processing instruction or
// CDATA section runs to it, the parse fails with "Exception: XML parse error: "
// naming the error and where reading stopped. When it read past errors to the
// end, PROBLEMS (if given) gets a "Warning: ..." text naming the first of
// them; otherwise it is emptied. Fails with "Exception: "
// and libxml2's message when no document results or it has no root element
// (an empty input included).
Result<XmlDocPtr> parseXml(const QByteArray &bytes, bool textIsUtf8, bool recover,
                           QString *problems = nullptr);

// Parses HTML given as UTF-8 (the declared charset is ignored), tolerating
// malformed markup; NUL bytes are read as blanks. Fails on libxml2's limits
// and when no document results.
Result<XmlDocPtr> parseHtml(const QByteArray &utf8);

// All character data of DOC in document order, CDATA sections and the text of
// internal entities included (in a document with an XHTML DTD, which is never
// read, HTML's named entities too), comments and processing instructions left
// out. Fails, naming the limit, when entities would add more than 4,194,304
// characters or nest more than 8 deep. PROBLEMS (if given) gets a "Warning:
// ..." text naming the first reference whose text could not be given (an
// undeclared or external entity), or is emptied.
Result<QString> xmlTextContent(const xmlDoc *doc, QString *problems = nullptr);

// The text nodes of DOC in document order, leaving out script, style and
// template contents, rt and rp, comments, processing instructions and the
// document type declaration.
QString htmlTextContent(const xmlDoc *doc);

// NODE's local name (no prefix) as a QString, for namespace-blind matching.
QString localName(const xmlNode *node);

// The value of NODE's attribute NAME (no namespace), or a null QString.
QString attributeValue(const xmlNode *node, const char *name);

} // namespace lexmera
