/*
 * Tests TranscriptPreparation, which turns subtitle files and audio files into plain-text
 * documents in a temporary folder before a corpus build. prepare_corpus_files_for_build rewrites
 * the caller's file list in place: each listed subtitle path becomes a rendered .txt path, and
 * transcripts of the audio files go in front. Afterwards the same object maps those paths back to
 * their source and document name, and keeps a record of timed segments per source. The temporary
 * folder lasts until cleanup_temp_build_files or until the object is destroyed.
 */
#include "corpus/create/transcript_preparation.h"

#include "../../test_files.h"
#include "corpus/convert/text_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    return writeTestFile(dir.filePath(name), bytes);
}

QString readUtf8(const QString &path)
{
    // Reads back strictly as UTF-8 with an optional BOM, so a document with bad bytes fails the
    // test instead of being repaired. On failure it records the error and returns an empty string.
    const Result<QString> text = readTextFile(path, "utf_8_sig", DecodeErrors::Strict);
    EXPECT_TRUE(text.ok()) << text.error().text().toStdString();
    return text.ok() ? *text : QString();
}

// Two cues, the first with two text lines. The rendering joins lines within a cue with a space and
// cues with a newline, giving "Hello world\nBye".
const QByteArray kTwoSubtitles = "1\n00:00:01,000 --> 00:00:04,000\nHello\nworld\n\n"
                                 "2\n00:00:05,000 --> 00:00:06,000\nBye\n";

// A stand-in for whisperfile that writes a one-line transcript at "$of.srt".
QString writeFakeTranscriber(const QTemporaryDir &dir)
{
    // A shell script with no interpreter line: it works because the command runs the program
    // through sh. It ignores the audio, finds the value after -of, and writes one cue to that
    // prefix plus ".srt".
    const QString path =
        write(dir, "whisperfile",
              "of=''\n"
              "while [ $# -gt 0 ]; do\n"
              "  if [ \"$1\" = -of ]; then of=\"$2\"; fi\n"
              "  shift\n"
              "done\n"
              "printf '1\\n00:00:00,000 --> 00:00:01,500\\nspoken words\\n' > \"$of.srt\"\n");
    // The owner-execute bit is added to whatever permissions the new file already has.
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(TranscriptPreparation, SrtFilesBecomeRenderedDocumentsInPlace)
{
    QTemporaryDir dir;
    const QString a = write(dir, "a.srt", kTwoSubtitles);
    const QString b = write(dir, "b.txt", "plain");
    const QString c = write(dir, "c.srt", "00:00:01,000 --> 00:00:02,000\nsecond file\n");
    const QString sidecar = dir.filePath("c.json");

    // Only paths keyed in this map are rendered, so b.txt passes through untouched. The entry for
    // c carries a sidecar path that must reach its record.
    AutoSrtDocuments srt;
    srt.insert(a, AutoSrtDocument{});
    AutoSrtDocument withMedia;
    withMedia.source_srt_path = c;
    withMedia.media.source_json_path = sidecar;
    srt.insert(c, withMedia);

    QString temp;
    {
        // The arguments are the subtitle map, the audio list (empty here), the speech options, the
        // corpus encoding, and the transcriber program, which no audio needs here.
        TranscriptPreparation prep(srt, {}, WhisperOptions(), "utf_8_sig", QString());
        QStringList files = {a, b, c};
        const Status st = prep.prepare_corpus_files_for_build(&files);
        ASSERT_TRUE(st.ok()) << st.error().text().toStdString();
        temp = prep.tempFolder();
        ASSERT_FALSE(temp.isEmpty());
        EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("lexmera_main_srt_build_"));
        // Rendered names are "srt_", the file's index in the input list padded to six digits, and
        // the base name with .txt. c sits at index 2, hence 000002, and b keeps its place.
        EXPECT_EQ(files, QStringList({QDir(temp).filePath("srt_000000_a.txt"), b,
                                      QDir(temp).filePath("srt_000002_c.txt")}));

        EXPECT_EQ(readUtf8(files[0]), "Hello world\nBye");
        // c.srt has no cue number line and still renders.
        EXPECT_EQ(readUtf8(files[2]), "second file");

        // A rendered path maps back to its .srt, while a path the step did not produce maps to
        // itself.
        EXPECT_EQ(prep.get_logical_source_path(files[0]), a);
        EXPECT_EQ(prep.get_logical_source_path(b), b);
        EXPECT_EQ(prep.get_doc_file_name_for_path(files[0]), "a.srt");
        EXPECT_EQ(prep.get_doc_file_name_for_path(files[2]), "c.srt");
        EXPECT_EQ(prep.get_doc_file_name_for_path(b), "b.txt");

        // Records exist only for subtitle sources and are keyed by the original path, not the
        // rendered one.
        ASSERT_EQ(prep.transcript_records().size(), 2);
        const TranscriptRecord ra = prep.transcript_records().value(a);
        ASSERT_EQ(ra.segments.size(), 2);
        // Offsets index the rendered text: "Hello world\n" is 12 characters, so "Bye" spans 12 up
        // to 15, end excluded.
        EXPECT_EQ(ra.segments[1].char_start, 12);
        EXPECT_EQ(ra.segments[1].char_end_excl, 15);
        EXPECT_FALSE(ra.media.hasMedia());
        EXPECT_EQ(prep.transcript_records().value(c).media.source_json_path, sidecar);
    }
    // prep went out of scope above, so its destructor removed the folder.
    EXPECT_FALSE(QFileInfo::exists(temp)) << "the temporary folder goes with the build";
}

