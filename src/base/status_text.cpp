// Text rules of the status line, the status log and the time label.
#include "base/status_text.h"

#include <cmath>

namespace lexmera {

QString normaliseStatusLine(const QString &message)
{
    QString text = message;
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList trimmed;
    trimmed.reserve(lines.size());
    for (const QString &line : lines)
        trimmed.append(line.trimmed());
    return trimmed.join(QLatin1Char(' ')).trimmed();
}

QString formatStatusLogEntry(const QDateTime &when, const QString &text)
{
    return QStringLiteral("[%1] %2").arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                         text);
}

void appendCapped(QStringList &log, const QString &entry, int maxEntries)
{
    log.append(entry);
    const int excess = log.size() - std::max(maxEntries, 0);
    if (excess > 0)
        log.erase(log.begin(), log.begin() + excess);
}

QString formatSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return QString::number(seconds);
    // Fixed notation with four decimals is correctly rounded from the binary
    // value, so 0.12345 becomes 0.1235 as a reader of the label expects.
    QString text = QString::number(seconds, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('0'));
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

QString formatTimeLabel(const QString &label, double seconds)
{
    return label + QLatin1Char(' ') + formatSeconds(seconds) + QStringLiteral(" sec");
}

} // namespace lexmera
