// Parsing always runs without XML_PARSE_NOENT and XML_PARSE_DTDLOAD and with
// XML_PARSE_NONET, so a document can neither reach the network nor pull in a
// file through an external entity. Internal entities are expanded by the text
// walk itself, within a budget, so that nested entities cannot blow up.
// The parsers run with XML_PARSE_HUGE, so a long text node or deep nesting is
// read whole; what still stops a parse early (an entity loop, memory, libxml2's
// remaining limits) fails the file with libxml2's message instead of leaving a
// recovered document that silently lacks the rest, and so does an entity
// expansion beyond the walk's budget. In recovering mode libxml2 also gives up
// on the rest of a document at some errors (a NUL byte, an unclosed comment, a
// start tag it cannot read, content after the root element); such a parse
// fails as well, while one that reads past its errors to the end of the input
// succeeds with the errors described for the caller to report.
// Every input goes through MarkupAttributeFilter first (entity texts as they
// are declared), so the parsers' cost stays linear in it.
#include "corpus/convert/markup_text.h"

#include "corpus/convert/markup_attribute_filter.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <mutex>

namespace lexmera {

namespace {

// Characters that entity references may add to a document, and how deeply
// entities may refer to entities; beyond either the file fails (an expansion
// bomb).
constexpr int kEntityBudget = 1 << 22;
constexpr int kEntityDepth = 8;

QString describe(const xmlError *error)
{
    const QString message = error->message ? QString::fromUtf8(error->message).trimmed()
                                           : QStringLiteral("error %1").arg(int(error->code));
    return error->line > 0 ? QStringLiteral("line %1: %2").arg(error->line).arg(message) : message;
}

// The errors of one parse on this thread: the first that means text was lost
// to a limit, and the first of the well-formedness errors that recovering
// mode reads past. Namespace errors are not counted: they say nothing about
// the text (and arise where the filter dropped a declaration). libxml2 keeps
// the structured-error handler per thread.
class ParseErrors
{
public:
    ParseErrors() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ParseErrors::record);
    }
    ~ParseErrors() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ParseErrors(const ParseErrors &) = delete;
    ParseErrors &operator=(const ParseErrors &) = delete;

    // "line N: message", or an empty text.
    const QString &firstLimit() const { return m_firstLimit; }
    // A comment, processing instruction or CDATA section that runs to the end
    // of the input: the text after its start is lost.
    const QString &firstUnclosed() const { return m_firstUnclosed; }
    const QString &first() const { return m_first; }
    int count() const { return m_count; }

private:
    static void record(void *self, xmlErrorPtr error)
    {
        auto *errors = static_cast<ParseErrors *>(self);
        if (!error)
            return;
        switch (error->code) {
        case XML_ERR_INTERNAL_ERROR: // "Excessive depth", "Huge input lookup", ...
        case XML_ERR_NO_MEMORY:      // also "huge text node"
        case XML_ERR_ENTITY_LOOP:
        case XML_ERR_NAME_TOO_LONG:
            if (errors->m_firstLimit.isEmpty())
                errors->m_firstLimit = describe(error);
            break;
        case XML_ERR_COMMENT_NOT_FINISHED:
        case XML_ERR_PI_NOT_FINISHED:
        case XML_ERR_CDATA_NOT_FINISHED:
            if (errors->m_firstUnclosed.isEmpty())
                errors->m_firstUnclosed = describe(error);
            break;
        default:
            break;
        }
        if (error->domain != XML_FROM_PARSER || error->level < XML_ERR_ERROR)
            return;
        if (errors->m_count++ == 0)
            errors->m_first = describe(error);
    }

    xmlStructuredErrorFunc m_previous;
    void *m_previousContext;
    QString m_firstLimit;
    QString m_firstUnclosed;
    QString m_first;
    int m_count = 0;
};

