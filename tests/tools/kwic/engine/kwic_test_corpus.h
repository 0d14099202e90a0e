// Small corpora for the KWIC engine tests, written with the real schema.
// Each document is a text of white-space separated items "type",
// "type_pos" or "type_pos_headword", or "~" for a blank row (as the
// part-of-speech indexer writes for white space); the white space after an
// item is its type_ws. Every document starts with the blank row of the simple
// word indexer. Lexicon, docs, corpus_info and (optionally) the full-text tables
// follow the schema's invariants. Also the recorder of a run's statuses,
// warnings and progress, and the parameters of a plain word search.
#pragma once

#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/schema.h"
#include "tools/kwic/engine/kwic_params.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace lexmera {
namespace kwic_test {

struct TestDoc
{
    QString fileName;
    // The text is trimmed before it is split into items, so the last item's type_ws is always
    // empty and leading white space produces no row.
    QString text;
};

struct CorpusOptions
{
    // When set, supports_full_regex is recorded as 1, the schema gets its full-text tables, and
    // makeCorpus fills a full-text row and token offsets for each document.
    bool fullText = false;
    // doc_metadata rows: one map per document, column -> value.
    QVector<QMap<QString, QString>> metadata;
};

// ASSERT_TRUE in a void helper returns only from this function, so the calling test carries on
// after a failed statement; gtest still records the failure.
inline void execOrFail(SqliteDb &db, const QString &sql)
{
    Status s = db.exec(sql);
    ASSERT_TRUE(s.ok()) << sql.toStdString() << ": " << s.error().text().toStdString();
}

// Collects what a run sends; ON_WARNING, when set, also sees each warning
// as it arrives.
struct Recorder
{
    QStringList statuses, warnings;
    QList<int> progress;
    std::function<void(const QString &)> onWarning;
    // The lambdas capture this, so the Recorder must outlive every run that uses these sinks.
    KwicRunSinks sinks()
    {
        KwicRunSinks s;
        s.status = [this](const QString &t) { statuses << t; };
        s.warning = [this](const QString &t) {
            warnings << t;
            if (onWarning)
                onWarning(t);
        };
        s.progress = [this](int v) { progress << v; };
        return s;
    }
};

// A word search for QUERY in PATH with SPAN context slots, unsorted.
inline KwicParams paramsFor(const QString &path, const QString &query, int span = 3)
{
    KwicParams p;
    p.corpus_path = path;
    p.search_query = query;
    p.search_with_words = true;
    p.span_size = span;
    p.sort_option = QStringLiteral("No sort");
    return p;
}

// Writes the corpus to DIR/NAME and returns its path.
inline QString makeCorpus(const QTemporaryDir &dir, const QVector<TestDoc> &docs,
                          const CorpusOptions &options = {},
                          const QString &name = QStringLiteral("corpus.db"))
{
    const QString path = dir.filePath(name);
    auto opened = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(opened.ok());
    SqliteDb db = std::move(*opened);
    const CorpusInfoRecord info =
        completeInfoRecord({{"full_name", "test"},
                            {"short_name", "test"},
                            {"format", "raw_files"},
                            {"indexer_type", "word"},
                            {"supports_full_regex", options.fullText ? 1 : 0}});
    schema::RawFilesSchemaOptions schemaOptions;
    schemaOptions.fullText = options.fullText;
    // Every insert below runs inside this one transaction, which is committed just before the path
    // is returned.
    db.exec("BEGIN");
    EXPECT_TRUE(schema::createRawFilesSchema(db, info, schemaOptions).ok());

    // One lexicon entry for each distinct (type, pos, headword) triple; id is its index in
    // lexicon, starting at 0.
    struct Lex
    {
        int64_t id;
        QString type, pos, headword;
        int64_t freq = 0;
        QSet<int> docs{};
    };
    QHash<QString, int> lexIndex;
    QVector<Lex> lexicon;
    // Documents per lowercased type, across every pos and headword, give the lexicon's eighth
    // column.
    QHash<QString, QSet<int>> docsByLc;
    // Distinct raw items with their suffixes, for example "run_VB" and "run" counting as two, give
    // the third corpus_info count.
    QSet<QString> tokenTexts;

    auto insertCorpus = db.prepare(schema::insertSql(schema::kCorpus, schema::corpusColumns()));
    auto insertDoc = db.prepare(schema::insertSql(schema::kDocs, schema::docsColumns()));
    EXPECT_TRUE(insertCorpus.ok() && insertDoc.ok());
    std::optional<Statement> insertText, insertOffset;
    if (options.fullText) {
        insertText.emplace(std::move(
            *db.prepare(schema::insertSql(schema::kDocsFulltext, schema::docsFulltextColumns()))));
        insertOffset.emplace(std::move(*db.prepare(
            schema::insertSql(schema::kDocTokenOffsets, schema::docTokenOffsetsColumns()))));
    }

    // Each match is one item and the white space after it: "The_DT cat  sat" gives ("The_DT", "
    // "), ("cat", "  ") and ("sat", "").
    static const QRegularExpression item(QStringLiteral("(\\S+)(\\s*)"));
    // Row ids run on across documents, so the documents' row ranges are contiguous; tokens counts
    // only real items, leaving out blank rows and "~".
    int64_t id = 0;
    int64_t tokens = 0;
    for (int d = 0; d < docs.size(); ++d) {
        const int64_t from = id;
        QString fullText;
        int64_t codePoints = 0;
        QVector<std::tuple<int64_t, int64_t, int64_t>> offsets;
        // Binds one corpus row in column order: id, document, docTokenId, lexTokenId, typeId,
        // type, lowercased type, type_ws, pos, headword. Offsets are in code points, so a
        // character outside the BMP adds 1 even though it takes two UTF-16 units.
        auto addRow = [&](int64_t docTokenId, std::optional<int64_t> lexTokenId,
                          std::optional<int64_t> typeId, const QString &type, const QString &ws,
                          const QString &pos, const QString &headword) {
            Statement &s = *insertCorpus;
            s.reset();
            s.bind(1, id).bind(2, int64_t(d)).bind(3, docTokenId);
            lexTokenId ? s.bind(4, *lexTokenId) : s.bindNull(4);
            typeId ? s.bind(5, *typeId) : s.bindNull(5);
            s.bind(6, type).bind(7, type.toLower()).bind(8, ws).bind(9, pos).bind(10, headword);
            EXPECT_TRUE(s.run()) << db.errorMessage().toStdString();
            if (options.fullText) {
                const int64_t start = codePoints;
                fullText += type + ws;
                codePoints += (type + ws).toUcs4().size();
                offsets.push_back({docTokenId, start, codePoints});
            }
            ++id;
        };
        // The leading blank row takes docTokenId 0 with null lexical ids; under fullText it adds
        // the empty offset range (0, 0).
        addRow(0, std::nullopt, std::nullopt, QString(""), QString(""), QString(""), QString(""));
        // docTokenId numbers every row, including "~" rows, from 1; lexTokenId numbers only real
        // items, from 0.
        int64_t docTokenId = 1, lexTokenId = 0;
        QSet<QString> docTypes;
        auto it = item.globalMatch(docs[d].text.trimmed());
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.captured(1) == QLatin1String("~")) {
                addRow(docTokenId++, std::nullopt, std::nullopt, QString(""), m.captured(2),
                       QString(""), QString(""));
                continue;
            }
            // "run_VB_run" gives type "run", pos "VB" and headword "run"; absent parts become
            // empty, and anything after a third underscore is dropped.
            const QStringList parts = m.captured(1).split(QLatin1Char('_'));
            const QString type = parts.value(0), pos = parts.value(1, QString("")),
                          headword = parts.value(2, QString(""));
            // The separator is a control character, which whitespace-separated items are unlikely
            // to contain, so the type, pos and headword cannot run into one another to form the
            // same key.
            const QString key = type + QChar(1) + pos + QChar(1) + headword;
            if (!lexIndex.contains(key)) {
                lexIndex.insert(key, lexicon.size());
                lexicon.push_back(Lex{lexicon.size(), type, pos, headword});
            }
            Lex &lex = lexicon[lexIndex.value(key)];
            ++lex.freq;
            lex.docs.insert(d);
            docsByLc[type.toLower()].insert(d);
            // The raw item is counted, suffix included, so "run_VB" and "run_NN" are two types of
            // the document.
            docTypes.insert(m.captured(1));
            tokenTexts.insert(m.captured(1));
            addRow(docTokenId++, lexTokenId++, lex.id, type, m.captured(2), pos, headword);
            ++tokens;
        }
        Statement &s = *insertDoc;
        s.reset();
        s.bind(1, int64_t(d)).bind(2, docs[d].fileName).bind(3, int64_t(docTypes.size()));
        // Column 4 is the document's count of real items; columns 5 and 6 give its first and last
        // row id, both inclusive.
        s.bind(4, lexTokenId).bind(5, from).bind(6, id - 1);
        EXPECT_TRUE(s.run()) << db.errorMessage().toStdString();
        if (options.fullText) {
            insertText->reset();
            insertText->bind(1, int64_t(d)).bind(2, fullText);
            EXPECT_TRUE(insertText->run());
            // An offset is written for every row of the document, including the blank row and each
            // "~" row.
            for (const auto &[tokenId, start, end] : offsets) {
                insertOffset->reset();
                insertOffset->bind(1, int64_t(d)).bind(2, tokenId).bind(3, start).bind(4, end);
                EXPECT_TRUE(insertOffset->run());
            }
        }
    }
    auto insertLex = db.prepare(schema::insertSql(schema::kLexicon, schema::lexiconColumns()));
    for (const Lex &lex : lexicon) {
        Statement &s = *insertLex;
        s.reset();
        s.bind(1, lex.id).bind(2, lex.type).bind(3, lex.type.toLower()).bind(4, lex.pos);
        s.bind(5, lex.headword).bind(6, lex.freq).bind(7, int64_t(lex.docs.size()));
        // This counts documents for the lowercased type, so with "The" in document 0 and "the" in
        // document 1, each entry has 1 in column 7 and 2 here.
        s.bind(8, int64_t(docsByLc.value(lex.type.toLower()).size()));
        EXPECT_TRUE(s.run()) << db.errorMessage().toStdString();
    }
    EXPECT_TRUE(
        insertCorpusInfoRow(db, info, {int64_t(docs.size()), tokens, int64_t(tokenTexts.size())})
            .ok());
    if (!options.metadata.isEmpty()) {
        QStringList columns;
        // The columns come from the first map's keys, in the QMap's sorted order; a key that a
        // later map lacks is bound as a default-constructed QString.
        for (auto it = options.metadata.first().cbegin(); it != options.metadata.first().cend();
             ++it)
            columns << it.key();
        QStringList defs{QStringLiteral("doc_id INTEGER")};
        for (const QString &c : columns)
            defs << quoteIdentifier(c) + " TEXT";
        execOrFail(db, "CREATE TABLE doc_metadata (" + defs.join(", ") + ")");
        for (int d = 0; d < options.metadata.size(); ++d) {
            QStringList marks{QStringLiteral("?")};
            // doc_id is the map's index, so metadata rows match the docs table's ids only when the
            // vector follows the order of docs.
            QVariantList values{d};
            for (const QString &c : columns) {
                marks << QStringLiteral("?");
                values << options.metadata[d].value(c);
            }
            auto s = db.prepare("INSERT INTO doc_metadata VALUES (" + marks.join(",") + ")");
            s->bindAll(values);
            EXPECT_TRUE(s->run());
        }
    }
    db.exec("COMMIT");
    return path;
}

} // namespace kwic_test
} // namespace lexmera
