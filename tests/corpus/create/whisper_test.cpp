/*
 * Tests the free functions behind speech transcription. They normalize options, build the command
 * line, and resolve the program and model paths. transcribe_whisper_audio_file runs the program as
 * a child process and returns the path of the .srt it expects. The child here is a bash script
 * written per test that logs its arguments, so the exact command can be checked without any model.
 */
#include "corpus/create/whisper_transcriber.h"

#include "../../test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Writes an executable stand-in for whisperfile into DIR. It records its
// arguments in DIR/args.txt and then runs BODY, where "$of" is the value of
// the -of option.
QString writeFakeTranscriber(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    // The first printf logs each argument on its own line to args.txt. The loop then keeps the
    // value that follows -of.
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/bash\n"
                           "printf '%s\\n' \"$@\" > \"%1\"\n"
                           "of=''\n"
                           "while [ $# -gt 0 ]; do\n"
                           "  if [ \"$1\" = -of ]; then of=\"$2\"; fi\n"
                           "  shift\n"
                           "done\n")
                .arg(dir.filePath("args.txt"))
                .toUtf8() +
            body.toUtf8() + "\n");
    f.close();
    // The owner-execute bit is added so the script can be started.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Writes one cue to "$of.srt", the file transcribe_whisper_audio_file looks for afterwards.
const char *kWritesTranscript =
    "printf '1\\n00:00:00,000 --> 00:00:01,500\\nhello there\\n' > \"$of.srt\"";

} // namespace

TEST(Whisper, OptionsDefaultsAndCommand)
{
    WhisperOptions given;
    given.whisper_binary_path = "  /opt/w  ";
    given.whisper_language = " ";
    given.whisper_threads = 0;
    given.whisper_processors = 0;
    // normalized trims the program path, turns a blank language into "en", and replaces zero
    // threads and processors with 4 and 1.
    const WhisperOptions o = given.normalized();
    EXPECT_EQ(o.whisper_binary_path, "/opt/w");
    EXPECT_EQ(o.whisper_language, "en");
    EXPECT_EQ(o.whisper_threads, 4);
    EXPECT_EQ(o.whisper_processors, 1);

    // The program runs through sh, followed by model, audio, output prefix, SRT output, language,
    // threads and processors, in that order.
    EXPECT_EQ(build_whisper_command("/w", "/m.bin", "/a.wav", "/t/a", o),
              QStringList({"sh", "/w", "-m", "/m.bin", "-f", "/a.wav", "-of", "/t/a", "-osrt", "-l",
                           "en", "-t", "4", "-p", "1"}));
    WhisperOptions all = o;
    all.whisper_language = "de";
    all.whisper_threads = 8;
    all.whisper_no_gpu = true;
    all.whisper_vad = true;
    const QStringList cmd = build_whisper_command("/w", "/m", "/a", "/t/a", all);
    // mid(9) skips "sh" and the eight items up to -osrt. -ng and --vad follow -p, and they appear
    // only when their flags are set.
    EXPECT_EQ(cmd.mid(9), QStringList({"-l", "de", "-t", "8", "-p", "1", "-ng", "--vad"}));
}

TEST(Whisper, ResolvingProgramAndModel)
{
    QTemporaryDir dir;
    const QString bundled = dir.filePath("whisperfile");
    const QString model = dir.filePath("ggml-tiny.bin");
    writeTestFile(bundled, "x");
    writeTestFile(model, "x");

    // An empty user path falls back to the bundled copy. A user path is trimmed and wins even when
    // the bundled path does not exist.
    EXPECT_EQ(*resolve_whisper_binary_path("", bundled), bundled);
    EXPECT_EQ(*resolve_whisper_binary_path(" " + bundled + " ", "/nowhere"), bundled);
    // A user path that does not exist is an error naming it; there is no fallback to the bundled
    // copy.
    Result<QString> r = resolve_whisper_binary_path(dir.filePath("none"), bundled);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Whisper binary not found: " + dir.filePath("none"));
    r = resolve_whisper_binary_path("", dir.filePath("missing"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Whisper binary not found: " + dir.filePath("missing"));

    EXPECT_EQ(*resolve_whisper_model_path(model), model);
    r = resolve_whisper_model_path("  ");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message,
              "No Whisper model has been selected. Open the AI Model Manager and choose a "
              "Whisper model with the Whisper toggle first.");
    // An existing folder is refused like a missing file.
    r = resolve_whisper_model_path(dir.path()); // a folder is no model file
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "Whisper model not found: " + dir.path());

    // "~" stands for the home folder.
    const QString home = QDir::homePath();
    const QString rel = QDir(home).relativeFilePath(model);
    // The "~" form can only be built when the temporary folder lies under home; otherwise the
    // relative path climbs with ".." and the check is skipped.
    if (!rel.startsWith("..")) {
        EXPECT_EQ(*resolve_whisper_model_path("~/" + rel), model);
    }
}

TEST(Whisper, TranscribesThroughTheChildProcess)
{
    QTemporaryDir tools, out;
    const QString fake = writeFakeTranscriber(tools, "whisperfile", kWritesTranscript);
    const QString audio = tools.filePath("lecture.part1.wav");
    writeTestFile(audio, "x");
    WhisperOptions o;
    o.whisper_vad = true;

    const Result<QString> srt =
        transcribe_whisper_audio_file(audio, out.path(), fake, "/models/m.bin", o);
    ASSERT_TRUE(srt.ok()) << srt.error().text().toStdString();
    EXPECT_EQ(*srt, out.filePath("lecture.part1.srt"));
    EXPECT_TRUE(QFileInfo::exists(*srt));

    QFile args(tools.filePath("args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The script only sees its own arguments, so "sh" and the script path are absent. --vad comes
    // last, and -ng is absent because whisper_no_gpu was left unset.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
              QStringList({"-m", "/models/m.bin", "-f", audio, "-of", out.filePath("lecture.part1"),
                           "-osrt", "-l", "en", "-t", "4", "-p", "1", "--vad"}));
}

TEST(Whisper, FailuresOfTheChildProcess)
{
    QTemporaryDir tools, out;
    const QString audio = tools.filePath("talk.wav");
    writeTestFile(audio, "x");
    struct Case
    {
        const char *name;
        const char *body;
        QString expected;
    };
    // After a nonzero exit or a crash, the message gives trimmed standard error, else trimmed
    // standard output, else "<no output>"; "some progress" is dropped because standard error had
    // text. A clean exit with no .srt gives its own message naming the expected file.
    const Case cases[] = {
        {"exit code with standard error",
         "echo 'some progress'; echo '  model failed to load  ' >&2; exit 3",
         "Whisper transcription failed for talk.wav:\nmodel failed to load"},
        {"exit code with standard output only", "echo ' only stdout '; exit 1",
         "Whisper transcription failed for talk.wav:\nonly stdout"},
        {"exit code without output", "exit 2",
         "Whisper transcription failed for talk.wav:\n<no output>"},
        {"crash", "kill -SEGV $$", "Whisper transcription failed for talk.wav:\n<no output>"},
        {"success without transcript", "exit 0",
         "Expected Whisper transcript file was not created: " + out.filePath("talk.srt")},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case writes a script under its own name, fake0 to fake4.
        const QString fake = writeFakeTranscriber(tools, QStringLiteral("fake%1").arg(n++), c.body);
        const Result<QString> r =
            transcribe_whisper_audio_file(audio, out.path(), fake, "/m.bin", WhisperOptions());
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error().message, c.expected) << c.name;
    }
}
