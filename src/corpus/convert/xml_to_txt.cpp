// XML and XHTML input files: decoded in the corpus encoding, parsed by
// libxml2's XML parser in recovering mode (malformed markup does not fail the
// file), reduced to their character data (markup_text.h).
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_text.h"

namespace lexmera {

ContentResult convert_xml_to_txt(const QString &path, const ContentReadOptions &options)
{
    Result<QString> text = readTextFile(path, options.encoding, options.decodeErrors());
    if (!text)
        return ContentResult::failure(text.error().message);
    if (text->trimmed().isEmpty())
        return {*text, QString()};
    Result<XmlDocPtr> doc = parseXml(text->toUtf8(), true, true);
    if (!doc)
        return ContentResult::failure(doc.error().message);
    Result<QString> content = xmlTextContent(doc->get());
    if (!content)
        return ContentResult::failure(content.error().message);
    return {std::move(content.value()), QString()};
}

} // namespace lexmera