TEST(TranscriptPreparation, DocumentsAreWrittenInTheCorpusEncoding)
{
    QTemporaryDir dir;
    const QString s = write(dir, "caf.srt", "00:00:01,000 --> 00:00:02,000\nCaf\xE9\n");
    AutoSrtDocuments srt;
    srt.insert(s, AutoSrtDocument{});
    TranscriptPreparation prep(srt, {}, WhisperOptions(), "latin_1", QString());
    QStringList files = {s};
    ASSERT_TRUE(prep.prepare_corpus_files_for_build(&files).ok());
    QFile f(files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The single non-ASCII byte comes back unchanged. The same file fails under utf_8_sig in
    // FailuresEndTheStep, so the subtitles are read, and also written, in the corpus encoding.
    EXPECT_EQ(f.readAll(), QByteArray("Caf\xE9"));
}

TEST(TranscriptPreparation, SubtitlesWithoutSegmentsGiveAnEmptyDocument)
{
    QTemporaryDir dir;
    const QString empty = write(dir, "empty.srt", "");
    // Cue numbers without time lines give no segments. Like an empty file, this yields an empty
    // document rather than an error.
    const QString singles = write(dir, "singles.srt", "1\n\n2\n");
    AutoSrtDocuments srt;
    srt.insert(empty, AutoSrtDocument{});
    srt.insert(singles, AutoSrtDocument{});
    TranscriptPreparation prep(srt, {}, WhisperOptions(), "utf_8_sig", QString());
    QStringList files = {empty, singles};
    ASSERT_TRUE(prep.prepare_corpus_files_for_build(&files).ok());
    EXPECT_EQ(readUtf8(files[0]), QString());
    EXPECT_EQ(readUtf8(files[1]), QString());
    EXPECT_TRUE(prep.transcript_records().value(singles).segments.isEmpty());
}

TEST(TranscriptPreparation, FailuresEndTheStep)
{
    QTemporaryDir dir;
    // A dot before the milliseconds is refused, a byte that is not UTF-8 fails strict decoding,
    // and an absent file fails to open. Each gets a fresh object.
    const QString dotted = write(dir, "dotted.srt", "1\n00:00:01.000 --> 00:00:04.000\nHi\n");
    const QString latin = write(dir, "latin.srt", "1\n00:00:01,000 --> 00:00:04,000\nCaf\xE9\n");
    for (const QString &path : {dotted, latin, dir.filePath("missing.srt")}) {
        AutoSrtDocuments srt;
        srt.insert(path, AutoSrtDocument{});
        TranscriptPreparation prep(srt, {}, WhisperOptions(), "utf_8_sig", QString());
        QStringList files = {path};
        EXPECT_FALSE(prep.prepare_corpus_files_for_build(&files).ok()) << path.toStdString();
    }

    // No speech model: the build of audio files ends before any file is read.
    const QString audio = write(dir, "talk.wav", "RIFF");
    // The model path is empty by default, and it is checked before any transcription runs.
    TranscriptPreparation prep({}, {audio}, WhisperOptions(), "utf_8_sig",
                               writeFakeTranscriber(dir));
    QStringList files;
    const Status st = prep.prepare_corpus_files_for_build(&files);
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().message.startsWith("No Whisper model has been selected."));
    EXPECT_TRUE(files.isEmpty());
}

