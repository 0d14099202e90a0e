// EPUB input files: the package document named by META-INF/container.xml
// lists the book's items; every (X)HTML item, in manifest order, is decoded
// with the corpus encoding (undecodable bytes become U+FFFD, never an error)
// and reduced to its text by the HTML rule. Item texts are joined with "\n".
// An item listed again under another id is read once, and the book's text
// may not pass kMaxTextLength: a small package cannot make the build read one
// large chapter many times over.
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_text.h"
#include "corpus/convert/zip_reader.h"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace lexmera {

namespace {

const xmlNode *firstElement(const xmlNode *parent, const char *name)
{
    for (const xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && localName(n) == QLatin1String(name))
            return n;
    }
    return nullptr;
}

// The first element named NAME anywhere below PARENT, depth first.
const xmlNode *findElement(const xmlNode *parent, const char *name)
{
    for (const xmlNode *n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (localName(n) == QLatin1String(name))
            return n;
        if (const xmlNode *found = findElement(n, name))
            return found;
    }
    return nullptr;
}

Result<QString> packageDocumentPath(ZipReader &zip)
{
    Result<QByteArray> container = zip.read(QStringLiteral("META-INF/container.xml"));
    if (!container)
        return container.error();
    Result<XmlDocPtr> doc = parseXml(*container, false, false);
    if (!doc)
        return doc.error();
    const xmlNode *rootfile =
        findElement(reinterpret_cast<const xmlNode *>(doc->get()), "rootfile");
    const QString path = rootfile ? attributeValue(rootfile, "full-path") : QString();
    if (path.isEmpty())
        return makeError(QStringLiteral("the container names no package document"));
    return path;
}

// An item's href resolved against the package document's folder.
QString itemPath(const QString &packagePath, const QString &href)
{
    const QString relative =
        QUrl::fromPercentEncoding(href.section(QLatin1Char('#'), 0, 0).toUtf8());
    const int slash = packagePath.lastIndexOf(QLatin1Char('/'));
    const QString base = slash < 0 ? QString() : packagePath.left(slash + 1);
    QString path = QDir::cleanPath(base + relative);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

// The most text one book may give: as much as one archive may unpack to.
constexpr qint64 kMaxTextLength = ZipReader::kMaxUnpackedSize;

bool isDocumentItem(const QString &mediaType)
{
    const QString type = mediaType.trimmed().toLower();
    return type == QLatin1String("application/xhtml+xml") || type == QLatin1String("text/html");
}

} // namespace

ContentResult convert_epub_to_txt(const QString &path, const QString &encoding)
{
    const auto fail = [](const Error &e) { return ContentResult::exception(e.message); };
    Result<ZipReader> zip = ZipReader::open(path);
    if (!zip)
        return fail(zip.error());
    Result<QString> packagePath = packageDocumentPath(*zip);
    if (!packagePath)
        return fail(packagePath.error());
    Result<QByteArray> opf = zip->read(*packagePath);
    if (!opf)
        return fail(opf.error());
    Result<XmlDocPtr> package = parseXml(*opf, false, false);
    if (!package)
        return fail(package.error());
    const xmlNode *manifest = firstElement(xmlDocGetRootElement(package->get()), "manifest");
    if (!manifest)
        return fail(makeError(QStringLiteral("the package document has no manifest")));

    QString text;
    QSet<QString> read;
    for (const xmlNode *item = manifest->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE || localName(item) != QLatin1String("item") ||
            !isDocumentItem(attributeValue(item, "media-type")))
            continue;
        const QString member = itemPath(*packagePath, attributeValue(item, "href"));
        if (read.contains(member))
            continue;
        read.insert(member);
        Result<QByteArray> bytes = zip->read(member);
        if (!bytes)
            return fail(bytes.error());
        Result<QString> html = decodeText(*bytes, encoding, DecodeErrors::Replace);
        if (!html)
            return fail(html.error());
        bytes.value().clear();
        const QString source = normalizeLineEnds(std::move(html.value()));
        QString itemText;
        if (!source.trimmed().isEmpty()) {
            Result<XmlDocPtr> doc = parseHtml(source.toUtf8());
            if (!doc)
                return fail(doc.error());
            itemText = htmlTextContent(doc->get());
        }
        if (read.size() > 1)
            text.append(QLatin1Char('\n'));
        if (text.size() + qint64(itemText.size()) > kMaxTextLength)
            return fail(makeError(QStringLiteral("The file is too large: its text passes %1 "
                                                 "characters ('%2' in %3)")
                                      .arg(kMaxTextLength)
                                      .arg(member, path)));
        text.append(itemText);
    }
    return ContentResult::success(text);
}

} // namespace lexmera
