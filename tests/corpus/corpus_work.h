// Test helper: the work SQLite does for the code under test, in SQLite's own
// measures, which are the same on every machine and under any load, and the
// texts of corpora to measure it on. While a CountedWork is alive, every
// connection opened (by any code, on any thread) counts the virtual machine
// instructions it runs, and reports each statement it runs to its end with
// the instructions of that run and the rows its full scans stepped over.
// Used by the tests that guard a worker's statements against reading a
// corpus row by row.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lexmera {

// One run of a statement: its text with the values bound, the virtual
// machine instructions it ran and the rows its full scans stepped over.
struct StatementWork
{
    QString sql;
    int64_t steps = 0;
    int64_t fullScanRows = 0;
};

class CountedWork
{
public:
    // The instructions are counted in steps of this many.
    static constexpr int kCountStep = 64;

    CountedWork()
    {
        state().steps = 0;
        {
            std::lock_guard<std::mutex> lock(state().mutex);
            state().statements.clear();
        }
        sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&countOnOpen));
    }
    ~CountedWork()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(&countOnOpen));
    }
    CountedWork(const CountedWork &) = delete;
    CountedWork &operator=(const CountedWork &) = delete;

    // The instructions run so far on the counted connections, in kCountSteps.
    int64_t steps() const { return state().steps.load(); }

    // The statement runs that ended so far, in the order they ended.
    QVector<StatementWork> statements() const
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().statements;
    }

    // Whether a statement whose text holds FRAGMENT has run.
    bool ran(const QString &fragment) const
    {
        const QVector<StatementWork> runs = statements();
        return std::any_of(runs.begin(), runs.end(),
                           [&](const StatementWork &s) { return s.sql.contains(fragment); });
    }

    // The runs that read the corpus of CORPUS_ROWS rows row by row: full
    // scans over half as many rows or more (a scan of the corpus; the
    // corpora measured have far fewer types and documents than rows), or
    // more than STEPS_PER_ROW instructions for each row of the corpus (as
    // one search of a document per hit does); each with its figures.
    QStringList corpusWalks(int64_t corpusRows, int64_t stepsPerRow) const
    {
        QStringList walks;
        for (const StatementWork &run : statements()) {
            if (2 * run.fullScanRows >= corpusRows || run.steps > stepsPerRow * corpusRows)
                walks << QStringLiteral("%1 steps, %2 rows scanned: %3")
                             .arg(run.steps)
                             .arg(run.fullScanRows)
                             .arg(run.sql);
        }
        return walks;
    }

private:
    struct State
    {
        std::atomic<int64_t> steps{0};
        std::mutex mutex;
        QVector<StatementWork> statements;
    };
    static State &state()
    {
        static State s;
        return s;
    }

    static int countStep(void *)
    {
        state().steps.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }

    static int statementEnded(unsigned, void *, void *p, void *)
    {
        auto *stmt = static_cast<sqlite3_stmt *>(p);
        StatementWork run;
        char *sql = sqlite3_expanded_sql(stmt);
        run.sql = QString::fromUtf8(sql ? sql : sqlite3_sql(stmt));
        sqlite3_free(sql);
        run.steps = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
        run.fullScanRows = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
        std::lock_guard<std::mutex> lock(state().mutex);
        state().statements << run;
        return 0;
    }

    static int countOnOpen(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_progress_handler(db, kCountStep, &countStep, nullptr);
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &statementEnded, nullptr);
        return SQLITE_OK;
    }
};

// Documents of LENGTHS words drawn from VOCABULARY, the first most often,
// the same for the same SEED.
inline QVector<QStringList> drawnDocs(const QStringList &vocabulary, const QVector<int> &lengths,
                                      uint32_t seed)
{
    // Word k is drawn 1 / (k + 1) times as often as the first.
    std::vector<uint32_t> upTo;
    uint32_t total = 0;
    for (int k = 0; k < vocabulary.size(); ++k)
        upTo.push_back(total += 100000 / uint32_t(k + 1));
    QVector<QStringList> docs;
    for (const int length : lengths) {
        QStringList words;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t r = (seed >> 8) % total;
            words << vocabulary.at(
                int(std::upper_bound(upTo.begin(), upTo.end(), r) - upTo.begin()));
        }
        docs << words;
    }
    return docs;
}

// Four documents of 3000 words drawn from "the", "how", "now", "cow", "dog"
// (in this order of frequency) and 15,000 other words: documents and a
// lexicon long enough that SQLite, with the indexer's statistics, reads a
// term's later word first where the term begins with "+" or a wildcard, as
// on a book-sized corpus.
inline QVector<QStringList> bookLikeDocs()
{
    QStringList vocabulary{"the", "how", "now", "cow", "dog"};
    for (int i = 0; i < 15000; ++i)
        vocabulary << QStringLiteral("q%1%2%3")
                          .arg(QChar('a' + i % 26))
                          .arg(QChar('a' + i / 26 % 26))
                          .arg(QChar('a' + i / 676));
    return drawnDocs(vocabulary, {3000, 3000, 3000, 3000}, 5);
}

// DOCS as texts of files "d0.txt", "d1.txt", ..., words separated by spaces.
inline QMap<QString, QByteArray> textsOf(const QVector<QStringList> &docs)
{
    QMap<QString, QByteArray> texts;
    for (int d = 0; d < docs.size(); ++d)
        texts.insert(QStringLiteral("d%1.txt").arg(d), docs.at(d).join(' ').toUtf8());
    return texts;
}

} // namespace lexmera
