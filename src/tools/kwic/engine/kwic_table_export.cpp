// The rebuilt KWIC table of the data-table export; see kwic_table_export.h.
#include "tools/kwic/engine/kwic_table_export.h"

#include "tools/kwic/engine/kwic_params.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lexmera {
namespace kwic {

namespace {

// One cursor over the hits in the concordance's order, and per hit one range
// read of the corpus rows around it: the rows a line needs lie next to each
// other, so a line costs one index seek, not one per slot.
class KwicTableSource : public DataTableSource
{
public:
    // Must run before rowCount and writeRows. It gives false (nothing to write) when kwic_info or
    // its row is absent, an error when any read or prepare fails, and true once the hit cursor
    // and, for a span above 0, the slot read are ready.
    Result<bool> prepare(SqliteDb &db) override
    {
        m_db = &db;
        // Without a parameter table or row there is nothing to rebuild.
        Result<QVariant> hasInfo = db.scalar(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kwic_info'"));
        if (!hasInfo)
            return hasInfo.error();
        // scalar gives an invalid QVariant when the query returns no row, which means the table
        // does not exist.
        if (!hasInfo->isValid())
            return false;
        Result<QVariant> infoRows = db.scalar(QStringLiteral("SELECT count(*) FROM kwic_info"));
        if (!infoRows)
            return infoRows.error();
        if (infoRows->toLongLong() == 0)
            return false;
        Result<KwicInfoView> info = read_kwic_info(db);
        if (!info)
            return info.error();
        // read_kwic_info already keeps the span within 0..50; the clamp cuts it further, so a
        // stored 40 is read as 25.
        m_span = std::clamp(info->span_size, 0, kMaxExportSpan);
        m_frequency = info->sort_style == QLatin1String(kSortStyleFreq);

        Result<QVariant> count = db.scalar(QStringLiteral("SELECT count(*) FROM kwic"));
        if (!count)
            return count.error();
        // The count taken here is what rowCount reports.
        m_rows = count->toLongLong();

        // CROSS JOIN keeps kwic the outer table, read in its order.
        QString hits = QStringLiteral("SELECT k.doc_id, k.doc_token_id, D.doc_file_name, "
                                      "k.hit_size, k.corpus_id");
        // KPF is the sum of the three frequencies with NULL counted as 0; for example S1=3,
        // S2=NULL and S3=1 give 4. It is result column 5.
        if (m_frequency)
            hits += QStringLiteral(", COALESCE(k.S1, 0) + COALESCE(k.S2, 0) + COALESCE(k.S3, 0)");
        // The alias "k" prefixes the stored order's columns, and readOrderTerms adds the kwic_id
        // tie-break.
        hits += QStringLiteral(" FROM kwic AS k CROSS JOIN docs AS D ON D.doc_id = k.doc_id "
                               "ORDER BY ") +
                readOrderTerms(info->sort_values, QStringLiteral("k"));
        Result<Statement> hitRead = db.prepare(hits);
        if (!hitRead)
            return hitRead.error();
        m_hits = std::move(*hitRead);

        // Without context slots no slot statement is prepared, and writeRows never uses it because
        // slotCount is 0.
        if (m_span > 0) {
            // A blank row shows only its text, whatever the list type.
            Result<Statement> slotRead = db.prepare(
                QStringLiteral("SELECT C.id, CASE WHEN COALESCE(C.type, '') = '' THEN "
                               "COALESCE(C.type_ws, '') ELSE %1 END FROM corpus AS C WHERE "
                               "C.id BETWEEN ?1 AND ?2 AND C.doc_id = ?3")
                    .arg(displayExpression(QStringLiteral("C"), info->list_type)));
            if (!slotRead)
                return slotRead.error();
            m_slots = std::move(*slotRead);
        }
        return true;
    }

    int64_t rowCount() const override { return m_rows; }

    Status writeRows(CsvRecordWriter &out, const std::function<bool()> &rowWritten) override
    {
        QStringList header{QStringLiteral("doc_id"), QStringLiteral("doc_token_id"),
                           QStringLiteral("doc_file_name"), QStringLiteral("hit_size")};
        if (m_frequency)
            header << QStringLiteral("KPF");
        header << get_slot_col_names(m_span);
        for (const QString &name : header)
            out.text(name);
        out.endRecord();

        // Slots L{span}..L1 then R0..R{span-1}; a span of 3 gives the 6 columns L3 L2 L1 R0 R1 R2,
        // the same order get_slot_col_names gives the header.
        const int slotCount = 2 * m_span;
        std::vector<std::string> slotTexts(static_cast<size_t>(slotCount));
        sqlite3_stmt *slotStmt = m_slots.handle();
        for (;;) {
            const Statement::Step step = m_hits.step();
            if (step == Statement::Step::Done)
                return Status::success();
            if (step == Statement::Step::Error)
                return makeError(m_db->errorMessage());
            // The texts are cleared for every hit, so a slot with no row in the hit's document
            // writes "".
            for (std::string &text : slotTexts)
                text.clear();
            const int64_t corpusId = m_hits.int64(4);
            // A NULL corpus_id, or -1 for a Full Regex hit without a token, gets no context, and
            // all its slots stay empty.
            if (slotCount > 0 && !m_hits.isNull(4) && corpusId >= 0) {
                // Worked case: corpus_id 100 and span 3 give the range 97..102. Row 100 lands at
                // index 3, which is R0, and row 97 at index 0, which is L3.
                const int64_t first = corpusId - m_span;
                // The previous hit's read left the statement done; it must be reset before it is
                // bound again.
                sqlite3_reset(slotStmt);
                sqlite3_bind_int64(slotStmt, 1, first);
                sqlite3_bind_int64(slotStmt, 2, first + slotCount - 1);
                // Binding the document id keeps rows of a neighbouring document that fall in the
                // id range out of this line.
                sqlite3_bind_int64(slotStmt, 3, m_hits.int64(0));
                int rc;
                while ((rc = sqlite3_step(slotStmt)) == SQLITE_ROW) {
                    const int64_t at = sqlite3_column_int64(slotStmt, 0) - first;
                    if (at < 0 || at >= slotCount)
                        continue;
                    const auto *text =
                        reinterpret_cast<const char *>(sqlite3_column_text(slotStmt, 1));
                    // The byte count is read after the text, so it is the UTF-8 length; a NULL
                    // text becomes "".
                    slotTexts[size_t(at)].assign(text ? text : "",
                                                 size_t(sqlite3_column_bytes(slotStmt, 1)));
                }
                if (rc != SQLITE_DONE)
                    return makeError(m_db->errorMessage());
            }
            // Columns 0..3 are doc_id, doc_token_id, doc_file_name and hit_size; corpus_id (column
            // 4) only places the slots and is not written.
            for (int i = 0; i < 4; ++i)
                out.column(m_hits, i);
            if (m_frequency)
                out.column(m_hits, 5);
            for (const std::string &text : slotTexts)
                out.text(text.data(), text.size());
            out.endRecord();
            // A false from the callback stops the export with kDataTablesStopped.
            if (!rowWritten())
                return makeError(QString::fromLatin1(kDataTablesStopped));
        }
    }

private:
    SqliteDb *m_db = nullptr;
    Statement m_hits;
    Statement m_slots;
    int m_span = 0;
    bool m_frequency = false;
    int64_t m_rows = 0;
};

} // namespace

std::unique_ptr<DataTableSource> makeKwicTableSource()
{
    return std::make_unique<KwicTableSource>();
}

const char *const kKwicTablesNotStored =
    "The hits of the search shown could not be stored, so its tables cannot be saved. Run the "
    "search again before saving.";
const char *const kKwicTablesReplaced =
    "The hits of the search shown were replaced by another search of this corpus, so its tables "
    "cannot be saved. Run the search again before saving.";

Status checkShownKwicResult(SqliteDb &db, const KwicShownResult &shown)
{
    // A failed read refuses the save with kDataTablesNotSaved and the reason.
    const Result<int64_t> stored = storedKwicRunId(db);
    if (!stored)
        return makeError(QString::fromLatin1(kDataTablesNotSaved), stored.error().text());
    // A collocate view shows run id 0, which matches a corpus where storedKwicRunId finds no
    // result.
    if (*stored == shown.run_id)
        return Status::success();
    return makeError(
        QString::fromLatin1(shown.stored ? kKwicTablesReplaced : kKwicTablesNotStored));
}

DataTableExportRequest kwicDataTableRequest(const QString &corpusPath, const QString &zipPath,
                                            std::optional<KwicShownResult> shown)
{
    DataTableExportRequest request;
    request.databasePath = corpusPath;
    request.zipPath = zipPath;
    request.tables = QStringList{QStringLiteral("corpus_info"), QStringLiteral("kwic_info"),
                                 QStringLiteral("kwic")};
    // The kwic table is written by this source, rebuilt, rather than copied row by row.
    request.sources.insert(QStringLiteral("kwic"), &makeKwicTableSource);
    if (shown)
        request.checkBeforeRead = [shown = *shown](SqliteDb &db) {
            return checkShownKwicResult(db, shown);
        };
    return request;
}

} // namespace kwic
} // namespace lexmera
