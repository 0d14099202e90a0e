/*
 * Tests full-regex search over a corpus's stored document text. The fixture builds a raw-files
 * corpus and fills docs_fulltext and doc_token_offsets by hand. compile_pattern must succeed
 * first; collect_doc_full_regex_matches then runs the compiled pattern over every stored document,
 * or over one when docId is set. Each match gives a code-point span and the first and last token
 * that the span touches. The other tests cover map_span_to_token_range on its own, per-document
 * timeouts and failures with their warning texts, the reasons get_full_regex_capability gives, and
 * a corpus built by the real creator.
 */
#include "search/full_regex_processor.h"

#include "../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/schema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// A corpus file with the full-text tables filled by hand: each document is a
// list of (type, text after it); spans count code points, as the builder
// writes them.
struct FullTextCorpus
{
    // Declared before db, so db is destroyed first and the directory with corpus.db goes only
    // after it.
    QTemporaryDir dir;
    QString path;
    SqliteDb db;

    // With fullText false, the schema is created without the full-text tables and no rows are
    // written. The format argument lets the capability cases build a word-list corpus as well.
    explicit FullTextCorpus(const QVector<QVector<QPair<QString, QString>>> &docs,
                            const QString &format = QString::fromLatin1(kFormatRawFiles),
                            bool fullText = true)
    {
        path = dir.filePath("corpus.db");
        auto opened = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
        EXPECT_TRUE(opened.ok());
        db = std::move(opened).value();
        // The supports_full_regex flag follows fullText, so the flag and the tables agree unless a
        // test changes one of them afterwards with SQL.
        CorpusInfoRecord info = completeInfoRecord({{"short_name", "test"},
                                                    {"format", format},
                                                    {"indexer_type", "type"},
                                                    {"supports_full_regex", fullText ? 1 : 0}});
        schema::RawFilesSchemaOptions options;
        options.fullText = fullText;
        EXPECT_TRUE(schema::createRawFilesSchema(db, info, options).ok());
        EXPECT_TRUE(insertCorpusInfoRow(db, info, {}).ok());
        if (!fullText)
            return;
        auto textStmt = db.prepare("INSERT INTO docs_fulltext (doc_id, full_text) VALUES (?, ?)");
        auto offsetStmt = db.prepare("INSERT INTO doc_token_offsets (doc_id, doc_token_id, "
                                     "char_start, char_end_excl) VALUES (?, ?, ?, ?)");
        // Document ids are indexes into docs, and token ids are indexes within each document.
        for (int d = 0; d < docs.size(); ++d) {
            QString text;
            int64_t pos = 0;
            for (int t = 0; t < docs[d].size(); ++t) {
                const QString piece = docs[d][t].first + docs[d][t].second;
                // Length counts code points, not UTF-16 units: the bold letter plus "x" and a
                // space is four units but three code points, giving the span 0-3.
                const int64_t length = piece.toUcs4().size();
                // The prepared statement is reset before each new bind and run so it can be reused
                // for every token.
                offsetStmt->reset();
                // Each span covers the token and the text after it, so spans meet end to start:
                // "the " 0-4, "cat " 4-8, "sat" 8-11.
                offsetStmt->bind(1, d).bind(2, t).bind(3, pos).bind(4, pos + length);
                EXPECT_TRUE(offsetStmt->run());
                pos += length;
                text += piece;
            }
            textStmt->reset();
            textStmt->bind(1, d).bind(2, text);
            EXPECT_TRUE(textStmt->run());
        }
    }

    // A compile error is reported through gtest with its text and returned as this call's error,
    // so a test sees the failure instead of running a pattern that did not compile.
    Result<FullRegexOutcome> run(const QString &pattern, bool caseSensitive = true,
                                 FullRegexRunOptions options = {})
    {
        auto compiled = FullRegexProcessor::compile_pattern(pattern, caseSensitive);
        EXPECT_TRUE(compiled.ok()) << compiled.error().text().toStdString();
        if (!compiled)
            return compiled.error();
        return FullRegexProcessor::collect_doc_full_regex_matches(db, *compiled, options);
    }
};

using Doc = QVector<QPair<QString, QString>>;

