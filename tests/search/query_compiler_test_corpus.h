// A small corpus for the query engine's tests, written straight into the
// corpus, lexicon and docs tables with the schema's own DDL: each document is
// a list of entries "type_pos_headword@text-after" ("@" and the text after
// default to one space; an entry that begins with "@" is a blank row). Hits
// come back as "doc:first word ... last word" so expectations read as text;
// queryHits gives them for any corpus, one built by the creator too.
#pragma once

#include "corpus/store/sqlite_db.h"
#include "corpus/tables/schema.h"
#include "corpus/tokens/text_case.h"
#include "search/query_planner.h"
#include "search/query_processor.h"
#include "search/regexp_function.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <tuple>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace lexmera::testing {

struct TestToken
{
    QString type, pos, headword, ws;
};

// The hits of PLANS on DB with META's joins and conditions and an optional
// context condition, sorted, each as "doc:" and its words; an SQL error comes
// back as "ERROR: ...". A last "+" needs a token.
inline QStringList queryHits(SqliteDb &db, const QVector<QueryPlan> &plans,
                             const SqlFragments &meta = {},
                             const ContextCondition *context = nullptr)
{
    QStringList out;
    auto words = db.prepare(QStringLiteral(
        "SELECT group_concat(type, ' ') FROM (SELECT type FROM corpus WHERE doc_id = ? AND "
        "doc_lex_token_id BETWEEN ? AND ? ORDER BY doc_lex_token_id)"));
    EXPECT_TRUE(words.ok());
    for (const QueryPlan &plan : plans) {
        QStringList conditions = plan.sql_where_elements + meta.conditions;
        QVariantList binds;
        for (const QString &v : plan.sql_bind_values + meta.bind_values)
            binds << v;
        if (context) {
            conditions << context->sql;
            for (const QString &v : context->bind_values)
                binds << v;
        }
        conditions << QStringLiteral("R0.doc_lex_token_id IS NOT NULL");
        const QString sql =
            QStringLiteral("SELECT R0.doc_id, R0.doc_lex_token_id FROM corpus AS R0 %1 %2 "
                           "WHERE %3")
                .arg(plan_position_joins(plan, LastWildcard::NeedsToken).join(' '),
                     meta.joins.join(' '), conditions.join(QStringLiteral(" AND ")));
        auto stmt = db.prepare(sql);
        if (!stmt)
            return {QStringLiteral("ERROR: ") + stmt.error().text()};
        stmt->bindAll(binds);
        while (stmt->step() == Statement::Step::Row) {
            const int doc = stmt->integer(0), first = stmt->integer(1);
            words->reset();
            words->bindAll({doc, first, first + plan.query_components.size() - 1});
            words->step();
            out << QString::number(doc) + QLatin1Char(':') + words->text(0);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

class TestCorpus
{
public:
    SqliteDb db;
    QStringList warnings; // REGEXP's warning sink

    explicit TestCorpus(const QVector<QStringList> &documents, bool caseSensitive = false)
    {
        auto opened = SqliteDb::open(QStringLiteral(":memory:"), SqliteDb::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened.ok());
        db = std::move(opened).value();
        EXPECT_TRUE(schema::createCorpusTable(db).ok());
        EXPECT_TRUE(schema::createDocsTable(db).ok());
        EXPECT_TRUE(schema::createLexiconTable(db).ok());
        fill(documents);
        setCase(caseSensitive);
    }

    // Registers REGEXP and case_sensitive_like as a search worker does.
    void setCase(bool caseSensitive)
    {
        RegexpOptions options;
        options.caseSensitive = caseSensitive;
        options.warningSink = [this](const QString &w) { warnings << w; };
        EXPECT_TRUE(setupSearchConnection(db, options).ok());
    }

    QStringList hits(const QVector<QueryPlan> &plans, const SqlFragments &meta = {},
                     const ContextCondition *context = nullptr)
    {
        return queryHits(db, plans, meta, context);
    }

private:
    static TestToken parseEntry(const QString &entry)
    {
        TestToken token;
        const int at = entry.indexOf(QLatin1Char('@'));
        token.ws = at < 0 ? QStringLiteral(" ") : entry.mid(at + 1);
        const QStringList parts = (at < 0 ? entry : entry.left(at)).split(QLatin1Char('_'));
        token.type = parts.value(0);
        token.pos = parts.value(1);
        token.headword = parts.value(2);
        return token;
    }

    void fill(const QVector<QStringList> &documents)
    {
        auto insertCorpus = db.prepare(schema::insertSql(schema::kCorpus, schema::corpusColumns()));
        auto insertDoc = db.prepare(schema::insertSql(schema::kDocs, schema::docsColumns()));
        ASSERT_TRUE(insertCorpus.ok() && insertDoc.ok());
        QMap<std::tuple<QString, QString, QString>, int> typeIds;
        QVector<TestToken> lexicon;
        QVector<int> freq;
        int id = 0;
        for (int doc = 0; doc < documents.size(); ++doc) {
            const int from = id;
            int lexPos = 0;
            for (int row = 0; row < documents[doc].size(); ++row, ++id) {
                const TestToken token = parseEntry(documents[doc][row]);
                const bool blank = token.type.isEmpty();
                QVariant typeId, lexId;
                if (!blank) {
                    const auto key = std::make_tuple(token.type, token.pos, token.headword);
                    if (!typeIds.contains(key)) {
                        typeIds.insert(key, lexicon.size());
                        lexicon << token;
                        freq << 0;
                    }
                    typeId = typeIds.value(key);
                    ++freq[typeIds.value(key)];
                    lexId = lexPos++;
                }
                insertCorpus->reset();
                insertCorpus->bindAll({id, doc, row, lexId, typeId, token.type,
                                       unicodeLower(token.type), token.ws, token.pos,
                                       token.headword});
                ASSERT_TRUE(insertCorpus->run()) << db.errorMessage().toStdString();
            }
            insertDoc->reset();
            insertDoc->bindAll(
                {doc, QStringLiteral("doc%1.txt").arg(doc), lexPos, lexPos, from, id - 1});
            ASSERT_TRUE(insertDoc->run()) << db.errorMessage().toStdString();
        }
        auto insertLex = db.prepare(schema::insertSql(schema::kLexicon, schema::lexiconColumns()));
        ASSERT_TRUE(insertLex.ok());
        for (int i = 0; i < lexicon.size(); ++i) {
            insertLex->reset();
            insertLex->bindAll({i, lexicon[i].type, unicodeLower(lexicon[i].type), lexicon[i].pos,
                                lexicon[i].headword, freq[i], 1, 1});
            ASSERT_TRUE(insertLex->run()) << db.errorMessage().toStdString();
        }
    }
};

// Three documents for the query tests: tags, headwords, text after tokens, a
// blank row inside a sentence, non-ASCII case pairs and characters that the
// wildcards and LIKE treat specially.
inline QVector<QStringList> sampleDocuments()
{
    return {
        {"@", "The_DT_the", "dog_NN_dog", "walked_VVD_walk@, ", "the_DT_the", "big_JJ_big",
         "dog_NN_dog", "walks_VVZ_walk@."},
        {"@", "Über_NN_über", "über_JJ_über", "uber_NN_uber", "50%_CD_50%", "500_CD_500",
         "the_DT_the@ 10 ", "dogs_NNS_dog", "wark_VV_wark", "a*b_SYM_a*b", "axb_SYM_axb",
         "#1_CD_#1", "e.g._FW_e.g.@, ", "walk_VV_walk", "x|y_SYM_x|y"},
        {"@", "the_DT_the", "@ -- ", "black_JJ_black", "cat_NN_cat", "sat_VVD_sit@."},
    };
}

} // namespace lexmera::testing
