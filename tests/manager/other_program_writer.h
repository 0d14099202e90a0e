// Test helper: another program, not Lexmera (a shell), that writes a file of
// its own and keeps it open for writing, as a browser writes its download's
// "NAME.part": it opens PATH for appending (made when missing), writes FIRST,
// says "ready", then appends each line of its standard input (without the
// line end) until that input ends. It takes no lock of any kind on the file.
// A test checks that the file stays whole and that the writer's descriptor
// still names it: after closeInputAndWait the file holds FIRST and every
// line, in order.
#pragma once

#include "../child_program.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

namespace lexmera {

class OtherProgramWriter : public ChildProgram
{
public:
    OtherProgramWriter(const QString &path, const QByteArray &first)
        : ChildProgram(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("exec 3>>\"$1\" || exit 1; printf %s \"$2\" >&3; "
                                       "echo ready; "
                                       "while IFS= read -r line; do printf %s \"$line\" >&3; "
                                       "done"),
                        QStringLiteral("writer"), path, QString::fromUtf8(first)},
                       "the other program's writer")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
};

} // namespace lexmera
