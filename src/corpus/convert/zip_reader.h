// Read-only access to the members of a ZIP archive (DOCX and EPUB files)
// through libzip. Members are inflated in chunks, never trusting the sizes
// the archive declares, and the members read from one archive may unpack to
// at most kMaxUnpackedSize bytes together (however many are read, whatever
// the archive's size on disk), so a small file that inflates to gigabytes (a
// decompression bomb) is refused as too large before it takes the memory.
// Move-only; the archive is closed with the object. One reader belongs to
// one thread at a time.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct zip;

namespace lexmera {

class ZipReader
{
public:
    // What all members read from one archive may unpack to together: 256 MiB
    // (268,435,456 bytes); exactly this much is read.
    static constexpr qint64 kMaxUnpackedSize = qint64(256) << 20;

    ZipReader() = default;
    ~ZipReader();
    ZipReader(ZipReader &&other) noexcept;
    ZipReader &operator=(ZipReader &&other) noexcept;
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens PATH through openInputFile (a named pipe or a device is
    // refused without waiting on it). Fails with openInputFile's message, or
    // with one naming the path and libzip's reason. MAX_UNPACKED is the
    // limit of what its members unpack to (a test's smaller one).
    static Result<ZipReader> open(const QString &path, qint64 maxUnpacked = kMaxUnpackedSize);

    bool contains(const QString &member) const;

    // Hands the unpacked bytes of MEMBER (a path inside the archive, "/"
    // separated) to SINK in order, chunk by chunk; SINK returns false to stop
    // (the read then succeeds with what was handed over). Fails when the
    // member is missing or damaged, when it ends before its declared size, or
    // when the archive's unpacked bytes would pass the limit: "The file is
    // too large to be read: its contents unpack to more than 256 MiB
    // (268,435,456 bytes), the limit for a DOCX or EPUB file ('{member}' in
    // {path})."
    Status stream(const QString &member, const std::function<bool(const char *, qint64)> &sink);

    // The unpacked bytes of MEMBER, with the failures of stream().
    Result<QByteArray> read(const QString &member);

private:
    ZipReader(zip *archive, QString path, qint64 maxUnpacked)
        : m_zip(archive), m_path(std::move(path)), m_maxUnpacked(maxUnpacked)
    {
    }
    zip *m_zip = nullptr;
    QString m_path;
    qint64 m_maxUnpacked = kMaxUnpackedSize;
    qint64 m_unpacked = 0; // bytes unpacked from this archive so far
};

} // namespace lexmera
