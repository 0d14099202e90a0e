// What the route tests of the n-gram, cluster and collocate engines share: a
// small corpus of several documents (capitals, punctuation, line breaks, a
// one-word document) built by the real creator, and a table read whole in
// row order, each value with its storage class, so that two routes are
// compared row by row and value by value; and a worker's run to its result,
// in which any warning fails the test.
#pragma once

#include "../../../search/ui/pane_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "search/worker_kit.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace lexmera::testing {

inline QString buildRouteCorpus(const QString &dir)
{
    return buildTextCorpus(
        dir, "routes",
        {{"d1.txt", "The cat sat on the mat. The cat ran, and the dog sat on the cat.\n"
                    "A dog and a cat sat."},
         {"d2.txt", "the dog sat on the mat, the cat sat on the dog. The Dog ran  and ran.\n\n"
                    "The end"},
         {"d3.txt", "cat"},
         {"d4.txt", "On the mat the cat sat and the dog sat, the end. the cat sat on the mat"}},
        "filename,genre\nd1.txt,news\nd2.txt,fiction\nd3.txt,news\nd4.txt,fiction\n");
}

// Every row of TABLE in rowid order, "value|value|..." with NULL, integers,
// reals and texts told apart.
inline QStringList tableRows(const QString &corpus, const QString &table)
{
    QStringList out;
    auto db = SqliteDb::open(corpus);
    if (!db.ok())
        return {QStringLiteral("cannot open")};
    auto read = db->prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
    if (!read.ok())
        return {QStringLiteral("cannot read ") + table};
    while (read->step() == Statement::Step::Row) {
        QStringList cells;
        for (int i = 0; i < read->columnCount(); ++i) {
            const QVariant v = read->value(i);
            if (read->isNull(i))
                cells << QStringLiteral("NULL");
            else
                cells << QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// WORKER's result; a run without one or with a warning fails the test.
template <class Worker> auto runWithoutWarnings(Worker &worker)
{
    QStringList warnings;
    QObject::connect(&worker, &SearchWorker::signalWarning,
                     [&](const QString &w) { warnings << w; });
    auto result = worker.start();
    EXPECT_TRUE(result.has_value()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    return result;
}

} // namespace lexmera::testing
