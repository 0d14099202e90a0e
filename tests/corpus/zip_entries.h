// Test helper: what a ZIP archive holds, read with libzip: one entry's bytes
// (checking that it is stored, not compressed) and the entry names in order;
// and an archive written member by member, as another tool writes it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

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

// Writes an archive at PATH with MEMBERS (name, bytes) in that order: any
// name, side files of a corpus too. Names ending in "/" are folder members.
inline void writeRawZip(const QString &path, const QVector<QPair<QString, QByteArray>> &members)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto &m : members) {
        const QByteArray name = m.first.toUtf8();
        if (name.endsWith('/')) {
            ASSERT_GE(zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8), 0) << name.constData();
            continue;
        }
        zip_source_t *src = zip_source_buffer(za, m.second.constData(), m.second.size(), 0);
        ASSERT_GE(zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8), 0) << name.constData();
    }
    ASSERT_EQ(zip_close(za), 0);
}

} // namespace lexmera
