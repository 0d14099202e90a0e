// SRT files that reach the converter directly (a quick corpus, for example):
// decoded with the corpus encoding and the error mode, then parsed and
// rendered by the transcript code (corpus/convert/srt.h), one line per subtitle.
#include "corpus/convert/converters.h"
#include "corpus/convert/srt.h"

namespace lexmera {

ContentResult convert_srt_to_txt(const QString &path, const ContentReadOptions &options)
{
    Result<QString> text =
        readTextFile(path, options.encoding, options.decodeErrors(), options.wholeFile);
    if (!text)
        return ContentResult::failure(text.error().message);
    Result<SrtSegments> segments = parse_srt_text(*text);
    if (!segments)
        return ContentResult::failure(QStringLiteral("Exception: ") + segments.error().message);
    return ContentResult::success(render_document_text(*segments));
}

} // namespace lexmera
