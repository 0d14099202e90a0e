// The media step of a raw-files build. Files go into the media folder only at
// places below it, and a file found at a place is trusted only when its size
// and digest equal the source's, so a rebuild never links a stale or foreign
// file. Segment spans come from the stored token offsets, so the caller must
// have refused transcripts with media when no offsets are stored.
#include "corpus/create/media_attach.h"

#include "corpus/convert/input_file.h"
#include "corpus/convert/text_codec.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/media_tables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>

#include <algorithm>

namespace lexmera {

namespace {

// Bytes read per step by sha256OfFile, so hashing a large video never holds the whole file in
// memory.
constexpr qint64 kDigestChunk = 1048576;

// PLACE as a clean "/"-separated path below the media folder, or empty when
// it is absolute or leads out of it.
QString cleanPlace(const QString &place)
{
    // cleanPath folds "." and ".." steps, so "audio/../../x.wav" becomes "../x.wav", which the
    // "../" test below refuses, while "audio/./x.wav" becomes "audio/x.wav" and is kept.
    QString clean = QDir::cleanPath(QDir::fromNativeSeparators(place));
    // "." names the media folder itself, not a file; the second-character colon test refuses
    // drive-letter forms such as "C:x.wav" whatever isAbsolutePath says on the running platform.
    if (clean.isEmpty() || clean == QLatin1String(".") || QDir::isAbsolutePath(clean) ||
        clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) ||
        (clean.size() >= 2 && clean.at(1) == QLatin1Char(':')))
        return QString();
    return clean;
}

// The K-th candidate for PLACE: PLACE itself, then "dir/stem_K.ext".
QString candidatePlace(const QString &place, int k)
{
    // The first candidate is the requested place unchanged, so a first build stores files under
    // their own names.
    if (k == 1)
        return place;
    // With no slash, lastIndexOf gives -1, so dir is empty and name is the whole place.
    const int slash = place.lastIndexOf(QLatin1Char('/'));
    const QString dir = place.left(slash + 1);
    const QString name = place.mid(slash + 1);
    // dot > 0 rather than >= 0 keeps a leading dot in the stem: ".clip" with k = 2 gives
    // ".clip_2", and "video/a.b.mp4" with k = 3 gives "video/a.b_3.mp4".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    return dir + stem + QLatin1Char('_') + QString::number(k) + ext;
}

// MESSAGE's %1 takes PATH, and REASON becomes the error's detail.
Error fileError(const QString &message, const QString &path, const QString &reason)
{
    return makeError(message.arg(path), reason);
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}
// completeBaseName drops only the last suffix, so "talk.part1.mp3" gives the title "talk.part1".
QString stemOf(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

// The texts of an asset for a stored file.
struct AssetText
{
    QString asset_type;
    QString role;
    QString title;
    QString description;
    QVariant notes;
};

// Stores SOURCE_PATH in FOLDER at TARGET_RELATIVE, or at SUBFOLDER/<its file
// name> when that is empty, and links the copy to DOC_ID as a new asset with
// TEXT. Returns the new asset's id.
Result<qint64> storeAndLink(SqliteDb &con, qint64 docId, const QString &folder,
                            const QString &sourcePath, const QString &targetRelative,
                            const QString &subfolder, const AssetText &text)
{
    // Without a target, the file goes to the type's subfolder under its own name: subfolder
    // "audio" and source "/rec/x.wav" give "audio/x.wav".
    const QString place = targetRelative.isEmpty()
                              ? subfolder + QLatin1Char('/') + fileNameOf(sourcePath)
                              : targetRelative;
    // The stored place can differ from PLACE when a different file already sits there, so the
    // asset records stored->relative_path, not PLACE.
    Result<StoredMediaFile> stored = store_media_file(folder, sourcePath, place);
    if (!stored)
        return stored.error();
    IavAsset asset;
    asset.asset_type = text.asset_type;
    asset.storage_mode = STORAGE_MODE_RELATIVE_PATH;
    asset.title = text.title;
    asset.description = text.description;
    asset.notes = text.notes;
    asset.original_name = fileNameOf(sourcePath);
    // The MIME type comes from the source's file name by extension, since the stored name may
    // carry a "_K" suffix.
    asset.mime_type = guessMimeType(fileNameOf(sourcePath));
    asset.relative_path = stored->relative_path;
    asset.byte_size = stored->byte_size;
    asset.sha256 = stored->sha256;
    Result<qint64> assetId = insert_iav_asset(con, asset);
    if (!assetId)
        return assetId.error();
    Result<qint64> mapping = insert_iav_doc_mapping(con, docId, *assetId, text.role, 1);
    if (!mapping)
        return mapping.error();
    // The caller gets the asset's id, not the mapping's, because the segments refer to the asset.
    return assetId;
}

// Tokens are loaded once per document and reused for every segment; a segment whose span is empty
// is still inserted, with two null token bounds, so every timed segment gets a row.
Status writeSegments(SqliteDb &con, qint64 docId, qint64 assetId, const SrtSegments &segments)
{
    Result<QVector<TokenRow>> tokens = load_token_rows(con, docId);
    if (!tokens)
        return tokens.error();
    for (const SrtSegmentSource &segment : segments) {
        const auto span = map_segment_token_span(*tokens, segment);
        IavSegment row;
        row.doc_id = docId;
        row.asset_id = assetId;
        row.token_start = span.first;
        row.token_end = span.second;
        row.segment_ordinal = segment.ordinal;
        row.time_start = segment.start_time;
        row.time_end = segment.end_time;
        row.label = segment.text;
        Result<qint64> id = insert_iav_segment(con, row);
        if (!id)
            return id.error();
    }
    return Status::success();
}

struct MediaGroup
{
    // Points into the MediaStepInput the groups are built from, so a group must not outlive that
    // input.
    const MediaMatches *matches;
    QString asset_type;
    QString subfolder;
    QString role;
    QString prefix;
};

Result<int> attachGroup(SqliteDb &con, const MediaStepInput &input, const QString &folder,
                        const MediaGroup &group)
{
    int linked = 0;
    // The loop index is the doc_id, following MediaStepInput's rule that a document's position in
    // added_sources is its id.
    for (int docId = 0; docId < input.added_sources.size(); ++docId) {
        const QString &source = input.added_sources.at(docId);
        auto it = group.matches->constFind(source);
        // A match with an empty source path counts as no match and is skipped, not treated as an
        // error.
        if (it == group.matches->constEnd() || it->source_path.isEmpty())
            continue;
        // Title is the media file's stem; the description joins prefix and document name, e.g.
        // "Image linked to page1.txt"; no notes are stored.
        AssetText text{group.asset_type, group.role, stemOf(it->source_path),
                       group.prefix + QLatin1Char(' ') + fileNameOf(source), QVariant()};
        Result<qint64> id = storeAndLink(con, docId, folder, it->source_path,
                                         it->target_relative_path, group.subfolder, text);
        // The first failure returns at once; assets this loop already inserted are not removed
        // here.
        if (!id)
            return id.error();
        ++linked;
    }
    return linked;
}

// Links each transcript's local audio and then ties all of that transcript's segments to the new
// audio asset; notes keep the SRT path as "source_srt=...".
Result<int> attachTranscriptAudio(SqliteDb &con, const MediaStepInput &input, const QString &folder)
{
    int linked = 0;
    for (int docId = 0; docId < input.added_sources.size(); ++docId) {
        const QString &source = input.added_sources.at(docId);
        auto it = input.transcripts.constFind(source);
        if (it == input.transcripts.constEnd() || it->media.source_audio_path.isEmpty())
            continue;
        const QString &audio = it->media.source_audio_path;
        AssetText text{ASSET_TYPE_AUDIO, ASSET_ROLE_AUDIO_TRACK, stemOf(audio),
                       QStringLiteral("Audio linked to SRT transcript ") + fileNameOf(source),
                       QStringLiteral("source_srt=") + source};
        Result<qint64> assetId =
            storeAndLink(con, docId, folder, audio, it->media.source_audio_target_relative_path,
                         QStringLiteral("audio"), text);
        if (!assetId)
            return assetId.error();
        // Segments are written only after the asset exists, because each segment row needs its
        // asset id.
        if (Status s = writeSegments(con, docId, *assetId, it->segments); !s)
            return s.error();
        ++linked;
    }
    return linked;
}

// A sidecar wins over a local video when a transcript names both; without either, the transcript
// gets no video asset.
Result<int> attachTranscriptVideo(SqliteDb &con, const MediaStepInput &input, const QString &folder)
{
    int linked = 0;
    for (int docId = 0; docId < input.added_sources.size(); ++docId) {
        const QString &source = input.added_sources.at(docId);
        auto it = input.transcripts.constFind(source);
        if (it == input.transcripts.constEnd())
            continue;
        const TranscriptMedia &media = it->media;
        const QString description =
            QStringLiteral("Video linked to SRT transcript ") + fileNameOf(source);
        // Set to zero only so both branches can assign it; every path that reaches writeSegments
        // has replaced it with a real id.
        Result<qint64> assetId = qint64(0);
        if (!media.source_json_path.isEmpty()) {
            Result<SrtUrlSidecar> sidecar = parse_srt_url_sidecar(media.source_json_path);
            if (!sidecar)
                return sidecar.error();
            IavAsset asset;
            asset.asset_type = ASSET_TYPE_VIDEO;
            asset.storage_mode = STORAGE_MODE_URL;
            asset.title = stemOf(source);
            asset.description = description;
            // Notes keep both inputs and the mode, e.g. "source_srt=a.srt; source_json=a.json;
            // playback_mode=youtube".
            asset.notes = QStringLiteral("source_srt=%1; source_json=%2; playback_mode=%3")
                              .arg(source, media.source_json_path, sidecar->playback_mode);
            asset.original_name = fileNameOf(media.source_json_path);
            // The asset holds a URL instead of a stored file, so no copy is made, and the storage
            // mode and MIME type say so.
            asset.mime_type = QStringLiteral("text/uri-list");
            asset.url = sidecar->url;
            assetId = insert_iav_asset(con, asset);
            if (!assetId)
                return assetId.error();
            Result<qint64> mapping =
                insert_iav_doc_mapping(con, docId, *assetId, ASSET_ROLE_VIDEO_TRACK, 1);
            if (!mapping)
                return mapping.error();
        } else if (!media.source_video_path.isEmpty()) {
            const QString &video = media.source_video_path;
            AssetText text{ASSET_TYPE_VIDEO, ASSET_ROLE_VIDEO_TRACK, stemOf(video), description,
                           QStringLiteral("source_srt=") + source};
            assetId = storeAndLink(con, docId, folder, video, media.target_relative_path,
                                   QStringLiteral("video"), text);
            if (!assetId)
                return assetId.error();
        } else {
            // Without a sidecar or a video file, no asset is made and no segments are written, so
            // the transcript is not counted.
            continue;
        }
        // A transcript with both audio and video gets its segments written twice, once for each
        // asset.
        if (Status s = writeSegments(con, docId, *assetId, it->segments); !s)
            return s.error();
        ++linked;
    }
    return linked;
}

// Null and missing values give empty text, so a field present as null fails the emptiness checks
// of parse_srt_url_sidecar; numbers and booleans are turned into their text, e.g. true gives
// "true".
QString jsonText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QString();
    if (value.isString())
        return value.toString();
    return value.toVariant().toString();
}

} // namespace

