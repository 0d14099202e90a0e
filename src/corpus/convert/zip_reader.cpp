// libzip wrapper for the DOCX and EPUB converters.
#include "corpus/convert/zip_reader.h"

#include "corpus/convert/input_file.h"

#include <QLocale>

#include <zip.h>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <utility>
#include <vector>

namespace lexmera {

namespace {

// Each member is inflated through one buffer of 64 KiB, so the memory a read takes beyond what the
// sink keeps does not depend on the member's size.
constexpr zip_uint64_t kChunk = 1 << 16;

// "256 MiB (268,435,456 bytes)"; a limit that is no whole number of MiB (a
// test's) in bytes alone.
QString unpackedSizeText(qint64 bytes)
{
    // The fixed English locale groups digits with commas whatever the user's locale: 268,435,456
    // is a whole 256 MiB and gives "256 MiB (268,435,456 bytes)", while 1000 gives "1,000 bytes".
    const QString exact = QLocale(QLocale::English, QLocale::UnitedStates).toString(bytes);
    if (bytes % (1 << 20) != 0)
        return exact + QStringLiteral(" bytes");
    return QStringLiteral("%1 MiB (%2 bytes)").arg(bytes >> 20).arg(exact);
}

// Lets a unique_ptr close the opened member on every return path of stream(), including the early
// ones.
struct ZipFileCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

} // namespace

// The archive is only read, so it is discarded rather than closed, and nothing is written back.
ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

// The source is left without an archive, so its destructor discards nothing; the unpacked count
// moves with the archive, so the limit stays one per archive.
ZipReader::ZipReader(ZipReader &&other) noexcept
    : m_zip(std::exchange(other.m_zip, nullptr)), m_path(std::move(other.m_path)),
      m_maxUnpacked(other.m_maxUnpacked), m_unpacked(other.m_unpacked)
{
}

ZipReader &ZipReader::operator=(ZipReader &&other) noexcept
{
    if (this != &other) {
        // The archive this reader held is discarded before it takes over the other's.
        if (m_zip)
            zip_discard(m_zip);
        m_zip = std::exchange(other.m_zip, nullptr);
        m_path = std::move(other.m_path);
        m_maxUnpacked = other.m_maxUnpacked;
        m_unpacked = other.m_unpacked;
    }
    return *this;
}

Result<ZipReader> ZipReader::open(const QString &path, qint64 maxUnpacked)
{
    // Opened through the one opener of input files, which never waits on a
    // pipe; libzip reads the archive through a copy of that descriptor, so
    // it reads the very file that was checked, and never whole into memory.
    Result<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return file.error();
#ifdef Q_OS_WIN
    const int fd = ::_dup((*file)->handle());
#else
    // libzip gets its own close-on-exec copy of the descriptor, because the QFile closes its own
    // when it goes out of scope at the end of open().
    const int fd = ::fcntl((*file)->handle(), F_DUPFD_CLOEXEC, 0);
#endif
    if (fd < 0)
        return makeError(QStringLiteral("Exception: %1: %2").arg(qt_error_string(errno), path));
    int code = 0;
    // On success libzip owns the copied descriptor; on failure it is closed below by hand.
    zip *archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive) {
#ifdef Q_OS_WIN
        ::_close(fd);
#else
        ::close(fd);
#endif
        // libzip's error code is turned into its message text, and the error structure is released
        // again before returning.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return makeError(QStringLiteral("%1: %2").arg(reason, path));
    }
    return ZipReader(archive, path, maxUnpacked);
}

bool ZipReader::contains(const QString &member) const
{
    // A default-constructed reader has no archive and contains nothing.
    return m_zip && zip_name_locate(m_zip, member.toUtf8().constData(), 0) >= 0;
}

Status ZipReader::stream(const QString &member,
                         const std::function<bool(const char *, qint64)> &sink)
{
    const QByteArray name = member.toUtf8();
    // Without an archive the index is -1, so a default reader fails as for a missing member.
    const zip_int64_t index = m_zip ? zip_name_locate(m_zip, name.constData(), 0) : -1;
    if (index < 0)
        return makeError(
            QStringLiteral("There is no item named '%1' in the archive %2").arg(member, m_path));
    const auto cannotRead = [&](const QString &reason) {
        return makeError(QStringLiteral("Cannot read '%1' in %2: %3").arg(member, m_path, reason));
    };
    const auto tooLarge = [&] {
        return makeError(QStringLiteral("The file is too large to be read: its contents unpack "
                                        "to more than %1, the limit for a DOCX or EPUB file "
                                        "('%2' in %3).")
                             .arg(unpackedSizeText(m_maxUnpacked), member, m_path));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
        return cannotRead(QString::fromLocal8Bit(zip_strerror(m_zip)));
    const bool sizeKnown = st.valid & ZIP_STAT_SIZE;
    // A declared size is checked against what is left of the budget before anything is inflated:
    // with 200 MiB already read under a 256 MiB limit, a member declaring 100 MiB is refused at
    // once.
    if (sizeKnown && st.size > zip_uint64_t(m_maxUnpacked - m_unpacked))
        return tooLarge();
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_zip, zip_uint64_t(index), 0));
    if (!file)
        return cannotRead(QString::fromLocal8Bit(zip_strerror(m_zip)));
    std::vector<char> buf(kChunk);
    zip_uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buf.data(), kChunk);
        if (got < 0)
            return cannotRead(QString::fromLocal8Bit(zip_file_strerror(file.get())));
        if (got == 0)
            break;
        total += zip_uint64_t(got);
        // Every chunk counts against the limit, so an archive that understates a size is stopped
        // within one chunk past it; reaching the limit exactly is still allowed.
        m_unpacked += got;
        if (m_unpacked > m_maxUnpacked)
            return tooLarge();
        // When the sink stops early, the read succeeds and the size checks after the loop are
        // skipped.
        if (!sink(buf.data(), got))
            return Status::success();
    }
    // libzip stops at the end of the stored data without an error of its own
    // when an archive is cut short, and reads on past a declared size that is
    // too small.
    if (sizeKnown && total < st.size)
        return cannotRead(
            QStringLiteral("the item ends after %1 of its %2 bytes").arg(total).arg(st.size));
    if (sizeKnown && total > st.size)
        return cannotRead(
            QStringLiteral("the item unpacks to more than the %1 bytes it declares").arg(st.size));
    return Status::success();
}

Result<QByteArray> ZipReader::read(const QString &member)
{
    QByteArray bytes;
    const Status status = stream(member, [&](const char *data, qint64 size) {
        // A chunk is at most kChunk bytes, so the narrowing to int cannot overflow.
        bytes.append(data, int(size));
        return true;
    });
    if (!status)
        return status.error();
    return bytes;
}

} // namespace lexmera
