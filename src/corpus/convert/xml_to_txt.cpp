// XML and XHTML input files: decoded in the corpus encoding, parsed by
// libxml2's XML parser in recovering mode, reduced to their character data
// (markup_text.h). Malformed markup that the parser reads past keeps the file,
// with a warning; markup at which it gives up on the rest fails the file, so
// no text is cut short without a word.
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_text.h"

namespace lexmera {

ContentResult convert_xml_to_txt(const QString &path, const ContentReadOptions &options)
{
    Result<QString> text =
        readTextFile(path, options.encoding, options.decodeErrors(), options.wholeFile);
    if (!text)
        return ContentResult::failure(text.error().message);
    if (text->trimmed().isEmpty())
        return ContentResult::success(*text);
    QString parseProblems, entityProblems;
    Result<XmlDocPtr> doc = parseXml(text->toUtf8(), true, true, &parseProblems);
    if (!doc)
        return ContentResult::failure(doc.error().message);
    text->clear();
    Result<QString> content = xmlTextContent(doc->get(), &entityProblems);
    if (!content)
        return ContentResult::failure(content.error().message);
    return {std::move(content.value()), QString(),
            parseProblems.isEmpty() ? entityProblems : parseProblems};
}

} // namespace lexmera
