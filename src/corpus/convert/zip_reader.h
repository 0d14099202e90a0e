// Read-only access to the members of a ZIP archive (DOCX and EPUB files)
// through libzip. Move-only; the archive is closed with the object. One
// reader belongs to one thread at a time.
#pragma once

#include "app/result.h"

#include <QByteArray>
#include <QString>

struct zip;

namespace lexmera {

class ZipReader
{
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(ZipReader &&other) noexcept;
    ZipReader &operator=(ZipReader &&other) noexcept;
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens PATH. Fails with a message naming the path and libzip's reason.
    static Result<ZipReader> open(const QString &path);

    bool contains(const QString &member) const;

    // The uncompressed bytes of MEMBER (a path inside the archive, "/"
    // separated). Fails when it is missing, damaged or larger than the limit
    // that guards against decompression bombs.
    Result<QByteArray> read(const QString &member) const;

private:
    explicit ZipReader(zip *archive, QString path) : m_zip(archive), m_path(std::move(path)) {}
    zip *m_zip = nullptr;
    QString m_path;
};

} // namespace lexmera