QString mediaFolderForCorpus(const QString &corpus_path)
{
    // Only a ".db" ending is dropped, in any case: "Corpus.DB" gives "Corpus_iav", while
    // "x.sqlite" gives "x.sqlite_iav".
    const QFileInfo info(corpus_path);
    QString name = info.fileName();
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return QDir(info.path()).filePath(name + QStringLiteral("_iav"));
}

QString corpusPathForMediaFolder(const QString &folder)
{
    const QFileInfo info(folder);
    const QString name = info.fileName();
    // The suffix test is case-sensitive, and a name that is only "_iav" is refused because it
    // would map to a bare ".db".
    if (!name.endsWith(QLatin1String("_iav")) || name.size() == 4)
        return QString();
    return QDir(info.path()).filePath(name.chopped(4) + QStringLiteral(".db"));
}

Status validate_media_build(bool supports_full_regex, bool row_processor,
                            const QMap<QString, TranscriptMedia> &auto_srt_documents,
                            const QStringList &auto_whisper_audio_files)
{
    // Only SRT documents that carry a sidecar, audio or video count; every audio file to
    // transcribe counts, because transcribing it yields a transcript with audio.
    QStringList withMedia;
    for (auto it = auto_srt_documents.constBegin(); it != auto_srt_documents.constEnd(); ++it)
        if (it->hasMedia())
            withMedia.append(it.key());
    withMedia += auto_whisper_audio_files;
    if (withMedia.isEmpty())
        return Status::success();
    // The detail lists the SRT keys first, in the map's sorted order, then the audio files in
    // their given order.
    const QString files = withMedia.join(QLatin1Char('\n'));
    // Full text is checked first, so a build that fails both conditions is told only about
    // full-text storage.
    if (!supports_full_regex)
        return makeError(QStringLiteral("Transcripts with linked audio or video need the full text "
                                        "of the corpus to tie their subtitles to words. Turn on "
                                        "full-text storage for Full Regex, or build these "
                                        "transcripts without media:"),
                         files);
    if (row_processor)
        return makeError(QStringLiteral("Transcripts with linked audio or video cannot be built "
                                        "with one document per line, because their subtitles "
                                        "span the whole transcript. Turn off the row mode, or "
                                        "build these transcripts without media:"),
                         files);
    return Status::success();
}

