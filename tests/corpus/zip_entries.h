// Test helper: what a ZIP archive holds, read with libzip: one entry's bytes
// (checking that it is stored, not compressed) and the entry names in order.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <zip.h>

namespace lexmera {

// The bytes of entry NAME; "<no archive>" or "<missing>" when there is none.
inline QByteArray zipEntry(const QString &zipPath, const QString &name)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return "<no archive>";
    QByteArray out;
    zip_stat_t st;
    const QByteArray entry = name.toUtf8();
    if (zip_stat(archive, entry.constData(), 0, &st) == 0) {
        EXPECT_EQ(st.comp_method, ZIP_CM_STORE) << entry.constData();
        zip_file_t *file = zip_fopen(archive, entry.constData(), 0);
        out.resize(int(st.size));
        zip_fread(file, out.data(), st.size);
        zip_fclose(file);
    } else {
        out = "<missing>";
    }
    zip_discard(archive);
    return out;
}

inline QStringList zipEntryNames(const QString &zipPath)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return {"<no archive>"};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    zip_discard(archive);
    return names;
}

} // namespace lexmera