// Stored text "the cat sat", 11 code points over three tokens.
const Doc kTheCatSat = {{"the", " "}, {"cat", " "}, {"sat", ""}};

// Arguments in order: doc, char start, exclusive char end, first token, last token (inclusive).
FullRegexMatch m(int64_t doc, int64_t s, int64_t e, int64_t ts, int64_t te)
{
    return FullRegexMatch{doc, s, e, ts, te};
}

} // namespace

// Span ends are exclusive: 4-11 starts where token 0 ends, so token 0 is not touched. 3-5 touches
// 0-4 and 4-8, giving tokens 0..1. A span running past the last span is cut to token 2. An empty
// span, a span after the text and an empty offset list all give no range.
TEST(FullRegexSpan, MapsToTouchedTokens)
{
    // "the cat sat": spans 0-4, 4-8, 8-11.
    const QVector<TokenOffset> offsets = {{0, 0, 4}, {1, 4, 8}, {2, 8, 11}};
    struct Case
    {
        int64_t start, end;
        std::optional<std::pair<int64_t, int64_t>> expected;
    };
    const Case cases[] = {
        {4, 11, std::make_pair(1, 2)},  // "cat sat"
        {3, 4, std::make_pair(0, 0)},   // the space after "the" belongs to it
        {3, 5, std::make_pair(0, 1)},   // " c"
        {0, 11, std::make_pair(0, 2)},  // whole text
        {10, 20, std::make_pair(2, 2)}, // runs past the last span
        {5, 5, std::nullopt},           // empty
        {11, 12, std::nullopt},         // after the text
    };
    for (const Case &c : cases) {
        const auto got = FullRegexProcessor::map_span_to_token_range(c.start, c.end, offsets);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.start << "-" << c.end;
        if (got) {
            EXPECT_EQ(got->first, c.expected->first) << c.start << "-" << c.end;
            EXPECT_EQ(got->last, c.expected->second) << c.start << "-" << c.end;
        }
    }
    EXPECT_FALSE(FullRegexProcessor::map_span_to_token_range(0, 3, {}).has_value());
}

// "^" only matches the empty string at position 0, so it yields nothing. "a." finds "at" twice, at
// 5-7 and 9-11, each inside one token. A space is reported with the token whose span holds it.
TEST(FullRegexRun, MatchesAcrossTokensAndSkipsEmptyMatches)
{
    FullTextCorpus corpus({kTheCatSat});
    struct Case
    {
        const char *pattern;
        QVector<FullRegexMatch> expected;
    };
    const Case cases[] = {
        {"cat sat", {m(0, 4, 11, 1, 2)}},
        {" ", {m(0, 3, 4, 0, 0), m(0, 7, 8, 1, 1)}},
        {"^", {}},
        {"a.", {m(0, 5, 7, 1, 1), m(0, 9, 11, 2, 2)}},
        {"dog", {}},
    };
    for (const Case &c : cases) {
        auto outcome = corpus.run(c.pattern);
        ASSERT_TRUE(outcome.ok()) << c.pattern;
        EXPECT_EQ(outcome->matches, c.expected) << c.pattern;
        // None of these patterns should time out or fail in any document.
        EXPECT_TRUE(outcome->timed_out_doc_ids.isEmpty());
        EXPECT_TRUE(outcome->failed_doc_ids.isEmpty());
    }
}

