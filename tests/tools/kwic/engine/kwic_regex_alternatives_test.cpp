// With Regex on, an unescaped "|" still separates alternatives of the search
// term before any pattern is read, so a bar inside a group cuts the group in
// two; written "\|" it stays in the pattern. A pattern matches wherever it
// occurs in a token, also with Words on; "^" and "$" anchor it. Through the
// KWIC search run, on a corpus made by the corpus creator.
#include "search/regexp_function.h"
#include "tools/kwic/engine/kwic_run.h"

#include "../../../search/ui/pane_test_corpora.h"
#include "kwic_test_corpus.h"

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic_test;

namespace {

TEST(KwicRegexAlternatives, BarSplitsTheTermUnlessEscaped)
{
    QTemporaryDir dir;
    const QString path = buildTextCorpus(dir.path(), "love",
                                         {{"a.txt", "We love it and loved it, lovely as it was."}});
    struct Case
    {
        const char *query;
        QStringList hits;
        QString warning; // the one warning, or empty
    };
    const Case cases[] = {
        {"^lov(e\\|ed)$", {"love", "loved"}, {}},
        {"lov(e\\|ed)", {"love", "loved", "lovely"}, {}},
        {"lov(e|ed)",
         {},
         QString::fromLatin1(kInvalidRegexWarning) +
             "\n\nAn unclosed parenthesis \"(\" at position 3 of the pattern \"lov(e\"."},
    };
    for (const bool words : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, Words %2").arg(c.query).arg(words).toStdString());
            Recorder rec;
            KwicParams p = paramsFor(path, c.query);
            p.search_with_regex = true;
            p.search_with_words = words;
            const auto result = runKwicSearch(p, {}, {}, rec.sinks());
            QStringList hits;
            if (result) {
                for (int i = 0; i < result->rows.size(); ++i)
                    hits << result->rows.value(i, "R0").toString().trimmed();
            }
            EXPECT_EQ(hits.join(',').toStdString(), c.hits.join(',').toStdString());
            EXPECT_EQ(rec.warnings.join('|').toStdString(), c.warning.toStdString());
        }
    }
}

} // namespace
