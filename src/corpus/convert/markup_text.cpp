// Parsing always runs without XML_PARSE_NOENT and XML_PARSE_DTDLOAD and with
// XML_PARSE_NONET, so a document can neither reach the network nor pull in a
// file through an external entity. Internal entities are expanded by the text
// walk itself, within a budget, so that nested entities cannot blow up.
// The parsers run with XML_PARSE_HUGE, so a long text node or deep nesting is
// read whole; what still stops a parse early (an entity loop, memory, libxml2's
// remaining limits) fails the file with libxml2's message instead of leaving a
// recovered document that silently lacks the rest, and so does an entity
// expansion beyond the walk's budget.
#include "corpus/convert/markup_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <mutex>

namespace lexmera {

namespace {

// Characters that entity references may add to a document, and how deeply
// entities may refer to entities; beyond either the file fails (an expansion
// bomb).
constexpr int kEntityBudget = 1 << 22;
constexpr int kEntityDepth = 8;

// The errors of one parse on this thread that mean text was lost to a limit
// rather than to malformed markup, which recovering mode is there to pass.
// libxml2 keeps the structured-error handler per thread.
class LimitErrors
{
public:
    LimitErrors() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &LimitErrors::record);
    }
    ~LimitErrors() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    LimitErrors(const LimitErrors &) = delete;
    LimitErrors &operator=(const LimitErrors &) = delete;

    // The first such error as "line N: message", or an empty text.
    const QString &first() const { return m_first; }

private:
    static void record(void *self, xmlErrorPtr error)
    {
        auto *errors = static_cast<LimitErrors *>(self);
        if (!error || !errors->m_first.isEmpty())
            return;
        switch (error->code) {
        case XML_ERR_INTERNAL_ERROR: // "Excessive depth", "Huge input lookup", ...
        case XML_ERR_NO_MEMORY:      // also "huge text node"
        case XML_ERR_ENTITY_LOOP:
        case XML_ERR_NAME_TOO_LONG:
            break;
        default:
            return;
        }
        const QString message = error->message ? QString::fromUtf8(error->message).trimmed()
                                               : QStringLiteral("error %1").arg(int(error->code));
        errors->m_first =
            error->line > 0 ? QStringLiteral("line %1: %2").arg(error->line).arg(message) : message;
    }

    xmlStructuredErrorFunc m_previous;
    void *m_previousContext;
    QString m_first;
};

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

Status appendXmlText(const xmlDoc *doc, const xmlNode *root, int depth, int *budget, QString *out)
{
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
            if (!ent || ent->etype != XML_INTERNAL_GENERAL_ENTITY)
                return false; // external entities are never loaded
            if (depth >= kEntityDepth) {
                status = makeError(QStringLiteral("Exception: XML entities nest deeper than the "
                                                  "limit of %1 levels")
                                       .arg(kEntityDepth));
                return false;
            }
            if (ent->children) {
                status = appendXmlText(doc, reinterpret_cast<const xmlNode *>(ent), depth + 1,
                                       budget, out);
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

Result<XmlDocPtr> parseXml(const QByteArray &bytes, bool textIsUtf8, bool recover)
{
    ensureLibxml();
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt)
        return makeError(QStringLiteral("Exception: out of memory"));
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    if (recover)
        options |= XML_PARSE_RECOVER;
    if (textIsUtf8)
        options |= XML_PARSE_IGNORE_ENC;
    LimitErrors limits;
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), bytes.size(), nullptr,
                                    textIsUtf8 ? "UTF-8" : nullptr, options));
    if (!limits.first().isEmpty())
        return makeError(QStringLiteral("Exception: XML parse error: %1").arg(limits.first()));
    if (!doc || (!recover && !ctxt->wellFormed) || !xmlDocGetRootElement(doc.get()))
        return parseFailure(ctxt.get(), "XML");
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
    LimitErrors limits;
    XmlDocPtr doc(
        htmlCtxtReadMemory(ctxt.get(), utf8.constData(), utf8.size(), nullptr, "UTF-8", options));
    if (!limits.first().isEmpty())
        return makeError(QStringLiteral("Exception: HTML parse error: %1").arg(limits.first()));
    if (!doc)
        return parseFailure(ctxt.get(), "HTML");
    return doc;
}

Result<QString> xmlTextContent(const xmlDoc *doc)
{
    QString out;
    int budget = kEntityBudget;
    const Status status =
        appendXmlText(doc, reinterpret_cast<const xmlNode *>(doc), 0, &budget, &out);
    if (!status)
        return status.error();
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