TEST(TranscriptPreparation, AudioFilesAreTranscribedIntoLeadingDocuments)
{
    QTemporaryDir dir;
    const QString fake = writeFakeTranscriber(dir);
    const QString model = write(dir, "model.bin", "m");
    // Only the last extension is replaced, so the outputs are named lecture.part1.txt and
    // lecture.part1.srt.
    const QString one = write(dir, "lecture.part1.wav", "RIFF");
    const QString two = write(dir, "b.mp3", "ID3");
    const QString srtFile = write(dir, "x.srt", kTwoSubtitles);

    AutoSrtDocuments srt;
    srt.insert(srtFile, AutoSrtDocument{});
    WhisperOptions o;
    o.whisper_model_path = model;
    TranscriptPreparation prep(srt, {one, two}, o, "utf_8_sig", fake);

    // This maps document paths to media. The entry whose media is one of the transcribed audio
    // files must be dropped; the other one stays.
    MediaMatches audioMatches;
    audioMatches.insert(dir.filePath("notes.txt"), MediaMatch{one, QString()});
    audioMatches.insert(dir.filePath("other.txt"), MediaMatch{dir.filePath("other.wav"), ""});

    QStringList files = {srtFile};
    const Status st = prep.prepare_corpus_files_for_build(&files, &audioMatches);
    ASSERT_TRUE(st.ok()) << st.error().text().toStdString();
    const QDir temp(prep.tempFolder());
    // Transcripts come first, in audio-list order, with indexes 0 and 1. The subtitle file that
    // followed gets 2, so the numbering runs over the combined list.
    EXPECT_EQ(files, QStringList({temp.filePath("whisper_000000_lecture.part1.txt"),
                                  temp.filePath("whisper_000001_b.txt"),
                                  temp.filePath("srt_000002_x.txt")}));
    // The transcriber writes its .srt into the temporary folder, named after the audio.
    EXPECT_TRUE(QFileInfo::exists(temp.filePath("lecture.part1.srt")));
    EXPECT_EQ(readUtf8(files[0]), "spoken words");
    EXPECT_EQ(prep.get_logical_source_path(files[0]), one);
    // For a transcript, the document name is the subtitle name, not the audio name.
    EXPECT_EQ(prep.get_doc_file_name_for_path(files[0]), "lecture.part1.srt");
    EXPECT_EQ(prep.get_doc_file_name_for_path(files[1]), "b.srt");
    EXPECT_EQ(prep.transcript_records().value(two).media.source_audio_path, two);
    EXPECT_EQ(prep.transcript_records().value(two).segments.size(), 1);
    // The transcribed audio is not linked a second time by the media step.
    EXPECT_EQ(audioMatches.keys(), QStringList({dir.filePath("other.txt")}));

    // Cleanup can also be called while the object is still alive.
    prep.cleanup_temp_build_files();
    EXPECT_FALSE(temp.exists());
}
