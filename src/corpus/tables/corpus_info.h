// The one-row description table `corpus_info`: the creator's ordered `info`
// record, the rule that turns it into columns, the writing of its row and the
// reading of a corpus's description. The creators write through it; the main
// window, the corpus panes, the library and the tools read through it. The
// version test is in corpus/store/version.h, the `indexed` flag's upkeep with the
// indexer.
//
// Invariants of `corpus_info`:
//  1. It holds exactly one row.
//  2. Every `info` key is a column of the same name, in the record's order,
//     declared TEXT, except `supports_full_regex`: INTEGER NOT NULL DEFAULT 0,
//     holding 0 or 1.
//  3. In front of the first key whose name does not contain "name" stand, in
//     this order, `file_count`, `token_count`, `type_count` (INTEGER NOT NULL)
//     and `indexed` (TEXT NOT NULL DEFAULT 'FALSE'); after the last key when
//     every key contains "name".
//  4. Values are stored as text: booleans "True"/"False", whole numbers in
//     decimal. The flags `indexed` and `available_in_repo` hold "TRUE" or
//     "FALSE".
//  5. `file_count` is the number of `docs` rows (lines that became documents
//     in row mode), `token_count` the non-blank `corpus` rows, `type_count`
//     the distinct token texts of the corpus. `indexed` starts "FALSE".
//  6. `db_version` is "2.0" and `media_support` the empty text ("iav" once
//     media are attached) unless the record sets them.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>

namespace lexmera {

namespace info_key {
inline constexpr char full_name[] = "full_name";
inline constexpr char short_name[] = "short_name";
inline constexpr char file_count[] = "file_count";
inline constexpr char token_count[] = "token_count";
inline constexpr char type_count[] = "type_count";
inline constexpr char indexed[] = "indexed";
inline constexpr char encoding[] = "encoding";
inline constexpr char token_definition[] = "token_definition";
inline constexpr char ignore_header[] = "ignore_header";
inline constexpr char ignore_items[] = "ignore_items";
inline constexpr char number_replace[] = "number_replace";
inline constexpr char format[] = "format";
inline constexpr char indexer_type[] = "indexer_type";
inline constexpr char indexer[] = "indexer";
inline constexpr char supports_full_regex[] = "supports_full_regex";
inline constexpr char available_in_repo[] = "available_in_repo";
inline constexpr char db_version[] = "db_version";
inline constexpr char media_support[] = "media_support";
} // namespace info_key

// Values of `format`, `media_support` and `encoding` that readers test.
inline constexpr char kFormatRawFiles[] = "raw_files";
inline constexpr char kFormatWordList[] = "word_list";
inline constexpr char kMediaSupportIav[] = "iav";
inline constexpr char kEncodingUtf8Sig[] = "utf_8_sig";

// An ordered map from key to value: the creator's `info` record, and the
// `corpus_info` row as read (column name to value, in column order). Keys are
// compared exactly. A plain value type; any thread.
class CorpusInfoRecord
{
public:
    CorpusInfoRecord() = default;
    CorpusInfoRecord(std::initializer_list<QPair<QString, QVariant>> entries);

    // Replaces the value in place when KEY is present, else appends it.
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    // The value, or a null QVariant when KEY is absent.
    QVariant value(const QString &key) const;
    // The value as text (version.h's infoValueText); empty when absent.
    QString text(const QString &key) const;
    // The value as a whole number, or FALLBACK when absent or not a number.
    int64_t integer(const QString &key, int64_t fallback = 0) const;
    QStringList keys() const;
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QVector<QPair<QString, QVariant>> &entries() const { return m_entries; }

    bool operator==(const CorpusInfoRecord &other) const { return m_entries == other.m_entries; }

private:
    int indexOf(const QString &key) const;
    QVector<QPair<QString, QVariant>> m_entries;
};

// The creator's copy of its record: `db_version` ("2.0") and then
// `media_support` (empty) are appended when missing, and `available_in_repo`
// is normalised to "TRUE"/"FALSE" in place, or appended last when missing.
CorpusInfoRecord completeInfoRecord(CorpusInfoRecord info);

// Whether a build from the creator's record INFO stores full text:
// `supports_full_regex` read as a flag (true, or a number or text other than
// 0/"False"); a record without the key counts as true.
bool storesFullText(const CorpusInfoRecord &info);

// Reader rules for a `corpus_info` row ROW read from DB:
// Full Regex is offered when `supports_full_regex` is 1 and the file holds
// both docs_fulltext and doc_token_offsets (a missing column counts as 0).
bool offersFullRegex(SqliteDb &db, const CorpusInfoRecord &row);
// Media tables are filled when `media_support` is "iav".
bool hasMediaSupport(const CorpusInfoRecord &row);

struct CorpusInfoColumn
{
    QString name;
    QString type; // as declared
};

// The columns of `corpus_info` for INFO, in order (invariants 2 and 3). Fails
// when INFO has an empty key or a key that names one of the four count and
// flag columns, or names a key twice ignoring case (SQLite column names are
// case-insensitive).
Result<QVector<CorpusInfoColumn>> corpusInfoColumns(const CorpusInfoRecord &info);

// Drops and creates `corpus_info` for INFO on an open connection.
Status createCorpusInfoTable(SqliteDb &db, const CorpusInfoRecord &info);

struct CorpusCounts
{
    int64_t file_count = 0;
    int64_t token_count = 0;
    int64_t type_count = 0;
};

// Inserts the one row: INFO's values as text (invariant 4;
// `supports_full_regex` as the integer 0 or 1), `indexed` "FALSE" and COUNTS.
// All values are bound. The table must have been made from the same record.
Status insertCorpusInfoRow(SqliteDb &db, const CorpusInfoRecord &info, const CorpusCounts &counts);

// The first row of `corpus_info`, keyed by column name in column order. Fails
// with SQLite's own text as the message (e.g. "no such table: corpus_info",
// "file is not a database") or with "corpus_info is empty" when there is no
// row.
Result<CorpusInfoRecord> readCorpusInfo(SqliteDb &db);

// Opens the existing file at PATH read-only with the 5-second busy timeout,
// reads the first row in one transaction and closes the connection. A missing
// file fails and is not created. A file whose pages are damaged fails with
// the sentence that names it damaged (corpus_damage.h), detail empty. Any
// thread (its own short-lived connection).
Result<CorpusInfoRecord> readCorpusInfo(const QString &path);

} // namespace lexmera
