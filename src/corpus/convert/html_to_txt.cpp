// HTML input files: decoded in the corpus encoding, parsed by libxml2's
// tolerant HTML parser, reduced to their visible text (markup_text.h).
#include "corpus/convert/converters.h"
#include "corpus/convert/markup_text.h"

namespace lexmera {

ContentResult convert_html_to_txt(const QString &path, const ContentReadOptions &options)
{
    Result<QString> text =
        readTextFile(path, options.encoding, options.decodeErrors(), options.wholeFile);
    if (!text)
        return ContentResult::failure(text.error().message);
    if (text->trimmed().isEmpty())
        return ContentResult::success(*text);
    Result<XmlDocPtr> doc = parseHtml(text->toUtf8());
    if (!doc)
        return ContentResult::failure(doc.error().message);
    return ContentResult::success(htmlTextContent(doc->get()));
}

} // namespace lexmera