// Declares an internal entity with its text filtered as the document is.
void filteredEntityDecl(void *ctx, const xmlChar *name, int type, const xmlChar *publicId,
                        const xmlChar *systemId, xmlChar *content)
{
    if (content && (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY)) {
        const char *text = reinterpret_cast<const char *>(content);
        const QByteArray filtered = MarkupAttributeFilter::filter(
            QByteArray::fromRawData(text, int(strlen(text))), MarkupAttributeFilter::Dialect::Xml,
            type == XML_INTERNAL_PARAMETER_ENTITY ? MarkupAttributeFilter::Start::Declarations
                                                  : MarkupAttributeFilter::Start::Content);
        if (filtered.constData() != text) {
            xmlSAX2EntityDecl(
                ctx, name, type, publicId, systemId,
                reinterpret_cast<xmlChar *>(const_cast<char *>(filtered.constData())));
            return;
        }
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

QString fromXml(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// Walks the subtree below ROOT in document order without recursion (HTML
// documents can nest far deeper than the stack allows). VISIT returns whether
// to enter the node's children.
template <typename Visit> void walk(const xmlNode *root, Visit visit)
{
    const xmlNode *n = root->children;
    while (n) {
        if (visit(n) && n->children && n->type != XML_ENTITY_REF_NODE) {
            n = n->children;
            continue;
        }
        while (n && n != root && !n->next)
            n = n->parent;
        if (!n || n == root)
            return;
        n = n->next;
    }
}

// References whose text a walk could not give: undeclared entities of a
// document whose DTD is not read, and external entities, which are never
// loaded.
struct Unresolved
{
    QString first; // "line N: ..."
    int count = 0;
};

// Whether DOC declares one of the XHTML DTDs, whose entities are HTML's.
bool isXhtml(const xmlDoc *doc)
{
    const xmlDtd *dtd = doc->intSubset;
    return dtd && xmlIsXHTML(dtd->SystemID, dtd->ExternalID) == 1;
}

Status appendXmlText(const xmlDoc *doc, const xmlNode *root, int depth, int *budget, QString *out,
                     Unresolved *unresolved)
{
    const bool xhtml = isXhtml(doc);
    Status status;
    const auto overBudget = [] {
        return makeError(QStringLiteral("Exception: XML entity expansion exceeds the limit of "
                                        "%1 characters")
                             .arg(kEntityBudget));
    };
    walk(root, [&](const xmlNode *n) {
        if (!status)
            return false;
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: {
            const QString text = fromXml(n->content);
            if (depth > 0 && (*budget -= text.size()) < 0) {
                status = overBudget();
                return false;
            }
            out->append(text);
            return false;
        }
        case XML_ENTITY_REF_NODE: {
            const xmlEntity *ent = xmlGetDocEntity(const_cast<xmlDoc *>(doc), n->name);
            const htmlEntityDesc *html = !ent && xhtml ? htmlEntityLookup(n->name) : nullptr;
            if (html) {
                const uint code = html->value;
                out->append(QString::fromUcs4(&code, 1));
                return false;
            }
            if (!ent || ent->etype != XML_INTERNAL_GENERAL_ENTITY) {
                // external entities are never loaded
                if (unresolved->count++ == 0)
                    unresolved->first =
                        QStringLiteral("line %1: the entity '%2' is %3")
                            .arg(xmlGetLineNo(n))
                            .arg(fromXml(n->name), ent ? QStringLiteral("external and not read")
                                                       : QStringLiteral("not declared"));
                return false;
            }
            if (depth >= kEntityDepth) {
                status = makeError(QStringLiteral("Exception: XML entities nest deeper than the "
                                                  "limit of %1 levels")
                                       .arg(kEntityDepth));
                return false;
            }
            if (ent->children) {
                status = appendXmlText(doc, reinterpret_cast<const xmlNode *>(ent), depth + 1,
                                       budget, out, unresolved);
            } else if (ent->content) {
                const QString text = fromXml(ent->content);
                if ((*budget -= text.size()) < 0)
                    status = overBudget();
                else
                    out->append(text);
            }
            return false;
        }
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_NODE:
        case XML_HTML_DOCUMENT_NODE:
            return true;
        default: // comments, processing instructions, DTD, declarations
            return false;
        }
    });
    return status;
}

bool isHiddenHtmlElement(const xmlNode *n)
{
    static const char *const hidden[] = {"script", "style", "template", "rt", "rp"};
    for (const char *name : hidden) {
        if (xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar *>(name)) == 0)
            return true;
    }
    return false;
}

} // namespace

void ensureLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

Error parseFailure(xmlParserCtxtPtr ctxt, const char *what)
{
    const xmlError *err = ctxt ? xmlCtxtGetLastError(ctxt) : nullptr;
    QString message = err && err->message ? QString::fromUtf8(err->message).trimmed()
                                          : QStringLiteral("no document could be read");
    if (err && err->line > 0)
        message = QStringLiteral("line %1: %2").arg(err->line).arg(message);
    return makeError(QStringLiteral("Exception: %1 parse error: %2").arg(what, message));
}

