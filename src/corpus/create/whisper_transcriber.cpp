// whisperfile runs. The program is an actually-portable executable that is
// started through "sh" outside Windows; its output is read as UTF-8.
#include "corpus/create/whisper_transcriber.h"

#include "corpus/convert/input_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace lexmera {

namespace {

// "~" alone gives the home folder and "~/x" or "~\x" gives the home folder plus "/x" or "\x",
// because mid(1) keeps the separator; "~user" and every other text come back unchanged.
QString expandHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")) || path.startsWith(QLatin1String("~\\")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// True only for an existing regular file, so a folder or a missing path given as the program or
// model is reported as not found.
bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// Works on a copy and leaves this object as it was: threads -2 becomes 4, processors 0 becomes 1,
// and a language of "  " becomes "en".
WhisperOptions WhisperOptions::normalized() const
{
    WhisperOptions o = *this;
    o.whisper_binary_path = o.whisper_binary_path.trimmed();
    o.whisper_model_path = o.whisper_model_path.trimmed();
    o.whisper_language = o.whisper_language.trimmed();
    if (o.whisper_language.isEmpty())
        o.whisper_language = QStringLiteral("en");
    if (o.whisper_threads <= 0)
        o.whisper_threads = 4;
    if (o.whisper_processors <= 0)
        o.whisper_processors = 1;
    return o;
}

// Only an empty WHISPER_BINARY_PATH falls back to the bundled program; a given path that resolves
// to no file is an error, with no fallback.
Result<QString> resolve_whisper_binary_path(const QString &whisper_binary_path,
                                            const QString &bundled_whisperfile_path)
{
    const QString given = whisper_binary_path.trimmed();
    if (given.isEmpty()) {
        if (!bundled_whisperfile_path.isEmpty() && isFile(bundled_whisperfile_path))
            return absolute(bundled_whisperfile_path);
        // The message names the bundled path even when it is empty, which gives "Whisper binary
        // not found: " with nothing after it.
        return makeError(
            QStringLiteral("Whisper binary not found: %1").arg(bundled_whisperfile_path));
    }
    const QString path = expandHome(given);
    if (isFile(path))
        return absolute(path);
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    // A path whose suffix is already "exe" in any case is not retried. Otherwise "tool" is tried
    // as "tool.exe", and "tool.bin" as "tool.exe", because the last suffix is replaced and its dot
    // is kept.
    if (info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) != 0) {
        const QString withExe =
            info.suffix().isEmpty()
                ? path + QLatin1String(".exe")
                : path.left(path.size() - info.suffix().size()) + QLatin1String("exe");
        if (isFile(withExe))
            return absolute(withExe);
    }
#endif
    return makeError(QStringLiteral("Whisper binary not found: %1").arg(path));
}

Result<QString> resolve_whisper_model_path(const QString &whisper_model_path)
{
    const QString given = whisper_model_path.trimmed();
    if (given.isEmpty())
        return makeError(QStringLiteral(
            "No Whisper model has been selected. Open the AI Model Manager and choose a "
            "Whisper model with the Whisper toggle first."));
    // Unlike the program, the model gets no ".exe" or other second try.
    const QString path = expandHome(given);
    if (!isFile(path))
        return makeError(QStringLiteral("Whisper model not found: %1").arg(path));
    return absolute(path);
}

QStringList build_whisper_command(const QString &binary, const QString &model, const QString &audio,
                                  const QString &output_prefix, const WhisperOptions &options)
{
    QStringList cmd;
#ifndef Q_OS_WIN
    // Outside Windows the child is "sh", with the binary as its first argument. On Windows the
    // binary is started directly.
    cmd << QStringLiteral("sh");
#endif
    // The qMax calls cover options that were never normalized, so threads 0 still gives "-t 1".
    cmd << binary << QStringLiteral("-m") << model << QStringLiteral("-f") << audio
        << QStringLiteral("-of") << output_prefix << QStringLiteral("-osrt") << QStringLiteral("-l")
        << options.whisper_language << QStringLiteral("-t")
        << QString::number(qMax(1, options.whisper_threads)) << QStringLiteral("-p")
        << QString::number(qMax(1, options.whisper_processors));
    if (options.whisper_no_gpu)
        cmd << QStringLiteral("-ng");
    if (options.whisper_vad)
        cmd << QStringLiteral("--vad");
    return cmd;
}

Result<QString> transcribe_whisper_audio_file(const QString &audio, const QString &temp_dir,
                                              const QString &binary, const QString &model,
                                              const WhisperOptions &options)
{
    const QFileInfo audioInfo(audio);
    // The transcriber would wait for good on a named pipe, and the build
    // with it: only a regular file is handed over.
    if (const Result<std::unique_ptr<QFile>> readable = openInputFile(audio); !readable)
        return makeError(QStringLiteral("Whisper transcription failed for %1:\n%2")
                             .arg(audioInfo.fileName(), readable.error().message));
    // completeBaseName: "lecture.part1.wav" keeps "lecture.part1".
    const QString prefix = QDir(temp_dir).filePath(audioInfo.completeBaseName());
    // The success check at the end expects this path: the prefix passed as "-of" followed by
    // ".srt".
    const QString srtPath = prefix + QLatin1String(".srt");
    const QStringList cmd = build_whisper_command(binary, model, audio, prefix, options);

    QProcess process;
    // The program and the argument list are passed separately, not as one shell string, so spaces
    // in paths need no quoting.
    process.setProgram(cmd.first());
    process.setArguments(cmd.mid(1));
    process.start(QIODevice::ReadOnly);
    // Both waits use -1, which means no time limit. When starting fails, the wait for the end is
    // skipped and the result is judged on started alone.
    const bool started = process.waitForStarted(-1);
    if (started)
        process.waitForFinished(-1);
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();

    // A crash yields CrashExit whatever the exit code reads, so the exit status is checked
    // alongside the exit code.
    const bool failed =
        !started || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0;
    if (failed) {
        QString detail = !err.isEmpty()   ? err
                         : !out.isEmpty() ? out
                                          : QStringLiteral("<no output>");
        // A program that never started printed nothing, so QProcess's own error text takes the
        // place of the output detail.
        if (!started)
            detail = process.errorString();
        return makeError(QStringLiteral("Whisper transcription failed for %1:\n%2")
                             .arg(audioInfo.fileName(), detail));
    }
    // Exit code 0 alone is not enough. For "lecture.part1.wav" and TEMP_DIR "/tmp/x", the file
    // "/tmp/x/lecture.part1.srt" must exist as a regular file.
    if (!isFile(srtPath))
        return makeError(
            QStringLiteral("Expected Whisper transcript file was not created: %1").arg(srtPath));
    return srtPath;
}

} // namespace lexmera
