// Media for the KWIC media tests, made on the spot: PNG images, a WAV tone of
// a few seconds, a Motion-JPEG AVI clip, and a media corpus built by the real
// creator from SRT transcripts (local audio, local video, a web-video
// sidecar) and a text with its image. Also a copy of a corpus with its media
// folder, so a test can change the tables of its own copy.
#pragma once

#include "kwic_ui_corpora.h"

#include "corpus/create/media_attach.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/media_tables.h"

#include <QBuffer>
#include <QDataStream>
#include <QDirIterator>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace lexmera {
namespace kwic_media_test {

inline QString writePng(const QString &path, QColor colour, QSize size = QSize(120, 80))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2),
                              colour.darker(200));
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
    return path;
}

// A 440 Hz tone, 8 kHz mono 16-bit PCM.
inline QString writeWav(const QString &path, double seconds = 6.0)
{
    const int rate = 8000;
    const int samples = int(seconds * rate);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
    return writeTestFile(path, data);
}

// A Motion-JPEG clip in an AVI container: FRAMES frames of 160 x 120 at FPS,
// each a different colour with its number drawn on it.
inline QString writeMjpegAvi(const QString &path, int frames = 30, int fps = 10)
{
    const int w = 160, h = 120;
    QVector<QByteArray> jpegs;
    for (int f = 0; f < frames; ++f) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((f * 360 / frames) % 360, 200, 230));
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(f));
        painter.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        jpegs << jpeg;
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    };
    auto u16 = [](quint16 v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); };
    auto chunk = [&](const char *id, const QByteArray &body) {
        QByteArray c = QByteArray(id, 4) + u32(body.size()) + body;
        if (body.size() % 2)
            c += '\0';
        return c;
    };
    auto list = [&](const char *type, const QByteArray &body) {
        return QByteArray("LIST") + u32(body.size() + 4) + QByteArray(type, 4) + body;
    };
    int maxFrame = 0;
    for (const QByteArray &j : jpegs)
        maxFrame = std::max(maxFrame, int(j.size()));
    const QByteArray avih = u32(1000000 / fps) + u32(maxFrame * fps) + u32(0) + u32(0x10) +
                            u32(frames) + u32(0) + u32(1) + u32(maxFrame) + u32(w) + u32(h) +
                            u32(0) + u32(0) + u32(0) + u32(0);
    const QByteArray strh = QByteArray("vids") + QByteArray("MJPG") + u32(0) + u16(0) + u16(0) +
                            u32(0) + u32(1) + u32(fps) + u32(0) + u32(frames) + u32(maxFrame) +
                            u32(0xffffffff) + u32(0) + u16(0) + u16(0) + u16(w) + u16(h);
    const QByteArray strf = u32(40) + u32(w) + u32(h) + u16(1) + u16(24) + QByteArray("MJPG") +
                            u32(w * h * 3) + u32(0) + u32(0) + u32(0) + u32(0);
    const QByteArray hdrl =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    QByteArray movi;
    QByteArray idx;
    for (const QByteArray &j : jpegs) {
        idx += QByteArray("00dc") + u32(0x10) + u32(4 + movi.size()) + u32(j.size());
        movi += chunk("00dc", j);
    }
    const QByteArray body = QByteArray("AVI ") + hdrl + list("movi", movi) + chunk("idx1", idx);
    return writeTestFile(path, QByteArray("RIFF") + u32(body.size()) + body);
}

// The media corpus DIR/talks.db, documents in this order:
//   0 fig.txt    "a figure caption here", linked to the image fig.png
//   1 plain.txt  "nothing linked here"
//   2 talk.srt   with talk.wav: "alpha beta gamma" 2.5-4.25 s (tokens 1-3),
//                "delta epsilon" 5-5.8 s (tokens 4-5)
//   3 clip.srt   with clip.avi: "one two" 0.5-2 s (tokens 1-2)
//   4 web.srt    with a web-video sidecar: "web words" 12.7-15.2 s (1-2)
inline QString buildMediaCorpus(const QString &dir, const QString &name = "talks")
{
    const QString in = dir + "/" + name + "_in/";
    const QString fig = writeTestFile(in + "fig.txt", "a figure caption here");
    const QString plain = writeTestFile(in + "plain.txt", "nothing linked here");
    const QString talk =
        writeTestFile(in + "talk.srt", "1\n00:00:02,500 --> 00:00:04,250\nalpha beta gamma\n\n"
                                       "2\n00:00:05,000 --> 00:00:05,800\ndelta epsilon\n");
    const QString clip =
        writeTestFile(in + "clip.srt", "1\n00:00:00,500 --> 00:00:02,000\none two\n");
    const QString web =
        writeTestFile(in + "web.srt", "1\n00:00:12,700 --> 00:00:15,200\nweb words\n");
    const QString sidecar = writeTestFile(
        in + "web.json",
        R"({"asset_type": "video", "url": "https://www.youtube.com/watch?v=abc123&list=x", )"
        R"("playback_mode": "youtube"})");

    CorpusCreatorParams p;
    p.db_name = name + ".db";
    p.save_to_path = dir;
    p.info = CorpusInfoRecord{{"full_name", name},         {"short_name", name},
                              {"encoding", "utf_8_sig"},   {"token_definition", "[\\p{L}]+"},
                              {"ignore_header", "False"},  {"ignore_items", "False"},
                              {"number_replace", "False"}, {"format", "raw_files"},
                              {"indexer_type", "type"},    {"indexer", "simple_word_indexer"},
                              {"supports_full_regex", 1},  {"available_in_repo", false}};
    p.corpus_files = QStringList{fig, plain, talk, clip, web};
    p.auto_image_matches.insert(fig, {writePng(in + "fig.png", Qt::darkCyan), ""});
    AutoSrtDocument talkDoc;
    talkDoc.media.source_audio_path = writeWav(in + "talk.wav");
    p.auto_srt_documents.insert(talk, talkDoc);
    AutoSrtDocument clipDoc;
    clipDoc.media.source_video_path = writeMjpegAvi(in + "clip.avi");
    p.auto_srt_documents.insert(clip, clipDoc);
    AutoSrtDocument webDoc;
    webDoc.media.source_json_path = sidecar;
    p.auto_srt_documents.insert(web, webDoc);
    p.tokenizerThreads = 1;
    QStringList warnings;
    CorpusBuildCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };
    callbacks.warningScroll = [&](const QString &m, const QString &r) { warnings << m + r; };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, callbacks);
    EXPECT_TRUE(built.ok()) << warnings.join('\n').toStdString();
    return QDir(dir).filePath(name + ".db");
}

// Copies the corpus CORPUS and its media folder to DIR/NAME.db and
// DIR/NAME_iav.
inline QString copyCorpus(const QString &corpus, const QString &dir, const QString &name)
{
    const QString target = QDir(dir).filePath(name + ".db");
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(corpus, target));
    const QString from = mediaFolderForCorpus(corpus);
    const QString to = mediaFolderForCorpus(target);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = to + "/" + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).absolutePath());
        EXPECT_TRUE(QFile::copy(file, copy));
    }
    return target;
}

// Runs SQL (several statements) on CORPUS.
inline void execSql(const QString &corpus, const QString &sql)
{
    auto db = SqliteDb::open(corpus);
    ASSERT_TRUE(db.ok());
    const Status done = db->exec(sql);
    ASSERT_TRUE(done.ok()) << done.error().text().toStdString();
}

} // namespace kwic_media_test
} // namespace lexmera
