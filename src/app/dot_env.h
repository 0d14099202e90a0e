// Loader of ".env" files: lines of NAME=VALUE that become environment
// variables of the process. The AI keys and development switches may come from
// such a file in the per-user folder; the working folder is never searched.
// Interface thread (the process environment is shared by every thread).
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

namespace lexmera {

// The assignments of a ".env" text, in order. A line is "NAME=VALUE" with an
// optional leading "export "; blank lines and lines starting with "#" are
// skipped, as are lines without "=" or with a name that is not letters,
// digits and "_". The value is trimmed; a value in matching single or double
// quotes loses them (a double-quoted value also turns "\n" into a line break),
// and an unquoted value ends at " #".
QVector<QPair<QString, QString>> parseDotEnv(const QByteArray &text);

// Sets every variable of the file at PATH that the environment does not hold
// yet (an existing one, even if empty, is kept). A missing or unreadable file
// sets nothing. Returns the number of variables set.
int loadDotEnv(const QString &path);

} // namespace lexmera
