// The first step of a raw-files build: audio files chosen for transcription
// become SRT transcripts through whisperfile, and every SRT file of the build
// (and every transcript) is replaced in the list of corpus files by a rendered
// text document in a temporary folder. The lookups then give each such
// document its logical source (the SRT or audio file) and the file name to
// store, and the transcript records carry its segments and media to the media
// step. The creator owns one object per build, on its worker thread.
#pragma once

#include "base/result.h"
#include "corpus/convert/srt.h"
#include "corpus/create/media_attach.h"
#include "corpus/create/whisper_transcriber.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace lexmera {

// One SRT file of the build (a value of `auto_srt_documents`).
struct AutoSrtDocument
{
    QString source_srt_path; // empty: the corpus-file path the entry is keyed by
    TranscriptMedia media;   // sidecar, audio and video for the media step
};
// Keyed by the SRT file's path exactly as written in the list of corpus files.
using AutoSrtDocuments = QMap<QString, AutoSrtDocument>;

class TranscriptPreparation
{
public:
    // ENCODING is the corpus encoding, used to read SRT files and transcripts
    // (always strictly) and to write the rendered documents.
    // BUNDLED_WHISPERFILE_PATH is the resource tree's whisperfile
    // (GetBaseNames::get_whisperfile_binary_path), used when the options name
    // no program.
    TranscriptPreparation(AutoSrtDocuments auto_srt_documents, QStringList auto_whisper_audio_files,
                          WhisperOptions whisper, QString encoding,
                          QString bundled_whisperfile_path);
    // Removes the temporary folder.
    ~TranscriptPreparation();
    TranscriptPreparation(const TranscriptPreparation &) = delete;
    TranscriptPreparation &operator=(const TranscriptPreparation &) = delete;

    // Transcribes the audio files (their documents go in front of
    // CORPUS_FILES, in order, and the audio files leave AUTO_AUDIO_MATCHES),
    // then replaces every SRT entry of CORPUS_FILES in its place by its
    // rendered document. The first failure ends the step (the whole build).
    Status prepare_corpus_files_for_build(QStringList *corpus_files,
                                          MediaMatches *auto_audio_matches = nullptr);
    Status prepare_whisper_audio_files_for_build(QStringList *corpus_files,
                                                 MediaMatches *auto_audio_matches = nullptr);

    // The document's logical source: the SRT or audio file of a rendered
    // document, else DOC_PATH itself.
    QString get_logical_source_path(const QString &doc_path) const;
    // The doc_file_name to store: the SRT file's name, a transcript's name
    // (the audio stem with ".srt"), else DOC_PATH's own file name.
    QString get_doc_file_name_for_path(const QString &doc_path) const;
    // Segments and media of every rendered document, by logical source.
    const QHash<QString, TranscriptRecord> &transcript_records() const { return m_records; }

    // Writes SEGMENTS rendered as DOC_NAME into the temporary folder (made on
    // first need) in the corpus encoding and records the two overrides and the
    // transcript record. Returns the written path.
    Result<QString> register_auto_srt_document(const QString &doc_name, const SrtSegments &segments,
                                               const QString &logical_source,
                                               const QString &stored_file_name,
                                               const TranscriptMedia &media);

    // Removes the temporary folder with everything in it; safe to repeat.
    void cleanup_temp_build_files();
    // The temporary folder, or the empty text before it is made.
    QString tempFolder() const;

private:
    Result<QString> ensureTempFolder();

    AutoSrtDocuments m_autoSrt;
    QStringList m_audioFiles;
    WhisperOptions m_whisper;
    QString m_encoding;
    QString m_bundledWhisperfile;
    std::unique_ptr<QTemporaryDir> m_temp;
    QHash<QString, QString> m_fileNameOverrides; // rendered path -> doc_file_name
    QHash<QString, QString> m_sourceOverrides;   // rendered path -> logical source
    QHash<QString, TranscriptRecord> m_records;  // logical source -> record
};

} // namespace lexmera
