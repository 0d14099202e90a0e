// Test helper: the temporary files that downloads into TARGET write beside
// it (".{name}.downloading-{8 hex}"), as full paths; none once every
// download into it has ended.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace lexmera {

inline QStringList downloadTemporaries(const QString &target)
{
    const QFileInfo info(target);
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape("." + info.fileName()) + "\\.downloading-[0-9a-f]{8}"));
    QStringList found;
    const QDir folder(info.absolutePath());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (form.match(name).hasMatch())
            found << folder.filePath(name);
    }
    return found;
}

} // namespace lexmera
