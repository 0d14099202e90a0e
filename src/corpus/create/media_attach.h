// The media step of a raw-files build: copies matched image, audio and video
// files into the media folder beside the corpus, records them as assets linked
// to their documents, and ties every transcript segment to the document's
// tokens. Also the check, made before a build, that refuses the combinations
// whose segments cannot be mapped, and the names of a corpus's media folder
// (media_folder_removal.h removes such folders). Tables and inserts are
// media_tables.h's; the creator calls attach_auto_detected_media inside its
// one transaction.
#pragma once

#include "base/result.h"
#include "corpus/convert/srt.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace lexmera {

class SqliteDb;

// A media file matched to a text document, and its place below the media
// folder ("/"-separated; empty: the type's default subfolder and the file's
// own name).
struct MediaMatch
{
    QString source_path;
    QString target_relative_path;
};
// Keyed by the document's path exactly as in the list of corpus files.
using MediaMatches = QHash<QString, MediaMatch>;

// The media fields of a transcript record: a JSON sidecar naming a YouTube
// video, or local audio and video files with their places. Empty: none.
struct TranscriptMedia
{
    QString source_json_path;
    QString source_audio_path;
    QString source_audio_target_relative_path;
    QString source_video_path;
    QString target_relative_path;

    bool hasMedia() const
    {
        return !source_json_path.isEmpty() || !source_audio_path.isEmpty() ||
               !source_video_path.isEmpty();
    }
};

// A transcript document's timed segments (offsets into its rendered text)
// with its media.
struct TranscriptRecord
{
    SrtSegments segments;
    TranscriptMedia media;
};

// Everything the media step reads from one build.
struct MediaStepInput
{
    QString corpus_path;
    // The logical source of every added document; the index is its doc_id.
    QStringList added_sources;
    MediaMatches auto_image_matches;
    MediaMatches auto_audio_matches;
    MediaMatches auto_video_matches;
    // Keyed by logical source (the SRT or audio file).
    QHash<QString, TranscriptRecord> transcripts;
};

// The media folder of CORPUS_PATH: beside it, the file name without ".db"
// followed by "_iav" (my_corpus.db -> my_corpus_iav).
QString mediaFolderForCorpus(const QString &corpus_path);

// The corpus file that the media folder FOLDER belongs to by its name, beside
// it ("x_iav" -> "x.db"); empty when the name does not end with "_iav".
QString corpusPathForMediaFolder(const QString &folder);

// Refuses, before anything is written, the builds whose transcript segments
// cannot be tied to tokens: a transcript with audio, video or a sidecar (every
// speech transcript has audio) while the corpus stores no full text, or while
// row mode splits the transcript into one document per line. AUTO_SRT_DOCUMENTS
// maps each SRT input to its media; AUTO_WHISPER_AUDIO_FILES are the audio
// files to transcribe. The failure's message says what to change and its
// detail lists the files.
Status validate_media_build(bool supports_full_regex, bool row_processor,
                            const QMap<QString, TranscriptMedia> &auto_srt_documents,
                            const QStringList &auto_whisper_audio_files);

// A file stored in the media folder.
struct StoredMediaFile
{
    QString relative_path; // "/"-separated, below the media folder
    qint64 byte_size = 0;
    QString sha256; // 64 lower-case hex digits
};

// Puts SOURCE_PATH into MEDIA_FOLDER at PLACE, creating folders. A file already
// there is reused only when it has the same size and SHA-256; otherwise (a
// stale or foreign file) the first free or identical name of the form
// stem_2.ext, stem_3.ext, ... is used. Copies keep the source's timestamps.
// Fails when the source cannot be read, the copy fails, or PLACE is absolute
// or leads out of the media folder.
Result<StoredMediaFile> store_media_file(const QString &media_folder, const QString &source_path,
                                         const QString &place);

// SHA-256 of the file at PATH, read in chunks of 1 MiB.
Result<QString> sha256OfFile(const QString &path);

// The MIME type for FILE_NAME by its name; "application/octet-stream" when none
// is known.
QString guessMimeType(const QString &file_name);

// A YouTube sidecar's cleaned values.
struct SrtUrlSidecar
{
    QString asset_type;    // "video"
    QString url;           // trimmed, not empty
    QString playback_mode; // "youtube"
};
// Reads and checks the JSON sidecar at PATH; the failures name the path.
Result<SrtUrlSidecar> parse_srt_url_sidecar(const QString &path);

// One token of a document as the segment mapping sees it.
struct TokenRow
{
    qint64 doc_token_id = 0;
    qint64 char_start = 0;
    qint64 char_end_excl = 0;
    QString type;
    QString type_ws;
};
// The document's rows of doc_token_offsets joined with corpus, by doc_token_id.
// Fails (a database error) when the corpus stores no offsets.
Result<QVector<TokenRow>> load_token_rows(SqliteDb &con, qint64 doc_id);

// First and last doc_token_id of the non-blank tokens that start inside the
// segment's [char_start, char_end_excl); two null values when none does.
// TOKENS must be in doc_token_id order.
QPair<QVariant, QVariant> map_segment_token_span(const QVector<TokenRow> &tokens,
                                                 const SrtSegmentSource &segment);

// The media step: images, audio and video from the three match maps, then
// transcript audio, then transcript video (sidecar or local file), each for
// the added documents in doc_id order; sets media_support to "iav" when any
// asset was linked. Returns whether one was. Any failure (a file, a sidecar, a
// statement) should end the build; files already copied stay in the folder.
Result<bool> attach_auto_detected_media(SqliteDb &con, const MediaStepInput &input);

} // namespace lexmera
