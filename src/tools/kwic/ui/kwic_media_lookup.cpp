// Media lookups of a KWIC hit.
#include "tools/kwic/ui/kwic_media_lookup.h"

#include "corpus/create/media_attach.h"
#include "corpus/store/connection.h"
#include "corpus/tables/media_tables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace lexmera {
namespace kwic {

const QString kNoMediaSegmentMessage = QStringLiteral("No media segment found for this KWIC hit.");
const QString kDatabaseMediaMessage =
    QStringLiteral("Could not read media segment information from the corpus database.");

namespace {

const QString kAmbiguousSegments =
    QStringLiteral("Multiple media segments matched this KWIC hit. Segment data is ambiguous.");
const QString kAmbiguousAssets =
    QStringLiteral("Multiple media assets matched this KWIC hit. Asset selection is ambiguous.");

// A Message failure shows its text unchanged, and segmentStep passes it on instead of swallowing
// it.
MediaFailure fail(const QString &message)
{
    return MediaFailure{MediaFailureKind::Message, message};
}

// The error's detail is preferred, with its message used when the detail is empty; warning() then
// puts kDatabaseMediaMessage in front.
MediaFailure databaseFailure(const Error &error)
{
    return MediaFailure{MediaFailureKind::Database,
                        error.detail.isEmpty() ? error.message : error.detail};
}

Result<SqliteDb> openCorpus(const QString &corpusPath)
{
    // The connection is read-only and uses the default busy timeout, so a lookup waits on a locked
    // corpus for a while rather than failing at once.
    return connect_with_busy_timeout(corpusPath, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                     SqliteDb::Mode::ReadOnly);
}

QString normalised(const QVariant &value)
{
    // Type, role and storage-mode values go through this before comparison, so values differing
    // only in case or surrounding blanks compare equal.
    return value.toString().trimmed().toLower();
}

std::optional<double> seconds(const QVariant &value)
{
    // Null and invalid values are an absent bound. A value that does not convert to a number is
    // absent too, rather than 0.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double s = value.toDouble(&ok);
    return ok ? std::optional<double>(s) : std::nullopt;
}

QString nonEmpty(const QVariant &value)
{
    // Null gives an empty string and other values are trimmed, so a blank stored value also counts
    // as empty to callers.
    return value.isNull() ? QString() : value.toString().trimmed();
}

// A stored path that names a place outside any folder it is joined to.
bool isRootedPath(const QString &path)
{
    // This catches a drive prefix such as "C:" on any platform, including where
    // QDir::isAbsolutePath may not count it as absolute.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return path.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(path) ||
           drive.match(path).hasMatch();
}

QString decidingRole(const QString &asset_type)
{
    // This role only breaks a tie among several assets of one type. Any type other than image or
    // audio falls to the video role.
    if (asset_type == ASSET_TYPE_IMAGE)
        return ASSET_ROLE_PRIMARY;
    if (asset_type == ASSET_TYPE_AUDIO)
        return ASSET_ROLE_AUDIO_TRACK;
    return ASSET_ROLE_VIDEO_TRACK;
}

MediaLookup<QString> resolvePathIn(const QString &mediaFolder, const QVariant &relative_path)
{
    const QString value = relative_path.isNull() ? QString() : relative_path.toString().trimmed();
    // A null, empty or blank value fails before any file-system access.
    if (value.isEmpty())
        return fail(QStringLiteral("The linked asset does not have a relative path."));
    // The builder writes "/" separators; a backslash is read as one too, so
    // that a path written elsewhere cannot hide a ".." step.
    QString rel = value;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // absoluteFilePath joins rel onto the folder and cleanPath folds ".." steps. With folder
    // "/c/media" and rel "a/../../x", the result is "/c/x", which the prefix check below rejects.
    const QString joined = QDir::cleanPath(QDir(mediaFolder).absoluteFilePath(rel));
    const QString missing = QStringLiteral("Could not find linked asset file:\n\n") + joined;
    // A rooted path is refused before the join could matter, since absoluteFilePath would return
    // it unchanged. It is reported like a missing file.
    if (isRootedPath(rel))
        return fail(QStringLiteral("Could not find linked asset file:\n\n") + QDir::cleanPath(rel));
    // canonicalFilePath resolves symbolic links and is empty when the path does not exist. A
    // missing folder or file therefore fails in the test below.
    const QString folder = QFileInfo(mediaFolder).canonicalFilePath();
    const QFileInfo file(joined);
    const QString canonical = file.canonicalFilePath();
    // The trailing "/" keeps a sibling such as "/c/media2/x" from passing as inside "/c/media".
    // The folder itself is not a regular file, so it fails the isFile test.
    if (folder.isEmpty() || canonical.isEmpty() || !QFileInfo(canonical).isFile() ||
        !canonical.startsWith(folder + QLatin1Char('/')))
        return fail(missing);
    return canonical;
}

// Every asset of the document (all types), in mapping order.
Result<QVector<QVariantMap>> assetsOfDoc(SqliteDb &db, qint64 doc_id,
                                         const QString &type = QString())
{
    return get_iav_assets_for_doc(db, doc_id, type);
}

} // namespace

QString MediaFailure::warning() const
{
    // Only Database failures join the fixed heading to the stored text. The three segment kinds
    // ignore text and use their fixed messages. Message leaves the switch and shows text as it is.
    switch (kind) {
    case MediaFailureKind::Database:
        return kDatabaseMediaMessage + QStringLiteral("\n\n") + text;
    case MediaFailureKind::NoSegment:
        return kNoMediaSegmentMessage;
    case MediaFailureKind::AmbiguousSegments:
        return kAmbiguousSegments;
    case MediaFailureKind::AmbiguousAssets:
        return kAmbiguousAssets;
    case MediaFailureKind::Message:
        break;
    }
    return text;
}

MediaLookup<WebSegment> resolve_legacy_youtube_segment(const QString &corpusPath, qint64 doc_id,
                                                       qint64 node_token_id)
{
    auto db = openCorpus(corpusPath);
    if (!db)
        return databaseFailure(db.error());
    // A segment holds the token when both token bounds are set and enclose it. Token 42 matches
    // token_start 40 and token_end 45; a segment missing either bound never matches.
    auto stmt = db->prepare(QStringLiteral(
        "SELECT v.url, t.start_time, t.end_time FROM video_docs v "
        "JOIN transcript_segments t ON t.doc_id = v.doc_id "
        "WHERE v.doc_id = ? AND t.token_start IS NOT NULL AND t.token_end IS NOT NULL "
        "AND t.token_start <= ? AND t.token_end >= ? ORDER BY t.segment_ordinal"));
    if (!stmt)
        return databaseFailure(stmt.error());
    // The token id is bound twice, once for each side of the range test.
    stmt->bindAll({qlonglong(doc_id), qlonglong(node_token_id), qlonglong(node_token_id)});
    QVector<WebSegment> found;
    Statement::Step step;
    // Every matching row is collected, so that more than one can be reported as ambiguous instead
    // of the first being taken silently.
    while ((step = stmt->step()) == Statement::Step::Row)
        found.append(WebSegment{stmt->text(0), seconds(stmt->value(1)), seconds(stmt->value(2))});
    // An error step also ends the loop, so only this check separates it from running out of rows.
    if (step == Statement::Step::Error)
        return databaseFailure(makeError(QString(), db->errorMessage()));
    if (found.isEmpty())
        return MediaFailure{MediaFailureKind::NoSegment, kNoMediaSegmentMessage};
    if (found.size() > 1)
        return MediaFailure{MediaFailureKind::AmbiguousSegments, kAmbiguousSegments};
    return found.first();
}

MediaLookup<std::pair<QVariantMap, QVariantMap>>
resolve_iav_media_hit(const QString &corpusPath, qint64 doc_id, qint64 node_token_id)
{
    auto db = openCorpus(corpusPath);
    if (!db)
        return databaseFailure(db.error());
    // All assets are read, then only audio and video are kept, in mapping order.
    auto assets = assetsOfDoc(*db, doc_id);
    if (!assets)
        return databaseFailure(assets.error());
    QVector<std::pair<QVariantMap, QVariantMap>> candidates;
    for (const QVariantMap &asset : *assets) {
        const QString type = normalised(asset.value(QStringLiteral("asset_type")));
        if (type != ASSET_TYPE_VIDEO && type != ASSET_TYPE_AUDIO)
            continue;
        auto segments = get_matching_iav_segments_for_token(
            *db, doc_id, asset.value(QStringLiteral("asset_id")).toLongLong(), node_token_id);
        if (!segments)
            return databaseFailure(segments.error());
        // Two matching segments on one asset fail at once, before the remaining assets are looked
        // at.
        if (segments->size() > 1)
            return MediaFailure{MediaFailureKind::AmbiguousSegments, kAmbiguousSegments};
        if (segments->size() == 1)
            candidates.append({asset, segments->first()});
    }
    // Assets without a matching segment are skipped. The hit is usable only when exactly one asset
    // has exactly one matching segment. A video and an audio track both timed over the token make
    // two candidates and give AmbiguousAssets.
    if (candidates.isEmpty())
        return MediaFailure{MediaFailureKind::NoSegment, kNoMediaSegmentMessage};
    if (candidates.size() > 1)
        return MediaFailure{MediaFailureKind::AmbiguousAssets, kAmbiguousAssets};
    return candidates.first();
}

MediaLookup<std::optional<QVariantMap>> resolve_iav_asset(const QString &corpusPath, qint64 doc_id,
                                                          const QString &asset_type)
{
    auto db = openCorpus(corpusPath);
    if (!db)
        return databaseFailure(db.error());
    auto assets = assetsOfDoc(*db, doc_id, asset_type);
    if (!assets)
        return databaseFailure(assets.error());
    // No asset of the type is a success with an empty optional. choose_media_for_hit then moves on
    // to its next step.
    if (assets->isEmpty())
        return std::optional<QVariantMap>();
    if (assets->size() == 1)
        return std::optional<QVariantMap>(assets->first());
    // With several assets, the single one carrying the type's deciding role wins. If none or
    // several carry it, the lookup fails with a Message, which ends choose_media_for_hit.
    const QString role = decidingRole(asset_type);
    QVector<QVariantMap> deciding;
    for (const QVariantMap &asset : *assets) {
        if (normalised(asset.value(QStringLiteral("asset_role"))) == role)
            deciding.append(asset);
    }
    if (deciding.size() == 1)
        return std::optional<QVariantMap>(deciding.first());
    return fail(QStringLiteral("Multiple %1 assets matched this KWIC hit. Asset selection is "
                               "ambiguous.")
                    .arg(asset_type));
}

MediaLookup<QString> resolve_iav_relative_path(const QString &corpusPath,
                                               const QVariant &relative_path)
{
    return resolvePathIn(mediaFolderForCorpus(corpusPath), relative_path);
}

QString media_title(const QVariantMap &asset, const QString &path)
{
    // title is preferred over original_name; both are trimmed, and a blank one is skipped. Only
    // then is the resolved file's name used.
    for (const char *key : {"title", "original_name"}) {
        const QString text = nonEmpty(asset.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return QFileInfo(path).fileName();
}

namespace {

MediaLookup<MediaChoice> fileChoice(const QString &corpusPath, const QVariantMap &asset,
                                    MediaChoice::Kind kind, std::optional<double> start = {},
                                    std::optional<double> end = {})
{
    // The path check runs before the choice is built, so a missing or escaping file fails the
    // whole request with its message.
    auto path = resolve_iav_relative_path(corpusPath, asset.value(QStringLiteral("relative_path")));
    if (!path.ok())
        return path.failure;
    MediaChoice choice;
    choice.kind = kind;
    choice.path = *path.value;
    choice.title = media_title(asset, choice.path);
    choice.start = start;
    choice.end = end;
    return choice;
}

// The timed-segment step: a choice, nothing (std::nullopt), or a failure that
// ends the request.
MediaLookup<std::optional<MediaChoice>> segmentStep(const QString &corpusPath, qint64 doc_id,
                                                    qint64 doc_token_id)
{
    using Step = std::optional<MediaChoice>;
    auto hit = resolve_iav_media_hit(corpusPath, doc_id, doc_token_id);
    if (!hit.ok()) {
        // NoSegment and both ambiguity kinds only make this step yield nothing, letting
        // choose_media_for_hit fall back to whole audio or video files. Database and Message
        // failures end the request.
        if (hit.failure.kind == MediaFailureKind::Database ||
            hit.failure.kind == MediaFailureKind::Message)
            return hit.failure;
        return Step();
    }
    const QVariantMap &asset = hit.value->first;
    const QVariantMap &segment = hit.value->second;
    const QString type = normalised(asset.value(QStringLiteral("asset_type")));
    const QString mode = normalised(asset.value(QStringLiteral("storage_mode")));
    const std::optional<double> start = seconds(segment.value(QStringLiteral("time_start")));
    const std::optional<double> end = seconds(segment.value(QStringLiteral("time_end")));
    // Only a video stored by URL becomes a Web choice carrying the segment's bounds.
    if (type == ASSET_TYPE_VIDEO && mode == STORAGE_MODE_URL) {
        const QString url = nonEmpty(asset.value(QStringLiteral("url")));
        if (url.isEmpty())
            return fail(QStringLiteral("The linked video asset does not have a URL."));
        MediaChoice choice;
        choice.kind = MediaChoice::Kind::Web;
        choice.url = url;
        choice.start = start;
        choice.end = end;
        return Step(choice);
    }
    // Relative-path storage opens the file at the segment's bounds. The candidates are only audio
    // or video, so a non-video asset here is audio.
    if (mode == STORAGE_MODE_RELATIVE_PATH) {
        auto choice = fileChoice(corpusPath, asset,
                                 type == ASSET_TYPE_VIDEO ? MediaChoice::Kind::Video
                                                          : MediaChoice::Kind::Audio,
                                 start, end);
        if (!choice.ok())
            return choice.failure;
        return Step(*choice.value);
    }
    // Audio in any other storage mode ends the request. Video in any other storage mode yields
    // nothing, and the later steps are tried.
    if (type == ASSET_TYPE_AUDIO)
        return fail(
            QStringLiteral("Media playback is not implemented yet for %1 assets.").arg(type));
    return Step();
}

} // namespace

MediaLookup<MediaChoice> choose_media_for_hit(const QString &corpusPath,
                                              const QString &media_support, qint64 doc_id,
                                              qint64 doc_token_id)
{
    // "youtube" corpora use only the legacy transcript tables. Every other media support value
    // goes through the IAV steps below.
    if (media_support == QLatin1String("youtube")) {
        auto segment = resolve_legacy_youtube_segment(corpusPath, doc_id, doc_token_id);
        if (!segment.ok())
            return segment.failure;
        MediaChoice choice;
        choice.kind = MediaChoice::Kind::Web;
        choice.url = segment.value->url;
        choice.start = segment.value->start;
        choice.end = segment.value->end;
        return choice;
    }

    // A document with an image asset never reaches the segment step: the image opens or the
    // request fails, whichever token was clicked.
    auto image = resolve_iav_asset(corpusPath, doc_id, ASSET_TYPE_IMAGE);
    if (!image.ok())
        return image.failure;
    if (*image.value) {
        const QVariantMap &asset = **image.value;
        if (normalised(asset.value(QStringLiteral("storage_mode"))) != STORAGE_MODE_RELATIVE_PATH)
            return fail(QStringLiteral(
                "Image viewing is currently implemented only for relative-path image assets."));
        return fileChoice(corpusPath, asset, MediaChoice::Kind::Image);
    }

    auto segment = segmentStep(corpusPath, doc_id, doc_token_id);
    if (!segment.ok())
        return segment.failure;
    if (*segment.value)
        return **segment.value;

    // Reached only when the segment step made no choice. The whole audio file opens, with no
    // bounds.
    auto audio = resolve_iav_asset(corpusPath, doc_id, ASSET_TYPE_AUDIO);
    if (!audio.ok())
        return audio.failure;
    if (*audio.value) {
        const QVariantMap &asset = **audio.value;
        if (normalised(asset.value(QStringLiteral("storage_mode"))) != STORAGE_MODE_RELATIVE_PATH)
            return fail(QStringLiteral(
                "Audio playback is currently implemented only for relative-path audio assets."));
        return fileChoice(corpusPath, asset, MediaChoice::Kind::Audio);
    }

    auto video = resolve_iav_asset(corpusPath, doc_id, ASSET_TYPE_VIDEO);
    if (!video.ok())
        return video.failure;
    // Unlike image and audio, a video in another storage mode is not an error here; it falls
    // through to the no-segment message.
    if (*video.value && normalised((*video.value)->value(QStringLiteral("storage_mode"))) ==
                            STORAGE_MODE_RELATIVE_PATH)
        return fileChoice(corpusPath, **video.value, MediaChoice::Kind::Video);

    return MediaFailure{MediaFailureKind::NoSegment, kNoMediaSegmentMessage};
}

MediaLookup<QVector<GalleryImage>> collect_gallery_images(const QString &corpusPath,
                                                          const QVector<GalleryRow> &rows)
{
    // One connection serves all rows of the page.
    auto db = openCorpus(corpusPath);
    if (!db)
        return databaseFailure(db.error());
    const QString mediaFolder = mediaFolderForCorpus(corpusPath);
    QVector<GalleryImage> images;
    // Asset ids already added. An image shared by several documents, or a document on several rows
    // of the page, is listed once, under its first row.
    QSet<qint64> seen;
    for (const GalleryRow &row : rows) {
        auto assets = assetsOfDoc(*db, row.doc_id, ASSET_TYPE_IMAGE);
        if (!assets)
            return databaseFailure(assets.error());
        for (const QVariantMap &asset : *assets) {
            const qint64 id = asset.value(QStringLiteral("asset_id")).toLongLong();
            if (seen.contains(id) || normalised(asset.value(QStringLiteral("storage_mode"))) !=
                                         STORAGE_MODE_RELATIVE_PATH)
                continue;
            auto path = resolvePathIn(mediaFolder, asset.value(QStringLiteral("relative_path")));
            // A failing path drops only this image, and the gallery is filled from the rest.
            if (!path.ok())
                continue;
            // The id is marked only after its path passes, so a failed asset is checked again if a
            // later row lists it.
            seen.insert(id);
            GalleryImage image;
            image.asset_id = id;
            // Separators are converted to forward slashes, as GalleryImage's path field promises.
            image.path = QDir::fromNativeSeparators(*path.value);
            image.doc_id = row.doc_id;
            image.doc_file_name = row.doc_file_name;
            image.title = nonEmpty(asset.value(QStringLiteral("title")));
            // The fallback order is title, then original_name, then the row's file name, then the
            // image file's name. media_title has no row step.
            if (image.title.isEmpty())
                image.title = nonEmpty(asset.value(QStringLiteral("original_name")));
            if (image.title.isEmpty())
                image.title = row.doc_file_name.trimmed();
            if (image.title.isEmpty())
                image.title = QFileInfo(image.path).fileName();
            images.append(image);
        }
    }
    return images;
}

} // namespace kwic
} // namespace lexmera
