// MicroDVD SUB subtitles: every line loses its "{start}{end}" frame pairs and
// its trailing white space; everything else, style codes included, stays.
#include "corpus/convert/converters.h"

#include <QRegularExpression>
#include <QStringList>

namespace lexmera {

ContentResult convert_sub_to_txt(const QString &path, const ContentReadOptions &options)
{
    Result<QString> text =
        readTextFile(path, options.encoding, options.decodeErrors(), options.wholeFile);
    if (!text)
        return ContentResult::failure(text.error().message);
    static const QRegularExpression framePair(QStringLiteral("\\{[0-9]+\\}\\{[0-9]+\\}"));
    QStringList lines = text->split(QLatin1Char('\n'));
    // A final line end closes the last line; it does not open an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        int end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
        line.remove(framePair);
    }
    return ContentResult::success(lines.join(QLatin1Char('\n')));
}

} // namespace lexmera