// Doc 1 holds just "the" and only matters for the case-insensitive "THE" run.
TEST(FullRegexRun, OffsetsCountCodePointsAndCaseFlag)
{
    // U+1D400 (mathematical bold A) is two UTF-16 units but one character.
    const QString bold = QString::fromUcs4(U"\U0001D400");
    FullTextCorpus corpus(
        {{{bold + "x", " "}, {"Été", ", "}, {"THE", "\n"}, {"end", ""}}, {{"the", ""}}});
    // Doc 0: "𝐀x " 0-3, "Été, " 3-8, "THE\n" 8-12, "end" 12-15.
    auto outcome = corpus.run("été", false);
    ASSERT_TRUE(outcome.ok());
    // Case off folds the non-ASCII capital, so "été" finds "Été" at 3-6, token 1.
    EXPECT_EQ(outcome->matches, QVector<FullRegexMatch>{m(0, 3, 6, 1, 1)});

    outcome = corpus.run("THE", true);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->matches, QVector<FullRegexMatch>{m(0, 8, 11, 2, 2)});

    outcome = corpus.run("THE", false);
    ASSERT_TRUE(outcome.ok());
    // Matches come back ordered by document, with doc 0's "THE" before doc 1's "the".
    EXPECT_EQ(outcome->matches, (QVector<FullRegexMatch>{m(0, 8, 11, 2, 2), m(1, 0, 3, 0, 0)}));

    // Multi-line: "^" after the line break; the astral letter counts once.
    outcome = corpus.run("^e\\w+|x \\p{Lu}");
    ASSERT_TRUE(outcome.ok());
    // "x \p{Lu}" finds "x É" at 1-4, covering tokens 0 and 1, because the bold letter counts as
    // one code point. "^e\w+" finds "end" at 12-15, after the line break, so "^" matches at a line
    // start.
    EXPECT_EQ(outcome->matches, (QVector<FullRegexMatch>{m(0, 1, 4, 0, 1), m(0, 12, 15, 3, 3)}));

    outcome = corpus.run(bold);
    ASSERT_TRUE(outcome.ok());
    // The astral letter alone is one code point wide: span 0-1.
    EXPECT_EQ(outcome->matches, QVector<FullRegexMatch>{m(0, 0, 1, 0, 0)});
}

TEST(FullRegexRun, OneDocumentAndDocumentsWithoutOffsets)
{
    // The hand-inserted doc 7 has text but no offsets, and no match for it is expected.
    FullTextCorpus corpus({kTheCatSat, kTheCatSat});
    // A document with text but no offsets is skipped.
    ASSERT_TRUE(corpus.db.exec("INSERT INTO docs_fulltext VALUES (7, 'the cat')").ok());
    FullRegexRunOptions options;
    auto outcome = corpus.run("cat", true, options);
    ASSERT_TRUE(outcome.ok());
    // Default options search every document with offsets: "cat" at 4-7 in docs 0 and 1.
    EXPECT_EQ(outcome->matches, (QVector<FullRegexMatch>{m(0, 4, 7, 1, 1), m(1, 4, 7, 1, 1)}));

    // Setting docId limits the run to that document.
    options.docId = 1;
    outcome = corpus.run("cat", true, options);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->matches, QVector<FullRegexMatch>{m(1, 4, 7, 1, 1)});
}

// Doc 0 is "ab " followed by 40 a's, and doc 1 is "xab".
TEST(FullRegexRun, CatastrophicPatternTimesOutPerDocument)
{
    // (a+)+b against a long run of a's without b backtracks exponentially.
    const QString as(40, QLatin1Char('a'));
    FullTextCorpus corpus({{{"ab", " "}, {as, ""}}, {{"xab", ""}}});
    auto outcome = corpus.run("(a+)+b");
    // The run as a whole succeeds; only doc 0 is recorded as timed out.
    ASSERT_TRUE(outcome.ok());
    // Document 0 keeps the match it gave before running out of time.
    EXPECT_EQ(outcome->matches, (QVector<FullRegexMatch>{m(0, 0, 2, 0, 0), m(1, 1, 3, 0, 0)}));
    EXPECT_EQ(outcome->timed_out_doc_ids, QVector<int64_t>{0});
    EXPECT_TRUE(outcome->failed_doc_ids.isEmpty());
    // The corpus warning counts the timed-out files, and the per-file warning asks for a simpler
    // pattern.
    EXPECT_EQ(FullRegexProcessor::corpusOutcomeWarnings(*outcome),
              QStringList{"Full Regex timed out for 1 file(s)."});
    EXPECT_EQ(FullRegexProcessor::fileOutcomeWarning(*outcome),
              "Full Regex search timed out for this file. Please simplify the pattern.");
}

