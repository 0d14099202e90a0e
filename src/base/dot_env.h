// Reader of ".env" files: lines of NAME=VALUE that stand in for environment
// variables the process does not have; they are read, never exported, so a
// child process inherits none of them. The AI keys and base addresses may
// come from such a file in the per-user folder; the working folder is never
// searched. Any thread (the environment is only read).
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

// The value of NAME for this process without changing its environment: the
// environment's value when the variable is set (even to the empty text),
// else the first assignment of NAME in the file at PATH, read now. A null
// QString when neither holds it. Any thread.
QString environmentOrDotEnv(const QString &path, const QString &name);

} // namespace lexmera
