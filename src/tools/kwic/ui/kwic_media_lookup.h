// The media of one KWIC hit, read from the corpus database: which image,
// audio or video file (or which timed web-video segment) a hit opens, the
// images behind a page of hits, and the file of a stored relative path. Each
// lookup opens its own read-only connection to the corpus and closes it on
// every path; nothing here writes the database or touches a window. The KWIC
// tab's media handling (kwic_media.h) carries out what these decide.
//
// Stored relative paths are untrusted: a path that is absolute, has a drive
// letter or leads out of the media folder (through "..", a symbolic link or
// otherwise) is refused like a missing file. Interface thread (short reads).
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <optional>
#include <utility>

namespace lexmera {
namespace kwic {

// Why a lookup failed. Database: TEXT is the database's own error text; the
// three segment kinds are the failures that only make the segment step yield
// nothing; Message: TEXT is shown as it is.
enum class MediaFailureKind { Message, Database, NoSegment, AmbiguousSegments, AmbiguousAssets };

struct MediaFailure
{
    MediaFailureKind kind = MediaFailureKind::Message;
    QString text;
    // The warning a request shows for this failure.
    QString warning() const;
};

// A lookup's value or its failure.
template <typename T> struct MediaLookup
{
    MediaLookup(T v) : value(std::move(v)) {}
    MediaLookup(MediaFailure f) : failure(std::move(f)) {}
    bool ok() const { return value.has_value(); }
    std::optional<T> value;
    MediaFailure failure;
};

extern const QString kNoMediaSegmentMessage;
extern const QString kDatabaseMediaMessage;

// A timed web-video segment: the address and its bounds in seconds; an absent
// bound plays from 0 or to the end of the video.
struct WebSegment
{
    QString url;
    std::optional<double> start;
    std::optional<double> end;
};

// What a hit opens.
struct MediaChoice
{
    enum class Kind { Image, Audio, Video, Web } kind = Kind::Image;
    QString path;  // absolute canonical file path (Image, Audio, Video)
    QString title; // window title
    std::optional<double> start, end;
    QString url; // Web
};

// One image of the gallery.
struct GalleryImage
{
    qint64 asset_id = 0;
    QString path; // absolute, forward slashes
    QString title;
    qint64 doc_id = 0;
    QString doc_file_name;
};

// A row of the page the gallery follows.
struct GalleryRow
{
    qint64 doc_id = 0;
    QString doc_file_name;
};

// The legacy segment of video_docs joined with transcript_segments that holds
// the hit token.
MediaLookup<WebSegment> resolve_legacy_youtube_segment(const QString &corpusPath, qint64 doc_id,
                                                       qint64 node_token_id);

// The one audio or video asset of the document with exactly one timed segment
// holding the hit token, with that segment.
MediaLookup<std::pair<QVariantMap, QVariantMap>>
resolve_iav_media_hit(const QString &corpusPath, qint64 doc_id, qint64 node_token_id);

// The document's asset of ASSET_TYPE ("image", "audio", "video"); several
// are decided by the type's role, else the type's ambiguity message. An empty
// optional: the document has none.
MediaLookup<std::optional<QVariantMap>> resolve_iav_asset(const QString &corpusPath, qint64 doc_id,
                                                          const QString &asset_type);

// The canonical absolute path of an existing regular file inside the corpus's
// media folder named by RELATIVE_PATH (a null or blank value fails with "The
// linked asset does not have a relative path.").
MediaLookup<QString> resolve_iav_relative_path(const QString &corpusPath,
                                               const QVariant &relative_path);

// The window title of an asset: title, original_name, else the file's name.
QString media_title(const QVariantMap &asset, const QString &path);

// The whole choice for one hit of a corpus with MEDIA_SUPPORT ("iav" or
// "youtube"), in the order image, timed segment, whole audio, whole video.
MediaLookup<MediaChoice> choose_media_for_hit(const QString &corpusPath,
                                              const QString &media_support, qint64 doc_id,
                                              qint64 doc_token_id);

// The images of the documents of ROWS, each asset once, in page order, over
// one connection. Images not stored by relative path or whose file fails the
// path check are left out. Fails only when the corpus cannot be read.
MediaLookup<QVector<GalleryImage>> collect_gallery_images(const QString &corpusPath,
                                                          const QVector<GalleryRow> &rows);

} // namespace kwic
} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::kwic::GalleryImage)
