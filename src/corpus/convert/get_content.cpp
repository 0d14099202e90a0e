// Dispatch of an input file to its converter by the lower-cased extension.
// ".htm" is deliberately not HTML: such files are read as plain text.
#include "corpus/convert/get_content.h"

#include "corpus/convert/converters.h"

#include <QFileInfo>

namespace lexmera {

ContentResult get_content(const QString &doc_path, const ContentReadOptions &options)
{
    const QString suffix = QFileInfo(doc_path).suffix().toLower();
    if (suffix == QLatin1String("doc"))
        return convert_doc_to_txt(doc_path);
    if (suffix == QLatin1String("docx"))
        return convert_docx_to_txt(doc_path);
    if (suffix == QLatin1String("html"))
        return convert_html_to_txt(doc_path, options);
    if (suffix == QLatin1String("pdf"))
        return convert_pdf_to_txt(doc_path);
    if (suffix == QLatin1String("srt"))
        return convert_srt_to_txt(doc_path, options);
    if (suffix == QLatin1String("sub"))
        return convert_sub_to_txt(doc_path, options);
    if (suffix == QLatin1String("xml") || suffix == QLatin1String("xhtml"))
        return convert_xml_to_txt(doc_path, options);
    if (suffix == QLatin1String("epub"))
        return convert_epub_to_txt(doc_path, options.encoding);

    Result<QString> text =
        readTextFile(doc_path, options.encoding, options.decodeErrors(), options.wholeFile);
    if (!text)
        return ContentResult::failure(text.error().message);
    return ContentResult::success(*text);
}

} // namespace lexmera