// The compile error names the problem, its position and the pattern. A missing doc_token_offsets
// table fails the whole run, with the table named in the detail, rather than marking single
// documents as failed.
TEST(FullRegexRun, ErrorsCarryTheToolsTexts)
{
    auto bad = FullRegexProcessor::compile_pattern("(unclosed");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(), "Invalid Full Regex pattern:\n\nAn unclosed parenthesis "
                                  "\"(\" at position 0 of the pattern \"(unclosed\".");

    FullTextCorpus corpus({kTheCatSat});
    ASSERT_TRUE(corpus.db.exec("DROP TABLE doc_token_offsets").ok());
    auto pattern = FullRegexProcessor::compile_pattern("cat");
    ASSERT_TRUE(pattern.ok());
    auto outcome = FullRegexProcessor::collect_doc_full_regex_matches(corpus.db, *pattern);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "Full Regex tables could not be read.");
    EXPECT_TRUE(outcome.error().detail.contains("doc_token_offsets"));

    // An outcome built by hand: the corpus warning counts two failed files, and the file warning
    // puts the failure detail after a blank line.
    FullRegexOutcome failed;
    failed.failed_doc_ids = {3, 4};
    failed.failure_details = QStringList{"U_REGEX_STACK_OVERFLOW", "U_REGEX_STACK_OVERFLOW"};
    EXPECT_EQ(FullRegexProcessor::corpusOutcomeWarnings(failed),
              QStringList{"Full Regex failed for 2 file(s)."});
    EXPECT_EQ(FullRegexProcessor::fileOutcomeWarning(failed),
              "Full Regex search failed:\n\nU_REGEX_STACK_OVERFLOW");
}

// A blank path and a whitespace-only path both count as no corpus. A missing file gives "could not
// be opened", and the check does not create the file.
TEST(FullRegexCapability, ReasonsInCheckOrder)
{
    EXPECT_EQ(FullRegexProcessor::get_full_regex_capability("").reason, "No corpus loaded.");
    EXPECT_EQ(FullRegexProcessor::get_full_regex_capability("  ").reason, "No corpus loaded.");

    QTemporaryDir dir;
    EXPECT_EQ(FullRegexProcessor::get_full_regex_capability(dir.filePath("missing.db")).reason,
              "Corpus could not be opened.");
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));

    {
        FullTextCorpus good({kTheCatSat});
        const auto capability = FullRegexProcessor::get_full_regex_capability(good.path);
        EXPECT_TRUE(capability.available);
        EXPECT_TRUE(capability.reason.isEmpty());
    }
    struct Case
    {
        const char *name;
        QString format;
        bool fullText;
        const char *sql; // run on the built corpus
        const char *reason;
    };
    // Each case builds a fresh corpus, runs its SQL and expects one reason. A word-list format is
    // reported before the full-text flag, and an empty or missing corpus_info row gives a metadata
    // reason of its own.
    const Case cases[] = {
        {"word list", kFormatWordList, true, "",
         "Full Regex is available only for raw-files corpora."},
        {"built without full text", kFormatRawFiles, false, "",
         "Corpus must be rebuilt with Full Regex storage enabled."},
        {"older corpus without the column", kFormatRawFiles, true,
         "ALTER TABLE corpus_info DROP COLUMN supports_full_regex",
         "Corpus must be rebuilt with Full Regex storage enabled."},
        {"flag on, table dropped", kFormatRawFiles, true, "DROP TABLE docs_fulltext",
         "Full Regex tables are missing. Rebuild the corpus."},
        {"empty corpus_info", kFormatRawFiles, true, "DELETE FROM corpus_info",
         "Corpus metadata is missing."},
        {"no corpus_info", kFormatRawFiles, true, "DROP TABLE corpus_info",
         "Corpus metadata could not be read."},
    };
    for (const Case &c : cases) {
        FullTextCorpus corpus({kTheCatSat}, c.format, c.fullText);
        // The first two cases pass an empty SQL string, which is expected to execute without
        // error.
        ASSERT_TRUE(corpus.db.exec(c.sql).ok()) << c.name;
        const auto capability = FullRegexProcessor::get_full_regex_capability(corpus.path);
        EXPECT_FALSE(capability.available) << c.name;
        EXPECT_EQ(capability.reason, c.reason) << c.name;
    }

    // A file that is not a database.
    const QString junk = writeTestFile(dir.filePath("junk.db"), QByteArray(4096, 'x'));
    // A 4096-byte file of 'x' bytes gets the same reason as a dropped corpus_info table.
    EXPECT_EQ(FullRegexProcessor::get_full_regex_capability(junk).reason,
              "Corpus metadata could not be read.");
}

