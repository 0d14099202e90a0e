// The N-Gram view's engine half: the display filter over column-wise rows
// (open slots take no part; punctuation is Unicode P and S) and the cells of
// a page (fixed-point normalised values, "+" for open slots, measure cells
// of the rows that carry them).
#include <gtest/gtest.h>

#include "tools/ngram/engine/ngram_view.h"

#include <cmath>

namespace lexmera {
namespace {

// Rows of size 3 with measures: each "a b c" text with its freq; "+" is an
// open slot, whose measure cells get ENTROPY and 0.5.
NgramResult result(const QVector<QPair<QString, int>> &rows, double entropy = 0.25)
{
    NgramResult r;
    r.ngram_size = 3;
    r.rows.reset(3, true);
    int rank = 1;
    for (const auto &[text, freq] : rows) {
        r.rows.beginRow(rank, rank, freq, 3);
        const QStringList words = text.split(' ');
        for (const QString &w : words) {
            const QByteArray utf8 = w.toUtf8();
            r.rows.setSlot(w == "+" ? nullptr : utf8.constData(), utf8.size(), w == "+" ? -1 : 1);
        }
        const bool open = words.at(1) == "+";
        r.rows.setMeasures(open ? "x(2)" : nullptr, 4, open ? entropy : std::nan(""),
                           open ? 0.5 : std::nan(""));
        ++rank;
    }
    r.rows.finish();
    r.corpus_token_count = 2000000;
    r.corpus_file_count = 12;
    return r;
}

QStringList keptTexts(const NgramResult &r, const DisplayFilters &filters)
{
    QStringList out;
    for (const ngram::PageRow &row :
         ngram::pageRows(r, ngram::filterRows(r.rows, filters).rows, 0, 100, 0, 3, 1000000))
        out << row.ngram;
    return out;
}

TEST(NgramView, DisplayFilterJudgesClosedSlotsOnly)
{
    const NgramResult r = result({{"the cat sat", 5},
                                  {"the , sat", 4},
                                  {"a $ b", 3},
                                  {"x + y", 2},
                                  {"in « it", 1},
                                  {"go \u2014 on", 1}});
    DisplayFilters none;
    none.hidePunctuation = false;
    DisplayFilters allow;
    allow.hidePunctuation = false;
    allow.applyAllowList = true;
    allow.allowList = {"cat", "x"};
    DisplayFilters stop;
    stop.applyStopList = true;
    stop.stopList = {"the"};
    struct Case
    {
        const char *name;
        DisplayFilters filters;
        QStringList kept;
    };
    const QVector<Case> cases = {
        {"punctuation and symbols", DisplayFilters(), {"the cat sat", "x + y"}},
        {"nothing on",
         none,
         {"the cat sat", "the , sat", "a $ b", "x + y", "in « it", "go \u2014 on"}},
        {"allow list", allow, {"the cat sat", "x + y"}},
        {"stop list after punctuation", stop, {"x + y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keptTexts(r, c.filters), c.kept);
    }
    const ngram::KeptRows kept = ngram::filterRows(r.rows, DisplayFilters());
    EXPECT_EQ(kept.rows, (std::vector<int>{0, 3}));
    EXPECT_EQ(kept.freq, 7);
}

TEST(NgramView, PageCells)
{
    const NgramResult r = result({{"the cat sat", 5}, {"x + y", 2}, {"p q r", 1}}, 1.0);
    const std::vector<int> kept = {0, 1, 2};
    const std::vector<ngram::PageRow> page = ngram::pageRows(r, kept, 0, 2, 1, 3, 1000000);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].ngram, "the cat sat");
    EXPECT_EQ(page[0].cells[0], "1");
    EXPECT_EQ(page[0].cells[1], "5");
    EXPECT_EQ(page[0].cells[3], "2.500"); // 5 x 1,000,000 / 2,000,000
    EXPECT_EQ(page[0].cells[4], "0.250"); // 3 of 12 documents
    EXPECT_EQ(page[0].measures, (QStringList{"", ""}));
    EXPECT_EQ(page[1].ngram, "x + y");
    EXPECT_EQ(page[1].measures, (QStringList{"0.5", "1.0"}));
    EXPECT_EQ(r.rows.slotTypes(1, 1).toString(), "x(2)");

    // A layout with more measure pairs than the rows carry leaves them empty;
    // a page past the end is empty.
    EXPECT_EQ(ngram::pageRows(r, kept, 1, 2, 2, 3, 1000000)[0].measures,
              (QStringList{"0.5", "1.0", "", ""}));
    EXPECT_TRUE(ngram::pageRows(r, kept, 3, 103, 1, 3, 1000000).empty());
    EXPECT_EQ(ngram::pageRows(r, kept, 2, 1000, 0, 3, 1000000).size(), 1u);
}

} // namespace
} // namespace lexmera
