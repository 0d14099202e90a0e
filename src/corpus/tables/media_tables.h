// The media tables of a corpus (`iav_assets`, `iav_doc_mapping`,
// `iav_segments`) and the media flag of `corpus_info`: their DDL, the inserts
// the corpus creator makes inside its transaction, and the reads through which
// the media viewers find the media of a hit. Copying files and tying segments
// to tokens is media_attach.h's.
//
// Invariants of the tables:
// 1. iav_assets.asset_id counts from 1 in insertion order; asset_type is one of
//    "image", "audio", "video" and storage_mode one of "blob",
//    "relative_path", "url" (CHECK constraints). relative_path is below the
//    media folder with "/" separators; byte_size and sha256 (64 lower-case hex
//    digits) describe the stored file.
// 2. iav_doc_mapping links a document to an asset; (doc_id, asset_id,
//    asset_role, ordinal) is unique. The build writes ordinal 1.
// 3. iav_segments: token_start and token_end are doc_token_ids, both inclusive,
//    or both null when no token falls into the segment. Within one document
//    and asset, successive segments' spans rise and never overlap.
// 4. Foreign keys are declared only; `docs` has no key on doc_id, so no
//    connection switches their enforcement on.
// 5. Indexes: thumbnails; links by document and by asset; segments by
//    (doc_id, asset_id) and by (doc_id, token_start, token_end).
//
// All functions run on the caller's connection, on the caller's thread, and
// commit nothing.
#pragma once

#include "base/result.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace lexmera {

class SqliteDb;

extern const QString MEDIA_SUPPORT_NONE; // ""
extern const QString MEDIA_SUPPORT_IAV;  // "iav"
extern const QString ASSET_TYPE_IMAGE;
extern const QString ASSET_TYPE_AUDIO;
extern const QString ASSET_TYPE_VIDEO;
extern const QString STORAGE_MODE_BLOB;
extern const QString STORAGE_MODE_RELATIVE_PATH;
extern const QString STORAGE_MODE_URL;
extern const QString ASSET_ROLE_PRIMARY;     // images
extern const QString ASSET_ROLE_AUDIO_TRACK; // "audio_track"
extern const QString ASSET_ROLE_VIDEO_TRACK; // "video_track"

// Drop (if present) and create each table with its indexes.
Status create_iav_assets_table(SqliteDb &con);
Status create_iav_doc_mapping_table(SqliteDb &con);
Status create_iav_segments_table(SqliteDb &con);
// The three above, in the order assets, mapping, segments.
Status create_iav_tables(SqliteDb &con);

// One asset row. A null QVariant (the default) is stored as null; texts are
// stored as text.
struct IavAsset
{
    QString asset_type;
    QString storage_mode;
    QVariant title, description, notes, original_name, mime_type, relative_path, url;
    QVariant blob_data; // QByteArray
    QVariant byte_size, sha256, width, height, duration_seconds, thumbnail_asset_id;
};

struct IavSegment
{
    qint64 doc_id = 0;
    qint64 asset_id = 0;
    QVariant token_start, token_end; // null when no token falls into the segment
    int segment_ordinal = 1;
    QVariant time_start, time_end, page_no, x1, y1, x2, y2, label, notes;
};

// The inserts return the new row's id.
Result<qint64> insert_iav_asset(SqliteDb &con, const IavAsset &asset);
Result<qint64> insert_iav_doc_mapping(SqliteDb &con, qint64 doc_id, qint64 asset_id,
                                      const QString &asset_role = ASSET_ROLE_PRIMARY,
                                      int ordinal = 1);
Result<qint64> insert_iav_segment(SqliteDb &con, const IavSegment &segment);

// Sets corpus_info.media_support in every row (a null text as ""). Fails with
// "corpus_info.media_support column is missing." without that column.
Status set_media_support(SqliteDb &con, const QString &media_support);

// Reads; they change nothing. A missing table fails the last two:
// has_iav_schema is the guard to call first.
bool table_exists(SqliteDb &con, const QString &table_name);
bool has_iav_schema(SqliteDb &con);
bool has_iav_asset_type(SqliteDb &con, const QString &asset_type);

// The document's links joined with their assets (optionally of one type),
// ordered by the link's ordinal, then mapping_id; each a record keyed by
// column name (mapping_id, doc_id, asset_id, asset_role, ordinal and the
// asset's columns but blob_data).
Result<QVector<QVariantMap>> get_iav_assets_for_doc(SqliteDb &con, qint64 doc_id,
                                                    const QString &asset_type = QString());

// The segments of the document and asset whose token_start and token_end are
// both set and enclose DOC_TOKEN_ID, all columns, by segment_ordinal then
// segment_id.
Result<QVector<QVariantMap>> get_matching_iav_segments_for_token(SqliteDb &con, qint64 doc_id,
                                                                 qint64 asset_id,
                                                                 qint64 doc_token_id);

} // namespace lexmera
