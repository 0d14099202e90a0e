// libzip wrapper for the DOCX and EPUB converters.
#include "corpus/convert/zip_reader.h"

#include <QFile>

#include <zip.h>

#include <utility>

namespace lexmera {

namespace {

// No member of a text document is expected to unpack to more than this.
constexpr zip_uint64_t kMaxMemberSize = zip_uint64_t(1) << 30;

} // namespace

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

ZipReader::ZipReader(ZipReader &&other) noexcept
    : m_zip(std::exchange(other.m_zip, nullptr)), m_path(std::move(other.m_path))
{
}

ZipReader &ZipReader::operator=(ZipReader &&other) noexcept
{
    if (this != &other) {
        if (m_zip)
            zip_discard(m_zip);
        m_zip = std::exchange(other.m_zip, nullptr);
        m_path = std::move(other.m_path);
    }
    return *this;
}

Result<ZipReader> ZipReader::open(const QString &path)
{
    int code = 0;
    zip *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        return makeError(QStringLiteral("%1: %2").arg(reason, path));
    }
    return ZipReader(archive, path);
}

bool ZipReader::contains(const QString &member) const
{
    return m_zip && zip_name_locate(m_zip, member.toUtf8().constData(), 0) >= 0;
}

Result<QByteArray> ZipReader::read(const QString &member) const
{
    const QByteArray name = member.toUtf8();
    const zip_int64_t index = m_zip ? zip_name_locate(m_zip, name.constData(), 0) : -1;
    if (index < 0)
        return makeError(
            QStringLiteral("There is no item named '%1' in the archive %2").arg(member, m_path));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return makeError(QStringLiteral("Cannot read '%1' in %2: %3")
                             .arg(member, m_path, QString::fromLocal8Bit(zip_strerror(m_zip))));
    if (st.size > kMaxMemberSize)
        return makeError(QStringLiteral("'%1' in %2 is too large to read").arg(member, m_path));
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file)
        return makeError(QStringLiteral("Cannot read '%1' in %2: %3")
                             .arg(member, m_path, QString::fromLocal8Bit(zip_strerror(m_zip))));
    QByteArray bytes(int(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, bytes.data(), st.size);
    const QString reason = QString::fromLocal8Bit(zip_file_strerror(file));
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != st.size)
        return makeError(QStringLiteral("Cannot read '%1' in %2: %3").arg(member, m_path, reason));
    return bytes;
}

} // namespace lexmera
