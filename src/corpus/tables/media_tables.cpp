// Media table DDL, inserts and reads. Every value is bound; the only
// identifiers are the fixed table and column names below.
#include "corpus/tables/media_tables.h"

#include "corpus/store/sqlite_db.h"

namespace lexmera {

const QString MEDIA_SUPPORT_NONE = QStringLiteral("");
const QString MEDIA_SUPPORT_IAV = QStringLiteral("iav");
// The asset types and storage modes match the CHECK lists in create_iav_assets_table; any other
// text makes insert_iav_asset fail.
const QString ASSET_TYPE_IMAGE = QStringLiteral("image");
const QString ASSET_TYPE_AUDIO = QStringLiteral("audio");
const QString ASSET_TYPE_VIDEO = QStringLiteral("video");
const QString STORAGE_MODE_BLOB = QStringLiteral("blob");
const QString STORAGE_MODE_RELATIVE_PATH = QStringLiteral("relative_path");
const QString STORAGE_MODE_URL = QStringLiteral("url");
// asset_role has no CHECK constraint; "primary" is also the column default in iav_doc_mapping.
const QString ASSET_ROLE_PRIMARY = QStringLiteral("primary");
const QString ASSET_ROLE_AUDIO_TRACK = QStringLiteral("audio_track");
const QString ASSET_ROLE_VIDEO_TRACK = QStringLiteral("video_track");

namespace {

// Reads the connection's current error message, so it only describes the failure when called right
// after the failing call.
Error dbError(SqliteDb &con, const QString &what)
{
    return makeError(what, con.errorMessage());
}

// Runs the whole SQL text through exec; on failure the error's detail is preferred, with its
// message used when the detail is empty.
Status execOrFail(SqliteDb &con, const QString &sql, const QString &what)
{
    Status s = con.exec(sql);
    if (!s)
        return makeError(what, s.error().detail.isEmpty() ? s.error().message : s.error().detail);
    return s;
}

// Binds a value for a TEXT column: any non-null value as its text.
void bindText(Statement &stmt, int index, const QVariant &value)
{
    // Both an invalid QVariant and a null one are stored as NULL. Any other value goes in through
    // toString, so QVariant(42) is stored as the text "42".
    if (!value.isValid() || value.isNull())
        stmt.bindNull(index);
    else
        stmt.bind(index, value.toString().toUtf8());
}

// Prepares SQL, binds VALUES by position and collects each row as a map from column name to value.
// An Error step discards the rows already collected and returns the error instead.
Result<QVector<QVariantMap>> fetchRecords(SqliteDb &con, const QString &sql,
                                          const QVariantList &values)
{
    auto stmt = con.prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(values);
    QVector<QVariantMap> records;
    Statement::Step step;
    // The loop ends on any step other than Row; only Error counts as failure, and the other end is
    // the normal end of the rows.
    while ((step = stmt->step()) == Statement::Step::Row) {
        QVariantMap record;
        for (int i = 0; i < stmt->columnCount(); ++i)
            record.insert(stmt->columnName(i), stmt->value(i));
        records.append(record);
    }
    if (step == Statement::Step::Error)
        return dbError(con, QStringLiteral("The media of the document could not be read."));
    return records;
}

} // namespace

// Dropping first means a rerun discards every existing asset row. thumbnail_asset_id refers back
// into the same table.
Status create_iav_assets_table(SqliteDb &con)
{
    return execOrFail(
        con,
        QStringLiteral(
            "DROP TABLE IF EXISTS iav_assets;"
            "CREATE TABLE iav_assets ("
            "asset_id INTEGER PRIMARY KEY, "
            "asset_type TEXT NOT NULL CHECK (asset_type IN ('image', 'audio', 'video')), "
            "storage_mode TEXT NOT NULL CHECK (storage_mode IN ('blob', 'relative_path', 'url')), "
            "title TEXT, description TEXT, notes TEXT, original_name TEXT, mime_type TEXT, "
            "relative_path TEXT, url TEXT, blob_data BLOB, byte_size INTEGER, sha256 TEXT, "
            "width INTEGER, height INTEGER, duration_seconds REAL, "
            "thumbnail_asset_id INTEGER REFERENCES iav_assets(asset_id), "
            "created_at TEXT DEFAULT CURRENT_TIMESTAMP);"
            "CREATE INDEX iav_assets_thumbnail_idx ON iav_assets (thumbnail_asset_id);"),
        QStringLiteral("The media asset table could not be created."));
}

// The UNIQUE clause makes a second link with the same doc_id, asset_id, asset_role and ordinal
// fail on insert.
Status create_iav_doc_mapping_table(SqliteDb &con)
{
    return execOrFail(
        con,
        QStringLiteral("DROP TABLE IF EXISTS iav_doc_mapping;"
                       "CREATE TABLE iav_doc_mapping ("
                       "mapping_id INTEGER PRIMARY KEY, "
                       "doc_id INTEGER NOT NULL REFERENCES docs(doc_id), "
                       "asset_id INTEGER NOT NULL REFERENCES iav_assets(asset_id), "
                       "asset_role TEXT NOT NULL DEFAULT 'primary', "
                       "ordinal INTEGER NOT NULL DEFAULT 1, "
                       "UNIQUE (doc_id, asset_id, asset_role, ordinal));"
                       "CREATE INDEX iav_doc_mapping_doc_idx ON iav_doc_mapping (doc_id);"
                       "CREATE INDEX iav_doc_mapping_asset_idx ON iav_doc_mapping (asset_id);"),
        QStringLiteral("The media link table could not be created."));
}

Status create_iav_segments_table(SqliteDb &con)
{
    // Segments have one index for viewer lookups by document and asset, and one for range checks
    // on token spans within a document.
    return execOrFail(
        con,
        QStringLiteral("DROP TABLE IF EXISTS iav_segments;"
                       "CREATE TABLE iav_segments ("
                       "segment_id INTEGER PRIMARY KEY, "
                       "doc_id INTEGER NOT NULL REFERENCES docs(doc_id), "
                       "asset_id INTEGER NOT NULL REFERENCES iav_assets(asset_id), "
                       "token_start INTEGER, token_end INTEGER, "
                       "segment_ordinal INTEGER NOT NULL DEFAULT 1, "
                       "time_start REAL, time_end REAL, page_no INTEGER, "
                       "x1 REAL, y1 REAL, x2 REAL, y2 REAL, label TEXT, notes TEXT);"
                       "CREATE INDEX iav_segments_doc_asset_idx ON iav_segments (doc_id, asset_id);"
                       "CREATE INDEX iav_segments_doc_token_idx "
                       "ON iav_segments (doc_id, token_start, token_end);"),
        QStringLiteral("The media segment table could not be created."));
}

// Assets come first because the other two tables reference them. The first failure stops the
// sequence, so tables created before it stay in place.
Status create_iav_tables(SqliteDb &con)
{
    if (Status s = create_iav_assets_table(con); !s)
        return s;
    if (Status s = create_iav_doc_mapping_table(con); !s)
        return s;
    return create_iav_segments_table(con);
}

Result<qint64> insert_iav_asset(SqliteDb &con, const IavAsset &asset)
{
    auto stmt = con.prepare(QStringLiteral(
        "INSERT INTO iav_assets (asset_type, storage_mode, title, description, notes, "
        "original_name, mime_type, relative_path, url, blob_data, byte_size, sha256, width, "
        "height, duration_seconds, thumbnail_asset_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!stmt)
        return stmt.error();
    // Placeholders 1–16 follow the column list: two fixed texts, seven optional texts (3–9), the
    // blob (10), then the numeric and hash columns (11–16).
    stmt->bind(1, asset.asset_type.toUtf8()).bind(2, asset.storage_mode.toUtf8());
    const QVariant texts[] = {
        asset.title,     asset.description,   asset.notes, asset.original_name,
        asset.mime_type, asset.relative_path, asset.url};
    // Index runs from 3 to 9 for title through url, so blob_data lands on 10.
    int index = 3;
    for (const QVariant &text : texts)
        bindText(*stmt, index++, text);
    // A non-null blob is bound as BLOB bytes, not as text, unlike the columns that go through
    // bindText.
    if (asset.blob_data.isNull())
        stmt->bindNull(10);
    else
        stmt->bindBlob(10, asset.blob_data.toByteArray());
    stmt->bind(11, asset.byte_size);
    bindText(*stmt, 12, asset.sha256);
    stmt->bind(13, asset.width).bind(14, asset.height);
    stmt->bind(15, asset.duration_seconds).bind(16, asset.thumbnail_asset_id);
    if (!stmt->run())
        return dbError(con, QStringLiteral("The media asset could not be stored."));
    // The id is the one SQLite assigned to the row just inserted on this connection.
    return qint64(con.lastInsertRowId());
}

Result<qint64> insert_iav_doc_mapping(SqliteDb &con, qint64 doc_id, qint64 asset_id,
                                      const QString &asset_role, int ordinal)
{
    // Used by the corpus build with the default role "primary" and ordinal 1.
    auto stmt = con.prepare(QStringLiteral("INSERT INTO iav_doc_mapping (doc_id, asset_id, "
                                           "asset_role, ordinal) VALUES (?, ?, ?, ?)"));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, int64_t(doc_id)).bind(2, int64_t(asset_id));
    stmt->bind(3, asset_role.toUtf8()).bind(4, ordinal);
    if (!stmt->run())
        return dbError(con, QStringLiteral("The media link could not be stored."));
    return qint64(con.lastInsertRowId());
}

Result<qint64> insert_iav_segment(SqliteDb &con, const IavSegment &segment)
{
    auto stmt = con.prepare(QStringLiteral(
        "INSERT INTO iav_segments (doc_id, asset_id, token_start, token_end, segment_ordinal, "
        "time_start, time_end, page_no, x1, y1, x2, y2, label, notes) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (!stmt)
        return stmt.error();
    // Placeholders 1–14 follow the column list in the INSERT; token_start and token_end stay null
    // together when no token falls in the segment.
    stmt->bind(1, int64_t(segment.doc_id)).bind(2, int64_t(segment.asset_id));
    stmt->bind(3, segment.token_start).bind(4, segment.token_end);
    stmt->bind(5, segment.segment_ordinal);
    stmt->bind(6, segment.time_start).bind(7, segment.time_end).bind(8, segment.page_no);
    stmt->bind(9, segment.x1).bind(10, segment.y1).bind(11, segment.x2).bind(12, segment.y2);
    bindText(*stmt, 13, segment.label);
    bindText(*stmt, 14, segment.notes);
    if (!stmt->run())
        return dbError(con, QStringLiteral("The media segment could not be stored."));
    return qint64(con.lastInsertRowId());
}

Status set_media_support(SqliteDb &con, const QString &media_support)
{
    auto has = con.scalar(QStringLiteral(
        "SELECT 1 FROM pragma_table_info('corpus_info') WHERE name = 'media_support'"));
    if (!has)
        return has.error();
    if (!has->isValid())
        return makeError(QStringLiteral("corpus_info.media_support column is missing."));
    // The UPDATE has no WHERE clause, so every corpus_info row gets the flag; with no rows it
    // changes nothing and still succeeds.
    auto stmt = con.prepare(QStringLiteral("UPDATE corpus_info SET media_support = ?"));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, media_support.toUtf8());
    if (!stmt->run())
        return dbError(con, QStringLiteral("The media flag of the corpus could not be set."));
    return Status::success();
}

bool table_exists(SqliteDb &con, const QString &table_name)
{
    return con.tableExists(table_name);
}

bool has_iav_schema(SqliteDb &con)
{
    // All three tables must exist; the && stops at the first one missing.
    return table_exists(con, QStringLiteral("iav_assets")) &&
           table_exists(con, QStringLiteral("iav_doc_mapping")) &&
           table_exists(con, QStringLiteral("iav_segments"));
}

bool has_iav_asset_type(SqliteDb &con, const QString &asset_type)
{
    if (!has_iav_schema(con))
        return false;
    // A failed query counts as "no such asset", so callers get false rather than an error.
    auto found = con.scalar(QStringLiteral("SELECT 1 FROM iav_assets WHERE asset_type = ? LIMIT 1"),
                            {asset_type});
    return found.ok() && found->isValid();
}

Result<QVector<QVariantMap>> get_iav_assets_for_doc(SqliteDb &con, qint64 doc_id,
                                                    const QString &asset_type)
{
    // blob_data is not selected, so the records never carry the stored bytes.
    QString sql = QStringLiteral(
        "SELECT m.mapping_id, m.doc_id, m.asset_id, m.asset_role, m.ordinal, a.asset_type, "
        "a.storage_mode, a.title, a.description, a.notes, a.original_name, a.mime_type, "
        "a.relative_path, a.url, a.byte_size, a.sha256, a.width, a.height, a.duration_seconds, "
        "a.thumbnail_asset_id, a.created_at "
        "FROM iav_doc_mapping m JOIN iav_assets a ON a.asset_id = m.asset_id "
        "WHERE m.doc_id = ?");
    QVariantList values{qlonglong(doc_id)};
    // An empty asset_type means all types; the filter and its value are added together so
    // placeholders and values stay in step.
    if (!asset_type.isEmpty()) {
        sql += QStringLiteral(" AND a.asset_type = ?");
        values.append(asset_type);
    }
    // ORDER BY is appended after the optional filter so that it ends the statement.
    sql += QStringLiteral(" ORDER BY m.ordinal, m.mapping_id");
    return fetchRecords(con, sql, values);
}

Result<QVector<QVariantMap>> get_matching_iav_segments_for_token(SqliteDb &con, qint64 doc_id,
                                                                 qint64 asset_id,
                                                                 qint64 doc_token_id)
{
    // DOC_TOKEN_ID is bound twice, once for each inclusive bound. For example, a segment spanning
    // tokens 10–14 matches 10, 12 and 14 but not 15.
    return fetchRecords(
        con,
        QStringLiteral("SELECT * FROM iav_segments "
                       "WHERE doc_id = ? AND asset_id = ? "
                       "AND token_start IS NOT NULL AND token_end IS NOT NULL "
                       "AND token_start <= ? AND token_end >= ? "
                       "ORDER BY segment_ordinal, segment_id"),
        {qlonglong(doc_id), qlonglong(asset_id), qlonglong(doc_token_id), qlonglong(doc_token_id)});
}

} // namespace lexmera