// The creator tokenizes with [\p{L}]+, so the full stop and the smiley are not tokens. Their code
// points lie inside the span of the token before them.
TEST(FullRegexRun, CorpusBuiltByTheCreator)
{
    QTemporaryDir dir;
    const QString smiley = QString::fromUcs4(U"\U0001F600");
    const QStringList texts = {"The cat sat.\nOn the mat " + smiley + " again.", "Der Kater."};
    CorpusCreatorParams params;
    params.db_name = "fr.db";
    params.save_to_path = dir.path();
    params.info = {{"short_name", "fr"},
                   {"format", kFormatRawFiles},
                   {"encoding", "utf_8"},
                   {"token_definition", "[\\p{L}]+"},
                   {"indexer", "simple_word_indexer"},
                   {"indexer_type", "type"},
                   {"supports_full_regex", 1}};
    params.tokenizerThreads = 1;
    for (int i = 0; i < texts.size(); ++i)
        params.corpus_files << writeTestFile(dir.filePath(QStringLiteral("doc%1.txt").arg(i)),
                                             texts[i].toUtf8());
    const auto built = buildRawFilesCorpus(params, {});
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    EXPECT_TRUE(FullRegexProcessor::get_full_regex_capability(built->database_path).available);

    auto opened = SqliteDb::open(built->database_path, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(opened.ok());
    // Case off, so "kater" finds "Kater". The first alternative matches "mat", the smiley, a space
    // and "a".
    auto pattern = FullRegexProcessor::compile_pattern("mat \\S+ a|cat sat|kater", false);
    ASSERT_TRUE(pattern.ok());
    auto outcome = FullRegexProcessor::collect_doc_full_regex_matches(*opened, *pattern);
    ASSERT_TRUE(outcome.ok()) << outcome.error().text().toStdString();
    // Three matches are expected: "cat sat" and the smiley match in doc 0, and "Kater" in doc 1.
    ASSERT_EQ(outcome->matches.size(), 3);

    // Each match's code-point span, cut from the stored text, is the matched
    // text, and its tokens are the corpus rows whose types it covers.
    const QStringList expected = {"cat sat", "mat " + smiley + " a", "Kater"};
    for (int i = 0; i < outcome->matches.size(); ++i) {
        const FullRegexMatch &match = outcome->matches[i];
        auto text = opened->scalar("SELECT full_text FROM docs_fulltext WHERE doc_id = ?",
                                   {qint64(match.doc_id)});
        ASSERT_TRUE(text.ok());
        // Slicing is done on code points, because slicing the UTF-16 string would shorten any span
        // that covers the smiley.
        const QVector<uint> ucs4 = text->toString().toUcs4();
        EXPECT_EQ(QString::fromUcs4(ucs4.constData() + match.char_start,
                                    int(match.char_end_excl - match.char_start)),
                  expected[i]);
        // token_start and token_end are doc_token_id values in the corpus table.
        auto first = opened->scalar("SELECT type FROM corpus WHERE doc_id = ? AND doc_token_id = ?",
                                    {qint64(match.doc_id), qint64(match.token_start)});
        auto last = opened->scalar("SELECT type FROM corpus WHERE doc_id = ? AND doc_token_id = ?",
                                   {qint64(match.doc_id), qint64(match.token_end)});
        ASSERT_TRUE(first.ok() && last.ok());
        EXPECT_TRUE(expected[i].startsWith(first->toString(), Qt::CaseInsensitive))
            << first->toString().toStdString();
        // The smiley match ends inside "again", the token touched by its last character, so that
        // type does not end the matched text.
        EXPECT_TRUE(expected[i].endsWith(last->toString(), Qt::CaseInsensitive) ||
                    last->toString() == "again")
            << last->toString().toStdString();
    }
}
