// The word-list imports. Import holds what one run shares: its connection, the
// errors collected for the summary report, and the reading, table-making and
// inserting steps both creators use; each creator's build() is the order of
// its steps. The run works on a temporary file and renames it over the corpus
// file at the very end, so nothing that fails half way reaches the library.
#include "corpus/create/wordlist_creator.h"

#include "corpus/create/corpus_creator_temp_file.h"
#include "corpus/create/media_folder_removal.h"

#include "corpus/convert/csv_sniffer.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/store/version.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace lexmera {

namespace {

const QString kWordlist = QStringLiteral("wordlist");
const QString kWordlistInfo = QStringLiteral("wordlist_info");
const QString kCorpusInfo = QStringLiteral("corpus_info");

const QString kDataNotProcessed =
    QStringLiteral("The data could not be processed.\nSee the error report below.");
const QString kSummary = QStringLiteral(
    "The following errors occurred and the corpus cannot be created.\nSee the error report below.");
const QString kWordlistDataError =
    QStringLiteral("Error entering word list data into the database.\nSee the error report below.");
const QString kCorpusInfoDataError = QStringLiteral(
    "Error entering corpus information into the database.\nSee the error report below.");
const QString kWordlistInfoDataError = QStringLiteral(
    "Error entering word list information into the database.\nSee the error report below.");

// Errors beyond this many are counted, not listed: database errors in the
// summary, faulty entries in the report on one file.
constexpr int kMaxListedErrors = 100;

// The largest count a word list may give, and the largest sum of its
// frequencies: 2^53 - 1. The tools add counts up in 64-bit integers (a
// target and a reference total together among them) and compute their
// statistics in doubles, which hold every whole number up to 2^53 exactly;
// below this bound every count and total stays exact in both.
constexpr int64_t kLargestCount = (int64_t(1) << 53) - 1;

struct ColumnDef
{
    QString name;
    QString declaration;
};

const QVector<ColumnDef> kSimpleWordlistColumns = {
    {QStringLiteral("type"), QStringLiteral("TEXT NOT NULL")},
    {QStringLiteral("pos"), QStringLiteral("TEXT DEFAULT ''")},
    {QStringLiteral("headword"), QStringLiteral("TEXT DEFAULT ''")},
    {QStringLiteral("freq"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("range"), QStringLiteral("INTEGER DEFAULT 1")},
};

const QVector<ColumnDef> kComplexWordlistColumns = {
    {QStringLiteral("type"), QStringLiteral("TEXT NOT NULL")},
    {QStringLiteral("freq"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("pos"), QStringLiteral("TEXT DEFAULT ''")},
    {QStringLiteral("headword"), QStringLiteral("TEXT DEFAULT ''")},
    {QStringLiteral("range"), QStringLiteral("INTEGER DEFAULT 1")},
};

const QVector<ColumnDef> kWordlistInfoColumns = {
    {QStringLiteral("search_with_case"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("type_count"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("token_count"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("file_count"), QStringLiteral("INTEGER NOT NULL")},
    {QStringLiteral("is_imported"), QStringLiteral("INTEGER DEFAULT 1")},
    {QStringLiteral("list_type"), QStringLiteral("TEXT DEFAULT 'type'")},
};

const QVector<ColumnDef> kCorpusInfoColumns = {
    {QString::fromLatin1(info_key::type_count), QStringLiteral("INTEGER NOT NULL")},
    {QString::fromLatin1(info_key::token_count), QStringLiteral("INTEGER NOT NULL")},
    {QString::fromLatin1(info_key::full_name), QStringLiteral("TEXT DEFAULT 'my_wordist_corpus'")},
    {QString::fromLatin1(info_key::short_name), QStringLiteral("TEXT DEFAULT 'my_wordist_corpus'")},
    {QString::fromLatin1(info_key::encoding), QStringLiteral("TEXT DEFAULT 'utf-8-sig'")},
    {QString::fromLatin1(info_key::indexer_type),
     QStringLiteral("TEXT DEFAULT 'type_pos_headword'")},
    {QString::fromLatin1(info_key::format), QStringLiteral("TEXT DEFAULT 'word_list'")},
    {QString::fromLatin1(info_key::file_count), QStringLiteral("INTEGER DEFAULT 1")},
    {QString::fromLatin1(info_key::db_version), QStringLiteral("TEXT DEFAULT '2.0'")},
    {QString::fromLatin1(info_key::available_in_repo), QStringLiteral("TEXT DEFAULT 'FALSE'")},
};

QString fileError(const QString &description, const QString &path, const QString &error)
{
    return QStringLiteral("The following %1 file could not be read.\n%2\n\nError report:\n%3")
        .arg(description, path, error);
}

QString decodeError(const QString &description, const QString &path, const QString &error)
{
    return QStringLiteral("The following %1 file could not be read.\n%2\n\nThe file does not "
                          "appear to be encoded as UTF-8. Please save the file as UTF-8 or UTF-8 "
                          "with BOM and try again.\n\nError report:\n%3")
        .arg(description, path, error);
}

// A column an import cannot do without: what it holds, in words for the
// report, and the names it is accepted under (compared without regard to
// case; the first is the one the table stores).
struct RequiredColumn
{
    QString holds;
    QStringList names;
};

// What one kind of input file must look like, for its checks and for the
// report that tells the user how to mend a file that is not of this form.
struct FileForm
{
    QString description; // "word list", "corpus info", ... as in the reports
    bool simpleNames;    // names read as the simple import reads them
    bool headerTest;     // the first row must also look like column names
    QVector<RequiredColumn> required;
    QString accepted; // every accepted name, as a sentence
    QString example;  // a small file of this form, its columns separated by tabs
    // Columns whose values are counts, a whole number from 0 to kLargestCount
    // each, stored as numbers.
    QStringList counts;
    // The count column whose values add up to the token count, so that their
    // sum must be a count too; none in a file of which one entry is read.
    QString total;
    // Columns whose values are flags, 0 or 1, stored as numbers.
    QStringList flags;
};

const FileForm kSimpleWordlistForm = {
    QStringLiteral("word list"),
    true,
    false,
    {{QStringLiteral("the word"), {QStringLiteral("type")}},
     {QStringLiteral("the frequency"), {QStringLiteral("freq"), QStringLiteral("frequency")}}},
    QStringLiteral("\"type\" and \"freq\" (or \"frequency\") are required; \"pos\", "
                   "\"headword\" and \"range\" (or \"doc_freq\", \"doc_frequency\") are "
                   "optional; any other column is kept as text."),
    QStringLiteral("type\tfreq\nthe\t100\nof\t50"),
    {QStringLiteral("freq"), QStringLiteral("range")},
    QStringLiteral("freq"),
    {},
};

const FileForm kCorpusInfoForm = {
    QStringLiteral("corpus info"),
    false,
    true,
    {{QStringLiteral("the number of types"), {QStringLiteral("type_count")}},
     {QStringLiteral("the number of tokens"), {QStringLiteral("token_count")}}},
    QStringLiteral("\"type_count\" and \"token_count\" are required; \"full_name\", "
                   "\"short_name\", \"encoding\", \"indexer_type\", \"file_count\", "
                   "\"db_version\" and \"available_in_repo\" are optional; any other column is "
                   "kept as text. Only the first entry is read."),
    QStringLiteral("full_name\tshort_name\ttype_count\ttoken_count\nMy corpus\tmy_corpus\t2\t150"),
    {QString::fromLatin1(info_key::type_count), QString::fromLatin1(info_key::token_count),
     QString::fromLatin1(info_key::file_count)},
    {},
    {},
};

const FileForm kWordlistInfoForm = {
    QStringLiteral("wordlist info"),
    false,
    true,
    {{QStringLiteral("whether searches tell upper from lower case (0 or 1)"),
      {QStringLiteral("search_with_case")}},
     {QStringLiteral("the number of types"), {QStringLiteral("type_count")}},
     {QStringLiteral("the number of tokens"), {QStringLiteral("token_count")}},
     {QStringLiteral("the number of files"), {QStringLiteral("file_count")}}},
    QStringLiteral("\"search_with_case\", \"type_count\", \"token_count\" and "
                   "\"file_count\" are required; \"is_imported\" and \"list_type\" are "
                   "optional; any other column is kept as text. Only the first entry is read."),
    QStringLiteral("search_with_case\ttype_count\ttoken_count\tfile_count\n0\t2\t150\t1"),
    {QStringLiteral("type_count"), QStringLiteral("token_count"), QStringLiteral("file_count")},
    {},
    {QStringLiteral("search_with_case")},
};

const FileForm kWordlistDataForm = {
    QStringLiteral("wordlist data"),
    false,
    true,
    {{QStringLiteral("the word"), {QStringLiteral("type")}},
     {QStringLiteral("the frequency"), {QStringLiteral("freq")}}},
    QStringLiteral("\"type\" and \"freq\" are required; \"pos\", \"headword\" and "
                   "\"range\" are optional; any other column is kept as text."),
    QStringLiteral("type\tfreq\nthe\t100\nof\t50"),
    {QStringLiteral("freq"), QStringLiteral("range")},
    QStringLiteral("freq"),
    {},
};

// NAMES quoted and joined: "a", "b" and "c" (CONJUNCTION "and" or "or").
QString quotedNames(const QStringList &names, const QString &conjunction)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    if (quoted.size() < 2)
        return quoted.join(QString());
    const QString last = quoted.takeLast();
    return quoted.join(QStringLiteral(", ")) + QLatin1Char(' ') + conjunction + QLatin1Char(' ') +
           last;
}

// The names FORM accepts and an example of a file of that form: the end of
// every report about a file's column names.
QString formHelp(const FileForm &form)
{
    return QStringLiteral("Accepted column names, in upper or lower case: %1\n"
                          "A file of this form, its columns separated by tabs (commas or "
                          "semicolons do as well), begins:\n%2")
        .arg(form.accepted, form.example);
}

// The report on a first row FOUND (as the file writes it) that lacks the
// MISSING columns of FORM.
QString missingColumnsReport(const FileForm &form, const QStringList &found,
                             const QVector<RequiredColumn> &missing)
{
    QStringList lines;
    lines.append(QStringLiteral("The first line of the file is taken as the column names, and "
                                "it reads: %1.")
                     .arg(quotedNames(found, QStringLiteral("and"))));
    for (const RequiredColumn &column : missing)
        lines.append(QStringLiteral("No column names %1: that column must be named %2.")
                         .arg(column.holds, quotedNames(column.names, QStringLiteral("or"))));
    lines.append(formHelp(form));
    return lines.join(QLatin1Char('\n'));
}

// The columns of FORM that none of NAMES names.
QVector<RequiredColumn> missingColumns(const FileForm &form, const QStringList &names)
{
    QVector<RequiredColumn> missing;
    for (const RequiredColumn &column : form.required) {
        const bool present = std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
            return column.names.contains(name, Qt::CaseInsensitive);
        });
        if (!present)
            missing.append(column);
    }
    return missing;
}

// Whether COLUMNS declare NAME as one every row needs a value for.
bool needsValue(const QVector<ColumnDef> &columns, const QString &name)
{
    return std::any_of(columns.cbegin(), columns.cend(), [&](const ColumnDef &c) {
        return c.name.compare(name, Qt::CaseInsensitive) == 0 &&
               c.declaration.contains(QLatin1String("NOT NULL"));
    });
}

// Where NAMES has NAME, ignoring case; -1 when it has not.
int indexOfName(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// FIXED followed by every name of HEADER that is none of FIXED's names (SQLite
// compares column names without regard to case), declared as text.
QVector<ColumnDef> withFileColumns(const QVector<ColumnDef> &fixed, const QStringList &header)
{
    QVector<ColumnDef> columns = fixed;
    for (const QString &name : header) {
        const bool isFixed = std::any_of(fixed.cbegin(), fixed.cend(), [&](const ColumnDef &c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!isFixed)
            columns.append({name, QStringLiteral("TEXT NOT NULL")});
    }
    return columns;
}

// The first name of HEADER that occurs twice, ignoring case; empty if none.
QString duplicateName(const QStringList &header)
{
    QSet<QString> seen;
    for (const QString &name : header) {
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            return name;
        seen.insert(folded);
    }
    return QString();
}

// The simple import's reading of column names.
QStringList normalizeSimpleHeader(const QStringList &header)
{
    QStringList names;
    for (const QString &raw : header) {
        QString name = raw.toLower();
        if (name == QLatin1String("frequency"))
            name = QStringLiteral("freq");
        else if (name == QLatin1String("doc_frequency") || name == QLatin1String("doc_freq"))
            name = QStringLiteral("range");
        names.append(name);
    }
    return names;
}

// What reading a count gave.
struct Count
{
    enum class Kind { Value, NotWhole, TooLarge };
    Kind kind = Kind::NotWhole;
    int64_t value = 0;
};

// TEXT read as a count: the digits 0 to 9 only, leading zeros allowed, with
// spaces or tabs around them; no sign, decimal point, exponent or digit
// group separator.
Count readCount(const QString &text)
{
    int begin = 0;
    int end = text.size();
    auto blank = [&](int i) {
        return text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t');
    };
    while (begin < end && blank(begin))
        ++begin;
    while (end > begin && blank(end - 1))
        --end;
    if (begin == end)
        return {};
    int64_t value = 0;
    bool tooLarge = false;
    for (int i = begin; i < end; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return {};
        if (!tooLarge) {
            value = value * 10 + (c - '0');
            tooLarge = value > kLargestCount; // never more than 10 * 2^53: no overflow
        }
    }
    if (tooLarge)
        return {Count::Kind::TooLarge, 0};
    return {Count::Kind::Value, value};
}

// VALUE as a report shows it: quoted, a NUL character written "<NUL>", cut
// after 40 characters.
QString shownValue(const QString &value)
{
    constexpr int kShownLength = 40;
    QString shown = value.left(kShownLength);
    shown.replace(QChar(0), QStringLiteral("<NUL>"));
    if (value.size() > kShownLength)
        shown += QStringLiteral("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// "Entry N (line L)": entries counted from 1 below the column names, lines
// from the top of the file.
QString entryName(int entry, int line)
{
    return QStringLiteral("Entry %1 (line %2)").arg(entry).arg(line);
}

QString unlistedErrors(int count)
{
    return QStringLiteral("%1 further errors are not listed.").arg(count);
}

// DB_NAME without its last extension ("my.corpus.db" gives "my.corpus").
QString stripExtension(const QString &dbName)
{
    const int dot = dbName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dbName.left(dot) : dbName;
}

} // namespace

// One run of an import: the connection to the temporary database, the errors
// collected for the summary report, and the steps both creators are made of.
class WordListCorpusCreator::Import
{
public:
    Import(WordListCorpusCreator &creator, SqliteDb &db) : m_creator(creator), m_db(db) {}

    SqliteDb &db() { return m_db; }
    void progress(int percent) { emit m_creator.signalProgress(percent); }

    // The rows of the file at PATH, of the kind FORM, the column names first,
    // with every column FORM requires and at least one entry below them. On
    // failure the error is collected and nothing is returned.
    std::optional<CsvTable> readRows(const QString &path, const FileForm &form)
    {
        const QString &description = form.description;
        const Result<QByteArray> bytes = readFileBytes(path);
        if (!bytes) {
            m_errors.append(fileError(description, path, bytes.error().text()));
            return std::nullopt;
        }
        const Result<QString> text = decodeText(
            bytes.value(), QString::fromLatin1(kEncodingUtf8Sig), m_creator.m_encodingErrors, path);
        if (!text) {
            m_errors.append(decodeError(description, path, text.error().text()));
            return std::nullopt;
        }
        if (text->trimmed().isEmpty()) {
            m_errors.append(fileError(description, path, QStringLiteral("The file is empty.")));
            return std::nullopt;
        }
        const QString sample = csvSample(text.value());
        const Result<CsvDialect> dialect = sniffCsvDialect(sample);
        if (!dialect) {
            m_errors.append(fileError(description, path, dialect.error().text()));
            return std::nullopt;
        }
        if (form.headerTest && !csvHasHeader(sample, dialect.value())) {
            m_errors.append(fileError(description, path,
                                      QStringLiteral("The first line of the file must hold the "
                                                     "column names, and it does not appear to.\n") +
                                          formHelp(form)));
            return std::nullopt;
        }
        CsvTable table = parseCsvText(text.value(), dialect.value());
        if (!table.ok()) {
            m_errors.append(fileError(description, path, table.error.text()));
            return std::nullopt;
        }
        // A file without a line of column names loses its first entry to
        // them: refused here, in words, before any row is written.
        const QStringList found = table.rows.value(0);
        const QVector<RequiredColumn> missing =
            missingColumns(form, form.simpleNames ? normalizeSimpleHeader(found) : found);
        if (!missing.isEmpty()) {
            m_errors.append(
                fileError(description, path, missingColumnsReport(form, found, missing)));
            return std::nullopt;
        }
        if (table.rows.size() < 2) {
            m_errors.append(
                fileError(description, path,
                          QStringLiteral("The file has no entries below its column names.")));
            return std::nullopt;
        }
        const QString duplicate = duplicateName(table.rows.first());
        if (!duplicate.isNull()) {
            m_errors.append(fileError(
                description, path,
                QStringLiteral("The column name \"%1\" occurs more than once.").arg(duplicate)));
            return std::nullopt;
        }
        return table;
    }

    // Creates TABLE; a failure is reported at once and ends the import.
    bool createTable(const QString &table, const QVector<ColumnDef> &columns)
    {
        QStringList parts;
        for (const ColumnDef &column : columns)
            parts.append(quoteIdentifier(column.name) + QLatin1Char(' ') + column.declaration);
        const Status created =
            m_db.exec(QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(quoteIdentifier(table), parts.join(QStringLiteral(", "))));
        if (!created) {
            emit m_creator.signalWarning(kDataNotProcessed + QLatin1Char('\n') +
                                         created.error().detail);
            return false;
        }
        return true;
    }

    // Checks the first ENTRIES entries of TABLE, a file of the kind FORM at
    // PATH whose column names are read as COLUMNS, against the table they go
    // into (declared as TABLE_COLUMNS), before any of them is written. An
    // entry fails when it has more values than there are column names, lacks
    // a value a column of the table needs, holds a NUL character in any
    // value, or has a value of one of FORM's count columns that is no count
    // or of one of its flag columns that is neither 0 nor 1; the sum of
    // FORM's total column must stay a count too. The first two
    // faults end the check, the others are all listed (up to
    // kMaxListedErrors). False, with the faults collected as one report on
    // the file, when any entry failed.
    bool checkEntries(const CsvTable &table, const QStringList &columns,
                      const QVector<ColumnDef> &tableColumns, int entries, const FileForm &form,
                      const QString &path)
    {
        const QStringList &written = table.rows.first(); // the names as the file writes them
        auto columnsAt = [&](const QStringList &names) {
            QVector<int> at;
            for (const QString &name : names)
                at.append(indexOfName(columns, name));
            return at;
        };
        const QVector<int> countAt = columnsAt(form.counts);
        const QVector<int> flagAt = columnsAt(form.flags);
        const int totalAt = form.total.isEmpty() ? -1 : indexOfName(columns, form.total);
        QStringList faults;
        int unlisted = 0;
        bool countFault = false;
        auto fault = [&](int e, const QString &what) {
            if (faults.size() < kMaxListedErrors)
                faults.append(entryName(e, table.rowLines.value(e)) + what);
            else
                ++unlisted;
        };
        int64_t total = 0;
        bool totalPassed = false;
        const int last = std::min(entries, int(table.rows.size()) - 1);
        for (int e = 1; e <= last; ++e) {
            const QStringList &entry = table.rows.at(e);
            if (entry.size() > columns.size()) {
                fault(e, QStringLiteral(" has %1 values, but there are only %2 column names.")
                             .arg(entry.size())
                             .arg(columns.size()));
                break;
            }
            bool missing = false;
            for (int i = entry.size(); i < columns.size() && !missing; ++i) {
                if (needsValue(tableColumns, columns.at(i))) {
                    fault(e, QStringLiteral(" has no value for the column \"%1\", which every "
                                            "entry needs.")
                                 .arg(columns.at(i)));
                    missing = true;
                }
            }
            if (missing)
                break;
            for (int i = 0; i < entry.size(); ++i) {
                if (entry.at(i).contains(QChar(0))) {
                    fault(e, QStringLiteral(": \"%1\" holds a NUL character (a zero byte), "
                                            "which no value may hold: %2.")
                                 .arg(written.value(i), shownValue(entry.at(i))));
                    continue;
                }
                const QString shown = entry.at(i).isEmpty() ? QStringLiteral("an empty value")
                                                            : shownValue(entry.at(i));
                if (flagAt.contains(i)) {
                    const Count flag = readCount(entry.at(i));
                    if (flag.kind != Count::Kind::Value || flag.value > 1)
                        fault(e, QStringLiteral(": \"%1\" must be 0 or 1, not %2.")
                                     .arg(written.value(i), shown));
                    continue;
                }
                if (!countAt.contains(i))
                    continue;
                const Count count = readCount(entry.at(i));
                if (count.kind == Count::Kind::Value) {
                    if (i == totalAt && !totalPassed) {
                        total += count.value; // both at most kLargestCount: no overflow
                        if (total > kLargestCount) {
                            totalPassed = true;
                            fault(e, QStringLiteral(": with this entry the values of \"%1\" add "
                                                    "up to more than %2, the largest count that "
                                                    "fits.")
                                         .arg(written.value(i), QString::number(kLargestCount)));
                        }
                    }
                    continue;
                }
                countFault = true;
                if (count.kind == Count::Kind::TooLarge)
                    fault(e, QStringLiteral(": \"%1\" must be at most %2, the largest count "
                                            "that fits, not %3.")
                                 .arg(written.value(i), QString::number(kLargestCount), shown));
                else
                    fault(e, QStringLiteral(": \"%1\" must be a whole number from 0, not %2.")
                                 .arg(written.value(i), shown));
            }
        }
        if (faults.isEmpty())
            return true;
        if (unlisted > 0)
            faults.append(unlistedErrors(unlisted));
        if (countFault)
            faults.append(QStringLiteral("A count is written with the digits 0 to 9 alone: no "
                                         "sign, decimal point, exponent or digit group "
                                         "separator."));
        m_errors.append(fileError(form.description, path, faults.join(QLatin1Char('\n'))));
        return false;
    }

    // Inserts ENTRIES, of a file of the kind FORM at PATH, into TABLE under
    // COLUMNS, checked before by checkEntries: a short entry's missing values
    // as null, the values of FORM's count and flag columns as the numbers they
    // write. Refusals of the database are collected under DATA_ERROR and the
    // inserting goes on; the caller ends the import when any error was
    // collected.
    void insertEntries(const QString &table, const QStringList &columns,
                       const QVector<QStringList> &entries, const FileForm &form,
                       const QString &path, const QString &dataError)
    {
        QStringList names;
        QStringList marks;
        QVector<bool> isNumber;
        for (const QString &column : columns) {
            names.append(quoteIdentifier(column));
            marks.append(QStringLiteral("?"));
            isNumber.append(form.counts.contains(column, Qt::CaseInsensitive) ||
                            form.flags.contains(column, Qt::CaseInsensitive));
        }
        Result<Statement> insert =
            m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(quoteIdentifier(table), names.join(QStringLiteral(", ")),
                                  marks.join(QStringLiteral(", "))));
        if (!insert) {
            addDataError(dataError, insert.error().detail);
            return;
        }
        static const QByteArray kEmptyText("");
        Statement &stmt = insert.value();
        for (const QStringList &entry : entries) {
            for (int i = 0; i < columns.size(); ++i) {
                if (i >= entry.size())
                    stmt.bindNull(i + 1);
                else if (isNumber.at(i))
                    stmt.bind(i + 1, readCount(entry.at(i)).value);
                else if (entry.at(i).isEmpty()) // the reader may give a null text
                    stmt.bind(i + 1, kEmptyText);
                else
                    stmt.bind(i + 1, entry.at(i));
            }
            if (stmt.step() == Statement::Step::Error) {
                const int code = m_db.errorCode();
                const QString message = m_db.errorMessage();
                stmt.reset();
                if (code == SQLITE_CONSTRAINT_NOTNULL) {
                    m_errors.append(fileError(form.description, path, message));
                    return;
                }
                addDataError(dataError, message);
                continue;
            }
            stmt.reset();
        }
    }

    // Sends the summary of the collected errors; false when there were any.
    bool reportErrors()
    {
        if (m_errors.isEmpty() && m_unlistedErrors == 0)
            return true;
        QStringList report = m_errors;
        if (m_unlistedErrors > 0)
            report.append(unlistedErrors(m_unlistedErrors));
        emit m_creator.signalWarningScroll(kSummary, report.join(QStringLiteral("\n\n")));
        return false;
    }

    // Reports a failed write of one of the description rows; false.
    bool rowFailed(const QString &detail)
    {
        emit m_creator.signalWarning(kDataNotProcessed + QStringLiteral("\n\n") + detail);
        return false;
    }

private:
    void addDataError(const QString &dataError, const QString &message)
    {
        if (m_errors.size() < kMaxListedErrors)
            m_errors.append(dataError + QLatin1Char('\n') + message);
        else
            ++m_unlistedErrors;
    }

    WordListCorpusCreator &m_creator;
    SqliteDb &m_db;
    QStringList m_errors;
    int m_unlistedErrors = 0;
};

WordListCorpusCreator::WordListCorpusCreator(Params params, DecodeErrors encodingErrors,
                                             QObject *parent)
    : QObject(parent), m_params(std::move(params)), m_encodingErrors(encodingErrors)
{
}

QString WordListCorpusCreator::databasePath() const
{
    return QDir(m_params.save_to_path).filePath(m_params.db_name);
}

void WordListCorpusCreator::create_corpus()
{
    const QString target = databasePath();
    bool ok = false;
    const QString &name = m_params.db_name;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        emit signalWarning(
            kDataNotProcessed + QStringLiteral("\n\n") +
            QStringLiteral("The corpus name cannot be used as a file name: %1").arg(name));
    } else {
        Result<TemporaryCorpusFile> temporary = TemporaryCorpusFile::createBeside(target);
        // As a build from files does: the media folder that a Delete of a
        // corpus of this name left goes, and the new corpus never sits
        // beside media it does not know.
        const Result<bool> cleared =
            temporary
                ? removeLeftoverMediaFolder(target, temporary->path(),
                                            {m_params.wordlist_path, m_params.corpus_info_path,
                                             m_params.wordlist_info_path})
                : Result<bool>(false);
        Result<SqliteDb> opened =
            !temporary ? Result<SqliteDb>(temporary.error())
            : !cleared ? Result<SqliteDb>(cleared.error())
                       : SqliteDb::open(temporary->path(), SqliteDb::Mode::ReadWrite);
        if (!opened) {
            emit signalWarning(kDataNotProcessed + QStringLiteral("\n\n") + opened.error().text());
        } else {
            SqliteDb &db = opened.value();
            schema::useIncrementalAutoVacuum(db);
            {
                Transaction transaction(db);
                Import import(*this, db);
                ok = build(import);
                if (ok) {
                    const Status committed = transaction.commit();
                    if (!committed)
                        ok = import.rowFailed(committed.error().detail);
                }
            }
            db.close();
            if (ok) {
                const Status moved = temporary->moveTo(target);
                if (!moved) {
                    // A corpus that a program uses is refused in the words
                    // of the refusals the builder page gives itself.
                    emit signalWarning(isCorpusUseRefusal(moved.error())
                                           ? moved.error().message
                                           : kDataNotProcessed + QStringLiteral("\n\n") +
                                                 moved.error().text());
                    ok = false;
                }
            }
        }
    }
    emit signalProgress(100);
    if (ok)
        emit signalResult(target);
    emit signalFinished(ok);
}

CorpusCreatorFromSimpleWordList::CorpusCreatorFromSimpleWordList(Params params,
                                                                 DecodeErrors encodingErrors,
                                                                 QObject *parent)
    : WordListCorpusCreator(std::move(params), encodingErrors, parent)
{
}

bool CorpusCreatorFromSimpleWordList::build(Import &import)
{
    const QString &description = kSimpleWordlistForm.description;
    const QString &path = m_params.wordlist_path;
    std::optional<CsvTable> table = import.readRows(path, kSimpleWordlistForm);
    if (!table)
        return import.reportErrors();
    QVector<QStringList> &rows = table->rows;

    const QStringList header = normalizeSimpleHeader(rows.first());
    const QString duplicate = duplicateName(header);
    if (!duplicate.isNull()) {
        // Two spellings of one column ("frequency" and "freq").
        emit signalWarningScroll(
            kSummary,
            fileError(
                description, path,
                QStringLiteral("The column name \"%1\" occurs more than once.").arg(duplicate)));
        return false;
    }
    QStringList listParts;
    for (const char *part : {"type", "pos", "headword"}) {
        if (header.contains(QLatin1String(part)))
            listParts.append(QLatin1String(part));
    }
    QStringList indexerParts;
    for (const QString &name : header) {
        if (name == QLatin1String("type") || name == QLatin1String("pos") ||
            name == QLatin1String("headword"))
            indexerParts.append(name);
    }
    const QString listType = listParts.join(QLatin1Char('+'));
    const QString indexerType = indexerParts.join(QLatin1Char('_'));

    const QVector<ColumnDef> wordlistColumns = withFileColumns(kSimpleWordlistColumns, header);
    if (!import.checkEntries(*table, header, wordlistColumns, rows.size() - 1, kSimpleWordlistForm,
                             path))
        return import.reportErrors();
    if (!import.createTable(kWordlist, wordlistColumns))
        return false;
    rows.removeFirst();
    import.insertEntries(kWordlist, header, rows, kSimpleWordlistForm, path, kWordlistDataError);
    if (!import.reportErrors())
        return false;
    import.progress(20);

    SqliteDb &db = import.db();
    int64_t typeCount = 0;
    int64_t tokenCount = 0;
    int64_t fileCount = 0;
    if (Result<Statement> counts = db.prepare(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(freq), 0), MAX(range) FROM wordlist"));
        counts && counts->step() == Statement::Step::Row) {
        typeCount = counts->int64(0);
        tokenCount = counts->int64(1);
        fileCount = counts->int64(2);
    }
    import.progress(40);

    if (!import.createTable(kWordlistInfo, kWordlistInfoColumns))
        return false;
    const Result<QVariant> infoRow = db.scalar(
        QStringLiteral("INSERT INTO wordlist_info (search_with_case, type_count, token_count, "
                       "file_count, list_type) VALUES (?, ?, ?, ?, ?)"),
        {0, qlonglong(typeCount), qlonglong(tokenCount), qlonglong(fileCount), listType});
    if (!infoRow)
        return import.rowFailed(infoRow.error().detail);
    import.progress(60);

    if (!import.createTable(kCorpusInfo, kCorpusInfoColumns))
        return false;
    import.progress(80);
    const QString shortName = stripExtension(m_params.db_name);
    const Result<QVariant> corpusRow = db.scalar(
        QStringLiteral("INSERT INTO corpus_info (type_count, token_count, full_name, short_name, "
                       "indexer_type, file_count, db_version, available_in_repo) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {qlonglong(typeCount), qlonglong(tokenCount), shortName, shortName, indexerType,
         qlonglong(fileCount), QString::fromLatin1(CURRENT_CORPUS_DB_VERSION),
         QString::fromLatin1(kFlagFalse)});
    if (!corpusRow)
        return import.rowFailed(corpusRow.error().detail);
    import.progress(100);
    return true;
}

CorpusCreatorFromComplexWordList::CorpusCreatorFromComplexWordList(Params params,
                                                                   DecodeErrors encodingErrors,
                                                                   QObject *parent)
    : WordListCorpusCreator(std::move(params), encodingErrors, parent)
{
}

bool CorpusCreatorFromComplexWordList::build(Import &import)
{
    // Corpus information: its first entry, with `format` "word_list".
    std::optional<CsvTable> corpusInfo =
        import.readRows(m_params.corpus_info_path, kCorpusInfoForm);
    if (!corpusInfo)
        return import.reportErrors();
    const QVector<ColumnDef> corpusInfoColumns =
        withFileColumns(kCorpusInfoColumns, corpusInfo->rows.at(0));
    if (!import.checkEntries(*corpusInfo, corpusInfo->rows.at(0), corpusInfoColumns, 1,
                             kCorpusInfoForm, m_params.corpus_info_path))
        return import.reportErrors();
    QStringList infoColumns = corpusInfo->rows.at(0);
    QStringList infoEntry = corpusInfo->rows.at(1);
    const QString format = QString::fromLatin1(info_key::format);
    // The file's own value, if any, gives way to "word_list".
    const int formatAt = indexOfName(infoColumns, format);
    if (formatAt >= 0) {
        infoColumns.removeAt(formatAt);
        if (formatAt < infoEntry.size())
            infoEntry.removeAt(formatAt);
    }
    infoColumns.prepend(format);
    infoEntry.prepend(QString::fromLatin1(kFormatWordList));
    if (!import.createTable(kCorpusInfo, corpusInfoColumns))
        return false;
    import.insertEntries(kCorpusInfo, infoColumns, {infoEntry}, kCorpusInfoForm,
                         m_params.corpus_info_path, kCorpusInfoDataError);
    if (!import.reportErrors())
        return false;
    import.progress(33);

    // Word-list information: its first entry.
    std::optional<CsvTable> wordlistInfo =
        import.readRows(m_params.wordlist_info_path, kWordlistInfoForm);
    if (!wordlistInfo)
        return import.reportErrors();
    const QStringList &infoHeader = wordlistInfo->rows.at(0);
    const QVector<ColumnDef> wordlistInfoColumns =
        withFileColumns(kWordlistInfoColumns, infoHeader);
    if (!import.checkEntries(*wordlistInfo, infoHeader, wordlistInfoColumns, 1, kWordlistInfoForm,
                             m_params.wordlist_info_path))
        return import.reportErrors();
    if (!import.createTable(kWordlistInfo, wordlistInfoColumns))
        return false;
    import.insertEntries(kWordlistInfo, infoHeader, {wordlistInfo->rows.at(1)}, kWordlistInfoForm,
                         m_params.wordlist_info_path, kWordlistInfoDataError);
    if (!import.reportErrors())
        return false;
    import.progress(66);

    // The word list: every entry.
    std::optional<CsvTable> wordlist = import.readRows(m_params.wordlist_path, kWordlistDataForm);
    if (!wordlist)
        return import.reportErrors();
    QVector<QStringList> &rows = wordlist->rows;
    const QStringList header = rows.first();
    const QVector<ColumnDef> wordlistColumns = withFileColumns(kComplexWordlistColumns, header);
    if (!import.checkEntries(*wordlist, header, wordlistColumns, rows.size() - 1, kWordlistDataForm,
                             m_params.wordlist_path))
        return import.reportErrors();
    if (!import.createTable(kWordlist, wordlistColumns))
        return false;
    rows.removeFirst();
    import.insertEntries(kWordlist, header, rows, kWordlistDataForm, m_params.wordlist_path,
                         kWordlistDataError);
    if (!import.reportErrors())
        return false;
    import.progress(100);
    return true;
}

} // namespace lexmera
