// Speech transcription through whisperfile, the speech-to-text program of the
// resource tree, run as a child process with an argument list (no shell
// string): finding the program and the model, the command line, and one run
// that must end with exit code 0 and leave an SRT transcript at the expected
// place. Used by the build's transcript preparation (transcript_preparation.h).
// Blocking; call from a worker thread, never the interface thread.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// Transcription settings of one build, as the builder passes them.
struct WhisperOptions
{
    QString whisper_binary_path; // empty: the whisperfile of the resource tree
    QString whisper_model_path;  // empty: no model chosen (a failure)
    QString whisper_language = QStringLiteral("en");
    int whisper_threads = 4;
    int whisper_processors = 1;
    bool whisper_no_gpu = false;
    bool whisper_vad = false;

    // Texts trimmed, an empty language "en", a count of 0 (or less) its default.
    WhisperOptions normalized() const;
};

// The program to run: WHISPER_BINARY_PATH ("~" expanded) when that file
// exists (on Windows also the same path with ".exe"), or, when it is empty,
// BUNDLED_WHISPERFILE_PATH (GetBaseNames::get_whisperfile_binary_path) when
// that exists. Absolute. Fails with "Whisper binary not found: {path}".
Result<QString> resolve_whisper_binary_path(const QString &whisper_binary_path,
                                            const QString &bundled_whisperfile_path);

// The speech model: fails with the "No Whisper model has been selected. ..."
// message when empty and "Whisper model not found: {path}" when no such file
// ("~" expanded). Absolute.
Result<QString> resolve_whisper_model_path(const QString &whisper_model_path);

// The whole command as separate arguments, program first: "sh" (not on
// Windows), BINARY, "-m" MODEL, "-f" AUDIO, "-of" OUTPUT_PREFIX, "-osrt",
// "-l" language, "-t" threads, "-p" processors (both at least 1), then "-ng"
// and "--vad" when switched on.
QStringList build_whisper_command(const QString &binary, const QString &model, const QString &audio,
                                  const QString &output_prefix, const WhisperOptions &options);

// Transcribes AUDIO into TEMP_DIR and returns the transcript's path,
// TEMP_DIR/<audio stem>.srt. Waits for the child without a time limit.
// Fails with "Whisper transcription failed for {audio name}:\n{detail}" (the
// trimmed standard error, else standard output, else "<no output>") when the
// program cannot start, crashes or exits non-zero, and with "Expected Whisper
// transcript file was not created: {srt_path}" when it ends well but leaves
// no transcript.
Result<QString> transcribe_whisper_audio_file(const QString &audio, const QString &temp_dir,
                                              const QString &binary, const QString &model,
                                              const WhisperOptions &options);

} // namespace lexmera
