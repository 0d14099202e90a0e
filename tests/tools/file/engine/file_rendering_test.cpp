// Rendering of a document's rows: escaping, the extent of a mark, the
// display forms, overlapping hits, the current-hit style and unknown list
// types.
#include "tools/file/engine/file_rendering.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

const QString kColor = "#3773ff";
const QString kCurrentStyle = "background-color:#3773ff";

FileRow row(qint64 id, const QString &type, const QString &ws, const QString &pos = "P",
            const QString &headword = "h")
{
    return {id, type, ws, pos, headword};
}

TEST(FileRendering, EscapesEveryStoredValue)
{
    const QVector<FileRow> rows = {row(0, "a&b", " <x> ", "\"q\"", "'s'")};
    EXPECT_EQ(renderFileRows(rows, {}, std::nullopt, kColor, "type"),
              QStringList{"a&amp;b &lt;x&gt; "});
    EXPECT_EQ(renderFileRows(rows, {}, std::nullopt, kColor, "pos+headword"),
              QStringList{"a&amp;b &lt;x&gt; "}); // unknown list type: the type
    EXPECT_EQ(renderFileRows(rows, {}, std::nullopt, kColor, "type+pos+headword"),
              QStringList{"a&amp;b_&quot;q&quot;_&#39;s&#39; &lt;x&gt; "});
    // A colour from the settings file cannot leave its attribute.
    const QStringList marked =
        renderFileRows(rows, {{0}}, std::nullopt, "red\" onclick=\"x", "type");
    EXPECT_TRUE(marked[0].contains("red&quot; onclick=&quot;x")) << marked[0].toStdString();
}

TEST(FileRendering, DisplayForms)
{
    const FileRow r = row(0, "ran", "\n", "VB", "run");
    const struct
    {
        QString listType, text;
    } cases[] = {
        {"type", "ran"},
        {"pos", "VB"},
        {"headword", "run"},
        {"type+pos", "ran_VB"},
        {"type+headword", "ran_run"},
        {"headword+pos", "run_VB"},
        {"type+pos+headword", "ran_VB_run"},
        {"", "ran"},
        {"TYPE", "ran"},
    };
    const FileRow blank = row(1, "", "  ", "", "");
    for (const auto &c : cases) {
        EXPECT_EQ(displayText(r, c.listType), c.text) << c.listType.toStdString();
        EXPECT_EQ(shownText(r, c.listType), c.text + "\n");
        EXPECT_EQ(isMarkableListType(c.listType), c.listType != "" && c.listType != "TYPE");
        // A blank row shows its following text alone in every form.
        EXPECT_EQ(shownText(blank, c.listType), "  ") << c.listType.toStdString();
    }
}

TEST(FileRendering, MarkCoversTheTextAfterTheTokenAndNamesTheHit)
{
    const QVector<FileRow> rows = {row(0, "The", " "), row(1, "cat", ", "), row(2, "sat", ".")};
    const QStringList out = renderFileRows(rows, {{2}, {1}}, std::nullopt, kColor, "pos");
    EXPECT_EQ(out[0], "P ");
    EXPECT_TRUE(out[1].startsWith("<a name=\"1\" href=\"1\"")) << out[1].toStdString();
    EXPECT_TRUE(out[1].endsWith(">P, </a>")) << out[1].toStdString();
    EXPECT_TRUE(out[2].startsWith("<a name=\"0\" href=\"0\""));
    EXPECT_TRUE(out[2].contains("color:#3773ff"));
    for (const QString &s : out)
        EXPECT_FALSE(s.contains(kCurrentStyle)) << "no current hit";
    EXPECT_EQ(renderedDocument(out).left(38), "<span style=\"white-space: pre-wrap\">P ");
}

TEST(FileRendering, OverlapsCarryTheLaterHitAndCurrentFollowsMembership)
{
    // A blank row (empty type) inside a hit is marked: only its text shows.
    const QVector<FileRow> rows = {row(0, "a", " "), row(1, "", "  "), row(2, "b", " "),
                                   row(3, "c", "")};
    const QVector<FileHit> hits = {{0, 1, 2}, {2, 3}};
    const QStringList current = renderFileRows(rows, hits, FileHit{0, 1, 2}, kColor, "type");
    EXPECT_TRUE(current[1].contains(">  </a>"));
    EXPECT_TRUE(current[2].startsWith("<a name=\"1\"")) << "shared row takes the later hit";
    EXPECT_TRUE(current[0].contains(kCurrentStyle));
    EXPECT_TRUE(current[2].contains(kCurrentStyle)) << "current by membership, not by number";
    EXPECT_FALSE(current[3].contains(kCurrentStyle));
    // Positions outside the rows change nothing.
    const QStringList plain = renderFileRows(rows, {{7, 9}}, FileHit{7, 9}, kColor, "type");
    EXPECT_EQ(plain, (QStringList{"a ", "  ", "b ", "c"}));
    // An unknown list type never marks.
    EXPECT_EQ(renderFileRows(rows, hits, hits[0], kColor, "lemma"), plain);
}

} // namespace
} // namespace lexmera