Result<XmlDocPtr> parseXml(const QByteArray &bytes, bool textIsUtf8, bool recover,
                           QString *problems)
{
    ensureLibxml();
    if (problems)
        problems->clear();
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt || !ctxt->sax)
        return makeError(QStringLiteral("Exception: out of memory"));
    ctxt->sax->entityDecl = filteredEntityDecl;
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    if (recover)
        options |= XML_PARSE_RECOVER;
    if (textIsUtf8)
        options |= XML_PARSE_IGNORE_ENC;
    const QByteArray input =
        MarkupAttributeFilter::filter(bytes, MarkupAttributeFilter::Dialect::Xml);
    ParseErrors errors;
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), input.constData(), input.size(), nullptr,
                                    textIsUtf8 ? "UTF-8" : nullptr, options));
    if (!errors.firstLimit().isEmpty())
        return makeError(QStringLiteral("Exception: XML parse error: %1").arg(errors.firstLimit()));
    if (!doc || (!recover && !ctxt->wellFormed) || !xmlDocGetRootElement(doc.get()))
        return parseFailure(ctxt.get(), "XML");
    if (!recover)
        return doc;

    // Read to the end of the input, past errors if any, or given up on the
    // rest: halted, stopped at a NUL byte (which libxml2 takes for the end,
    // even after the root element, without an error) or with content after
    // the root element left unread.
    const xmlParserInput *in = ctxt->input;
    const bool halted = ctxt->disableSAX != 0;
    bool unread = false; // NUL bytes or blanks alone at the end lose nothing
    for (const xmlChar *p = in ? in->cur : nullptr; p && in->end && p < in->end && !unread; ++p)
        unread = *p != 0 && !IS_BLANK_CH(*p);
    if (halted || unread) {
        const int line = in && in->line > 0 ? in->line : 0;
        QString cause = errors.first();
        if (!halted && *in->cur == 0)
            cause = QStringLiteral("line %1: NUL character (U+0000), which XML does not allow")
                        .arg(line);
        if (cause.isEmpty())
            cause = QStringLiteral("the document could not be read to its end");
        return makeError(QStringLiteral("Exception: XML parse error: %1 (reading stopped at line "
                                        "%2; the text after it could not be read)")
                             .arg(cause)
                             .arg(line));
    }
    if (!errors.firstUnclosed().isEmpty())
        return makeError(QStringLiteral("Exception: XML parse error: %1 (it runs to the end of the "
                                        "file, so the text after its start could not be read)")
                             .arg(errors.firstUnclosed()));
    if (problems && !ctxt->wellFormed && errors.count() > 0) {
        *problems = QStringLiteral("Warning: the file was added, but its XML has errors that were "
                                   "read past, so its text may lack what they cover: %1")
                        .arg(errors.first());
        if (errors.count() > 1)
            *problems += QStringLiteral(" (%1 errors in all)").arg(errors.count());
    }
    return doc;
}

Result<XmlDocPtr> parseHtml(const QByteArray &utf8)
{
    ensureLibxml();
    std::unique_ptr<xmlParserCtxt, void (*)(htmlParserCtxtPtr)> ctxt(htmlNewParserCtxt(),
                                                                     htmlFreeParserCtxt);
    if (!ctxt)
        return makeError(QStringLiteral("Exception: out of memory"));
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                        HTML_PARSE_NOWARNING | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE;
    // The HTML parser reads a NUL in text as a blank, but takes one between
    // two tags for the end of the document.
    QByteArray input = utf8;
    if (input.contains('\0'))
        input.replace('\0', ' ');
    input = MarkupAttributeFilter::filter(input, MarkupAttributeFilter::Dialect::Html);
    ParseErrors errors;
    XmlDocPtr doc(
        htmlCtxtReadMemory(ctxt.get(), input.constData(), input.size(), nullptr, "UTF-8", options));
    if (!errors.firstLimit().isEmpty())
        return makeError(
            QStringLiteral("Exception: HTML parse error: %1").arg(errors.firstLimit()));
    if (!doc)
        return parseFailure(ctxt.get(), "HTML");
    return doc;
}

Result<QString> xmlTextContent(const xmlDoc *doc, QString *problems)
{
    QString out;
    int budget = kEntityBudget;
    Unresolved unresolved;
    const Status status =
        appendXmlText(doc, reinterpret_cast<const xmlNode *>(doc), 0, &budget, &out, &unresolved);
    if (!status)
        return status.error();
    if (problems) {
        problems->clear();
        if (unresolved.count > 0) {
            *problems = QStringLiteral("Warning: the file was added, but its XML refers to "
                                       "entities whose text could not be read: %1")
                            .arg(unresolved.first);
            if (unresolved.count > 1)
                *problems += QStringLiteral(" (%1 references in all)").arg(unresolved.count);
        }
    }
    return out;
}

QString htmlTextContent(const xmlDoc *doc)
{
    QString out;
    walk(reinterpret_cast<const xmlNode *>(doc), [&](const xmlNode *n) {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            out.append(fromXml(n->content));
            return false;
        case XML_ELEMENT_NODE:
            return !isHiddenHtmlElement(n);
        default:
            return false;
        }
    });
    return out;
}

QString localName(const xmlNode *node)
{
    return fromXml(node->name);
}

QString attributeValue(const xmlNode *node, const char *name)
{
    xmlChar *value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return QString();
    const QString result = fromXml(value);
    xmlFree(value);
    return result;
}

} // namespace lexmera