Result<QString> sha256OfFile(const QString &path)
{
    Result<std::unique_ptr<QFile>> opened = openInputFile(path);
    if (!opened)
        return fileError(QStringLiteral("The media file %1 could not be read."), path,
                         opened.error().message);
    QFile &file = **opened;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty read is a failure only when the device also reports an error.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kDigestChunk);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return fileError(QStringLiteral("The media file %1 could not be read."), path,
                             file.errorString());
        hash.addData(chunk);
    }
    // toHex yields lower-case digits, the form StoredMediaFile documents and the form compared in
    // store_media_file.
    return QString::fromLatin1(hash.result().toHex());
}

QString guessMimeType(const QString &file_name)
{
    // Matching by extension alone means the file is never opened and need not exist, so
    // "notes.xyz123" simply falls back to octet-stream.
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(file_name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

Result<StoredMediaFile> store_media_file(const QString &media_folder, const QString &source_path,
                                         const QString &place)
{
    // PLACE is checked before the source is touched, so a refused place reads no files and creates
    // no folders.
    const QString clean = cleanPlace(place);
    if (clean.isEmpty())
        return makeError(
            QStringLiteral("The media place %1 lies outside the media folder.").arg(place),
            media_folder);
    const QFileInfo source(source_path);
    if (!source.isFile())
        return makeError(QStringLiteral("The media file %1 could not be found.").arg(source_path));
    // The source is hashed once and compared with every occupied candidate.
    Result<QString> sourceDigest = sha256OfFile(source_path);
    if (!sourceDigest)
        return sourceDigest.error();

    const QDir folder(media_folder);
    // The loop ends only through a return: a free name is copied to, an identical file is reused,
    // and any other occupied name moves on to the next k.
    for (int k = 1;; ++k) {
        const QString candidate = candidatePlace(clean, k);
        const QString target = folder.filePath(candidate);
        const QFileInfo existing(target);
        if (existing.exists()) {
            // Comparing sizes first avoids hashing files that cannot match; a folder at the
            // candidate is also passed over.
            if (!existing.isFile() || existing.size() != source.size())
                continue;
            Result<QString> digest = sha256OfFile(target);
            if (!digest)
                return digest.error();
            // Example: "audio/a.wav" holds other content and "audio/a_2.wav" holds the same bytes,
            // so k = 2 is returned and nothing is copied.
            if (*digest == *sourceDigest)
                return StoredMediaFile{candidate, existing.size(), *digest};
            continue;
        }
        // mkpath creates every missing folder below the media folder, since the place may be
        // nested, e.g. "audio/day1/a.wav".
        if (!QDir().mkpath(existing.path()))
            return makeError(
                QStringLiteral("The media folder %1 could not be created.").arg(existing.path()));
        QFile in(source_path);
        if (!in.copy(target))
            return fileError(QStringLiteral("The media file %1 could not be copied."), source_path,
                             in.errorString() + QStringLiteral(" (") + target + QLatin1Char(')'));
        QFile out(target);
        // Timestamps are copied only when the copy opens for writing; if it does not, the step is
        // skipped without failing the store.
        if (out.open(QIODevice::ReadWrite)) {
            out.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
            out.setFileTime(source.lastRead(), QFileDevice::FileAccessTime);
        }
        out.close();
        // The copy is hashed again, so the recorded digest describes the stored bytes.
        Result<QString> digest = sha256OfFile(target);
        if (!digest)
            return digest.error();
        // A fresh QFileInfo is needed because existing was filled before the copy existed.
        return StoredMediaFile{candidate, QFileInfo(target).size(), *digest};
    }
}

Result<SrtUrlSidecar> parse_srt_url_sidecar(const QString &path)
{
    const Result<QByteArray> bytes = readFileBytes(path);
    if (!bytes)
        return bytes.error();
    const Result<QString> text =
        decodeText(*bytes, QStringLiteral("utf_8_sig"), DecodeErrors::Strict, path);
    if (!text)
        return text.error();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return makeError(
            QStringLiteral("%1: invalid JSON: %2").arg(path, parseError.errorString()));
    if (!doc.isObject())
        return makeError(QStringLiteral("%1: the sidecar must hold a JSON object").arg(path));
    const QJsonObject object = doc.object();
    QStringList missing;
    // All three keys must be present; a key that is present but null passes this check and fails
    // the value checks below.
    for (const char *key : {"asset_type", "url", "playback_mode"})
        if (!object.contains(QLatin1String(key)))
            missing.append(QLatin1String(key));
    if (!missing.isEmpty())
        return makeError(QStringLiteral("%1: missing field(s): %2")
                             .arg(path, missing.join(QStringLiteral(", "))));
    SrtUrlSidecar sidecar;
    // Type and mode are trimmed and lower-cased, so "Video" or " YOUTUBE " pass; the URL is only
    // trimmed, keeping its case.
    sidecar.asset_type = jsonText(object.value(QStringLiteral("asset_type"))).trimmed().toLower();
    sidecar.url = jsonText(object.value(QStringLiteral("url"))).trimmed();
    sidecar.playback_mode =
        jsonText(object.value(QStringLiteral("playback_mode"))).trimmed().toLower();
    if (sidecar.asset_type != ASSET_TYPE_VIDEO)
        return makeError(QStringLiteral("%1: asset_type must be 'video', got '%2'")
                             .arg(path, sidecar.asset_type));
    if (sidecar.url.isEmpty())
        return makeError(QStringLiteral("%1: url must not be empty").arg(path));
    if (sidecar.playback_mode != QLatin1String("youtube"))
        return makeError(QStringLiteral("%1: playback_mode must be 'youtube', got '%2'")
                             .arg(path, sidecar.playback_mode));
    return sidecar;
}

Result<QVector<TokenRow>> load_token_rows(SqliteDb &con, qint64 doc_id)
{
    // The join drops offset rows that have no matching corpus row; ordering by doc_token_id gives
    // map_segment_token_span the order it requires.
    auto stmt = con.prepare(
        QStringLiteral("SELECT o.doc_token_id, o.char_start, o.char_end_excl, c.type, c.type_ws "
                       "FROM doc_token_offsets o JOIN corpus c "
                       "ON c.doc_id = o.doc_id AND c.doc_token_id = o.doc_token_id "
                       "WHERE o.doc_id = ? ORDER BY o.doc_token_id"));
    // When preparing fails, for instance because the offsets table does not exist, the error's
    // detail is kept if it has one, otherwise its message.
    if (!stmt)
        return makeError(QStringLiteral("The token offsets of the document could not be read."),
                         stmt.error().detail.isEmpty() ? stmt.error().message
                                                       : stmt.error().detail);
    stmt->bind(1, int64_t(doc_id));
    QVector<TokenRow> rows;
    Statement::Step step;
    // Rows are read until the statement reports done or an error; only an error discards what was
    // read.
    while ((step = stmt->step()) == Statement::Step::Row)
        rows.append(
            TokenRow{stmt->int64(0), stmt->int64(1), stmt->int64(2), stmt->text(3), stmt->text(4)});
    if (step == Statement::Step::Error)
        return makeError(QStringLiteral("The token offsets of the document could not be read."),
                         con.errorMessage());
    return rows;
}

QPair<QVariant, QVariant> map_segment_token_span(const QVector<TokenRow> &tokens,
                                                 const SrtSegmentSource &segment)
{
    // Token starts never decrease in doc_token_id order, so the tokens that
    // start inside the segment form one run.
    auto first =
        std::lower_bound(tokens.begin(), tokens.end(), segment.char_start,
                         [](const TokenRow &row, qint64 start) { return row.char_start < start; });
    // Example: tokens starting at 0, 4, 9 and 15 and a segment [4, 12) give the run of tokens
    // starting at 4 and 9, so their ids are the bounds.
    QVariant tokenStart, tokenEnd;
    for (auto it = first; it != tokens.end() && it->char_start < segment.char_end_excl; ++it) {
        // A token whose type is empty is passed over but does not end the run, so blanks at the
        // edges never become a bound.
        if (it->type.isEmpty())
            continue;
        if (!tokenStart.isValid())
            tokenStart = qlonglong(it->doc_token_id);
        tokenEnd = qlonglong(it->doc_token_id);
    }
    return {tokenStart, tokenEnd};
}

Result<bool> attach_auto_detected_media(SqliteDb &con, const MediaStepInput &input)
{
    // Every stored file goes below the folder derived from the corpus path, whatever the original
    // media locations were.
    const QString folder = mediaFolderForCorpus(input.corpus_path);
    const MediaGroup groups[] = {
        {&input.auto_image_matches, ASSET_TYPE_IMAGE, QStringLiteral("images"), ASSET_ROLE_PRIMARY,
         QStringLiteral("Image linked to")},
        {&input.auto_audio_matches, ASSET_TYPE_AUDIO, QStringLiteral("audio"),
         ASSET_ROLE_AUDIO_TRACK, QStringLiteral("Audio linked to")},
        {&input.auto_video_matches, ASSET_TYPE_VIDEO, QStringLiteral("video"),
         ASSET_ROLE_VIDEO_TRACK, QStringLiteral("Video linked to")},
    };
    int linked = 0;
    // Images, then audio, then video; each group covers all documents before the next group
    // starts.
    for (const MediaGroup &group : groups) {
        Result<int> n = attachGroup(con, input, folder, group);
        if (!n)
            return n.error();
        linked += *n;
    }
    Result<int> audio = attachTranscriptAudio(con, input, folder);
    if (!audio)
        return audio.error();
    Result<int> video = attachTranscriptVideo(con, input, folder);
    if (!video)
        return video.error();
    linked += *audio + *video;
    // When nothing was linked, media_support is left unchanged and false is returned.
    if (linked == 0)
        return false;
    // media_support is set only after every group and transcript has linked without error.
    if (Status s = set_media_support(con, MEDIA_SUPPORT_IAV); !s)
        return s.error();
    return true;
}

} // namespace lexmera
