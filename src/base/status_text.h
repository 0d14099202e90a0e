// Text rules of the main window's reporting surfaces: the one-line form of a
// status message, the status-log entry with its size cap and the time label.
// Pure functions without widgets, so the main window and its tests share them.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace lexmera {

// One line for the status bar: carriage returns count as line breaks, every
// line is trimmed, the lines are joined with one space each (an empty line
// still adds its space) and the result is trimmed again. Any thread.
QString normaliseStatusLine(const QString &message);

// "[yyyy-MM-dd HH:mm:ss] text" with the text unchanged, line breaks included.
QString formatStatusLogEntry(const QDateTime &when, const QString &text);

// Appends the entry and drops the oldest entries until at most maxEntries
// remain (maxEntries below 1 leaves the log empty).
void appendCapped(QStringList &log, const QString &entry, int maxEntries);

// Seconds rounded to four decimals in their shortest form with at least one
// decimal: 2 -> "2.0", 0.12345 -> "0.1235", 2.5 -> "2.5".
QString formatSeconds(double seconds);

// The time label: the label as given (trailing space kept), one space, the
// seconds as formatSeconds writes them and " sec".
QString formatTimeLabel(const QString &label, double seconds);

} // namespace lexmera
