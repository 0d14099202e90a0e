// DOCX input files: the main document part (found through the package's
// relationships) is inflated in chunks straight into libxml2's push parser,
// and every paragraph of its body, those in tables included, gives one line:
// its runs' text, tabs and breaks. No tree is built, so memory follows the
// text the document yields, not the size of its markup; the parser reads the
// part through MarkupAttributeFilter, so its cost stays linear in it. Text boxes and the
// fallback copies of alternate content are not paragraphs of the body and are
// left out.
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_attribute_filter.h"
#include "corpus/convert/markup_text.h"
#include "corpus/convert/zip_reader.h"

#include <libxml/parser.h>

#include <cstring>

namespace lexmera {

namespace {

bool isElement(const xmlNode *n, const char *name)
{
    return n->type == XML_ELEMENT_NODE &&
           xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

bool named(const xmlChar *localName, const char *name)
{
    return strcmp(reinterpret_cast<const char *>(localName), name) == 0;
}

// The walk of the document part, one parser event at a time. Depths count
// elements from 1 (the root); -1 means "not inside one".
struct BodyText
{
    int depth = 0;
    int bodyDepth = -1;      // the body element, a child of the root
    int skipDepth = -1;      // a text box or fallback being left out
    int paragraphDepth = -1; // the outermost paragraph being read
    int textDepth = -1;      // a text run element being read
    bool sawBody = false;
    bool firstParagraph = true;
    QString paragraph;
    QString text;

    void start(const xmlChar *name)
    {
        ++depth;
        if (skipDepth >= 0)
            return;
        if (bodyDepth < 0) {
            if (depth == 2 && !sawBody && named(name, "body")) {
                bodyDepth = depth;
                sawBody = true;
            }
            return;
        }
        if (named(name, "txbxContent") || named(name, "Fallback")) {
            skipDepth = depth;
        } else if (paragraphDepth < 0) {
            if (named(name, "p")) {
                paragraphDepth = depth;
                paragraph.clear();
            }
        } else if (named(name, "t")) {
            textDepth = depth;
        } else if (named(name, "tab")) {
            paragraph.append(QLatin1Char('\t'));
        } else if (named(name, "br") || named(name, "cr")) {
            paragraph.append(QLatin1Char('\n'));
        }
    }

    void end()
    {
        if (depth == skipDepth) {
            skipDepth = -1;
        } else if (depth == textDepth) {
            textDepth = -1;
        } else if (depth == paragraphDepth) {
            if (!firstParagraph)
                text.append(QLatin1Char('\n'));
            text.append(paragraph);
            firstParagraph = false;
            paragraphDepth = -1;
        } else if (depth == bodyDepth) {
            bodyDepth = -1;
        }
        --depth;
    }

    void characters(const xmlChar *chars, int length)
    {
        if (textDepth >= 0 && skipDepth < 0)
            paragraph.append(QString::fromUtf8(reinterpret_cast<const char *>(chars), length));
    }
};

void onStart(void *ctx, const xmlChar *localName, const xmlChar *, const xmlChar *, int,
             const xmlChar **, int, int, const xmlChar **)
{
    static_cast<BodyText *>(ctx)->start(localName);
}

void onEnd(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
{
    static_cast<BodyText *>(ctx)->end();
}

void onCharacters(void *ctx, const xmlChar *chars, int length)
{
    static_cast<BodyText *>(ctx)->characters(chars, length);
}

// The archive path of the main document part: the target of the package's
// officeDocument relationship, "word/document.xml" when there is none.
QString mainDocumentPath(ZipReader &zip)
{
    const QString fallback = QStringLiteral("word/document.xml");
    Result<QByteArray> rels = zip.read(QStringLiteral("_rels/.rels"));
    if (!rels)
        return fallback;
    Result<XmlDocPtr> doc = parseXml(*rels, false, false);
    if (!doc)
        return fallback;
    const xmlNode *root = xmlDocGetRootElement(doc->get());
    for (const xmlNode *n = root ? root->children : nullptr; n; n = n->next) {
        if (isElement(n, "Relationship") &&
            attributeValue(n, "Type").endsWith(QLatin1String("/officeDocument"))) {
            QString target = attributeValue(n, "Target");
            while (target.startsWith(QLatin1Char('/')))
                target.remove(0, 1);
            if (!target.isEmpty() && zip.contains(target))
                return target;
        }
    }
    return fallback;
}

Result<QString> bodyText(ZipReader &zip, const QString &member, const QString &path)
{
    ensureLibxml();
    xmlSAXHandler sax;
    memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onCharacters;
    sax.cdataBlock = onCharacters;
    BodyText walk;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(
        xmlCreatePushParserCtxt(&sax, &walk, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!ctxt)
        return makeError(QStringLiteral("Exception: out of memory"));
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    MarkupAttributeFilter filter(MarkupAttributeFilter::Dialect::Xml);
    const MarkupAttributeFilter::Sink parse = [&](const char *data, qint64 size) {
        if (ctxt->wellFormed)
            xmlParseChunk(ctxt.get(), data, int(size), 0);
    };
    const Status read = zip.stream(member, [&](const char *data, qint64 size) {
        filter.feed(data, size, parse);
        return bool(ctxt->wellFormed);
    });
    filter.finish(parse);
    if (!read)
        return makeError(QStringLiteral("Exception: ") + read.error().message);
    if (ctxt->wellFormed)
        xmlParseChunk(ctxt.get(), nullptr, 0, 1);
    if (!ctxt->wellFormed)
        return parseFailure(ctxt.get(), "XML");
    if (!walk.sawBody)
        return makeError(QStringLiteral("Exception: the document has no body: %1").arg(path));
    return std::move(walk.text);
}

} // namespace

ContentResult convert_docx_to_txt(const QString &path)
{
    Result<ZipReader> zip = ZipReader::open(path);
    if (!zip)
        return ContentResult::exception(zip.error().message);
    Result<QString> text = bodyText(*zip, mainDocumentPath(*zip), path);
    if (!text)
        return ContentResult::failure(text.error().message);
    return ContentResult::success(std::move(text.value()));
}

} // namespace lexmera
