// Test helper: a PNG file that declares WIDTH x HEIGHT grey pixels but holds
// no image data (signature, IHDR, an IDAT of an empty zlib stream and IEND:
// a few dozen bytes). An image
// reader learns its size from the header; decoding it would first allocate
// the whole declared image. Made here, byte by byte, so a test can offer a
// huge mask without a huge file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace lexmera::testing {

inline uint32_t pngCrc32(const QByteArray &bytes)
{
    uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray pngBigEndian(uint32_t value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (24 - 8 * i)) & 0xffu);
    return out;
}

inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return pngBigEndian(uint32_t(data.size())) + type + data + pngBigEndian(pngCrc32(type + data));
}

// Writes the header-only PNG to PATH; false when the file cannot be written.
inline bool writePngHeaderOnly(const QString &path, uint32_t width, uint32_t height)
{
    // 8-bit grey, deflate, adaptive filters, no interlace.
    const QByteArray ihdr =
        pngBigEndian(width) + pngBigEndian(height) + QByteArray("\x08\x00\x00\x00\x00", 5);
    const QByteArray emptyZlib("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) +
                           pngChunk("IDAT", emptyZlib) + pngChunk("IEND", QByteArray());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

} // namespace lexmera::testing
