// DOCX input files: the main document part (found through the package's
// relationships) is parsed as XML and every paragraph of its body, those in
// tables included, gives one line: its runs' text, tabs and breaks. Text
// boxes and the fallback copies of alternate content are not paragraphs of
// the body and are left out.
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_text.h"
#include "corpus/convert/zip_reader.h"

#include <QStringList>

namespace lexmera {

namespace {

bool isElement(const xmlNode *n, const char *name)
{
    return n->type == XML_ELEMENT_NODE &&
           xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

bool isSkipped(const xmlNode *n)
{
    return isElement(n, "txbxContent") || isElement(n, "Fallback");
}

void appendRunText(const xmlNode *parent, QString *out)
{
    for (const xmlNode *n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || isSkipped(n))
            continue;
        if (isElement(n, "t")) {
            xmlChar *text = xmlNodeGetContent(n);
            if (text) {
                out->append(QString::fromUtf8(reinterpret_cast<const char *>(text)));
                xmlFree(text);
            }
        } else if (isElement(n, "tab")) {
            out->append(QLatin1Char('\t'));
        } else if (isElement(n, "br") || isElement(n, "cr")) {
            out->append(QLatin1Char('\n'));
        } else {
            appendRunText(n, out);
        }
    }
}

void collectParagraphs(const xmlNode *parent, QStringList *paragraphs)
{
    for (const xmlNode *n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || isSkipped(n))
            continue;
        if (isElement(n, "p")) {
            QString text;
            appendRunText(n, &text);
            paragraphs->append(text);
        } else {
            collectParagraphs(n, paragraphs);
        }
    }
}

const xmlNode *findChild(const xmlNode *parent, const char *name)
{
    for (const xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
        if (isElement(n, name))
            return n;
    }
    return nullptr;
}

// The archive path of the main document part: the target of the package's
// officeDocument relationship, "word/document.xml" when there is none.
QString mainDocumentPath(const ZipReader &zip)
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

} // namespace

ContentResult convert_docx_to_txt(const QString &path)
{
    Result<ZipReader> zip = ZipReader::open(path);
    if (!zip)
        return ContentResult::failure(QStringLiteral("Exception: ") + zip.error().message);
    Result<QByteArray> xml = zip->read(mainDocumentPath(*zip));
    if (!xml)
        return ContentResult::failure(QStringLiteral("Exception: ") + xml.error().message);
    Result<XmlDocPtr> doc = parseXml(*xml, false, false);
    if (!doc)
        return ContentResult::failure(doc.error().message);
    const xmlNode *body = findChild(xmlDocGetRootElement(doc->get()), "body");
    if (!body)
        return ContentResult::failure(
            QStringLiteral("Exception: the document has no body: %1").arg(path));
    QStringList paragraphs;
    collectParagraphs(body, &paragraphs);
    return {paragraphs.join(QLatin1Char('\n')), QString()};
}

} // namespace lexmera
