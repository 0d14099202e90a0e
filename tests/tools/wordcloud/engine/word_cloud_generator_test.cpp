// The word-cloud generator: word lists per source, filters, cut, scaling,
// colours, fonts, masks, right-to-left forms and the warnings of start. SVG
// masks and the fixed-pitch font fallback need a QGuiApplication, so this
// program has its own entry.
#include "base/global.h"
#include "corpus/tokens/tokens.h"
#include "tessivox/font_finder.h"
#include "tools/wordcloud/engine/colormaps.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"

#include "../../../test_environment.h"
#include "png_header.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lexmera {
namespace {

using tessivox::Color;

// Each test gets default cloud and global settings, an empty token set, and a temporary resource
// root holding masks/default, under which mask names are resolved.
class WordCloudGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wordcloud_settings::module().resetToDefaults();
        Global::resetToDefaults();
        Tokens::setGlobal(Tokens());
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("masks/default"));
    }

    // Writes one field of a settings class, "Controllers" unless CLS says otherwise; an unknown
    // field fails the test and names it.
    void set(const char *field, const QVariant &value, const char *cls = "Controllers")
    {
        ASSERT_TRUE(wordcloud_settings::module().set(QString::fromLatin1(cls),
                                                     QString::fromLatin1(field), value))
            << field;
    }

    std::unique_ptr<WordCloudGenerator> make(const QString &data)
    {
        // Only the resource root is set, so mask lookups stay inside the temporary folder.
        GetBaseNames::Setup setup;
        setup.resourceRoot = m_root.path();
        return std::make_unique<WordCloudGenerator>(data, nullptr, GetBaseNames(setup));
    }

    // Runs start (signals delivered directly) and returns the warnings it
    // sent, in order.
    static QStringList run(WordCloudGenerator &generator, bool *gotImage = nullptr,
                           QStringList *timeLabels = nullptr)
    {
        QStringList warnings, labels;
        int results = 0, finished = 0, lastProgress = 0;
        // The lambdas capture locals by reference; tying them to this context object disconnects
        // them when run returns, before the locals go away.
        QObject context;
        QObject::connect(&generator, &WordCloudGenerator::signalWarning, &context,
                         [&](const QString &text) { warnings << text; });
        QObject::connect(&generator, &WordCloudGenerator::signalResult, &context,
                         [&](const QImage &) { ++results; });
        QObject::connect(&generator, &WordCloudGenerator::signalFinished, &context,
                         [&] { ++finished; });
        QObject::connect(&generator, &WordCloudGenerator::signalProgress, &context,
                         [&](int value) { lastProgress = value; });
        QObject::connect(&generator, &WordCloudGenerator::signalTime, &context,
                         [&](const QString &label, double) { labels << label; });
        // start runs to the end before returning, so the counts are final here; even a failed run
        // must finish once and reach progress 100.
        generator.start();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(lastProgress, 100);
        if (gotImage)
            *gotImage = results == 1;
        if (timeLabels)
            *timeLabels = labels;
        return warnings;
    }

    QTemporaryDir m_root;
};

TEST_F(WordCloudGeneratorTest, ScratchPadCountsAndScales)
{
    struct Case
    {
        const char *scaling;
        bool log;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"Power transform (1.0)", false, {100, 50, 50, 50}},
        {"Power transform (0.5)", false, {100, 70, 70, 70}},
        // Log: ln(v + 1) times the exponent, so 2.0 sizes like 1.0.
        {"Power transform (1.0)", true, {100, 63, 63, 63}},
        {"Power transform (2.0)", true, {100, 63, 63, 63}},
    };
    for (const Case &c : cases) {
        set("comboBoxScalingFactor", c.scaling);
        set("checkBoxUseLogScaling", c.log);
        auto generator = make(QStringLiteral("the cat and the hat"));
        ASSERT_NE(generator->wordcloud(), nullptr) << c.scaling;
        const tessivox::WordValues &list = generator->wordlist();
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0].first, QStringLiteral("the"));
        EXPECT_EQ(list[1].first, QStringLiteral("cat"));
        EXPECT_EQ(generator->wordcloud()->_calculate_font_sizes(), c.sizes) << c.scaling << c.log;
    }
}

TEST_F(WordCloudGeneratorTest, TableSourcesSumLabelsAndCutTies)
{
    set("comboBoxSource", "Word");
    // The Word and Freq columns are read and the Rank column is ignored: 80 / 120 = 0.667 gives
    // 66.
    auto two = make(QStringLiteral("Rank\tWord\tFreq\n1\tthe\t120\n2\tof\t80\n"));
    ASSERT_NE(two->wordcloud(), nullptr);
    EXPECT_EQ(two->wordcloud()->_calculate_font_sizes(), (std::vector<int>{100, 66}));

    // Rows for the same word are summed (3 + 4 = 7), and a value with surrounding spaces still
    // parses.
    auto summed = make(QStringLiteral("Word\tFreq\na\t3\nb\t1\na\t 4 \n"));
    EXPECT_EQ(summed->wordlist(), (tessivox::WordValues{{"a", 7.0}, {"b", 1.0}}));

    set("spinBoxMaxWords", 2);
    // With at most 2 words, the top values are kept: b and c tie at 9 and a is dropped, rather
    // than one of the tied words being cut.
    auto cut = make(QStringLiteral("Word\tFreq\na\t5\nb\t9\nc\t9\n"));
    EXPECT_EQ(cut->wordlist(), (tessivox::WordValues{{"b", 9.0}, {"c", 9.0}}));

    set("spinBoxMaxWords", 0);
    bool image = true;
    QStringList warnings = run(*make(QStringLiteral("Word\tFreq\na\t5\n")), &image);
    EXPECT_FALSE(image);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(
        warnings[0].startsWith("The wordcloud could not be generated. See the error below.\n\n"));
}

TEST_F(WordCloudGeneratorTest, UnusableColumnsWarnAndDrawNothing)
{
    set("comboBoxSource", "Collocate");
    const QString tables[] = {
        QStringLiteral("Collocate\tScore\nred\t1\n"),       // no "Word" column
        QStringLiteral("Word\tFreq\nred\t1\nblue\tmany\n"), // a value that is no number
        QStringLiteral("Word\tFreq\nred\t1\nblue\n"),       // a row without the value cell
        QStringLiteral("Word\tFreq\nred\tnan\n"),           // reads as a number, sizes nothing
    };
    for (const QString &table : tables) {
        auto generator = make(table);
        // Each table yields an empty list, then start sends the data-settings warning followed by
        // the failure warning, and draws nothing.
        EXPECT_TRUE(generator->wordlist().empty());
        bool image = true;
        const QStringList warnings = run(*generator, &image);
        EXPECT_FALSE(image);
        ASSERT_EQ(warnings.size(), 2) << table.toStdString();
        EXPECT_EQ(warnings[0], wordcloudDataSettingsWarning());
        EXPECT_TRUE(warnings[1].startsWith("The wordcloud could not be generated."));
    }
}

TEST_F(WordCloudGeneratorTest, KwicContextsAndFilters)
{
    set("comboBoxSource", "KWIC");
    Global::Filters().set("groupBoxApplyStopListWords", true);
    Global::Filters().set("stopListWords", QStringList{"sat"});
    // Left, hit and right contexts are split into words; the leading quote is dropped, "!" gives
    // no word, "sat" is stop-listed and the File column is not counted. "cat" counts once per row,
    // and the tied words keep the order in which they were first met.
    auto generator = make(QStringLiteral("No.\tLeft Context\tHit\tRight Context\tFile\n"
                                         "1\t\"hello there\tcat\tsat down\tdoc.txt\n"
                                         "2\tthe\tcat\t!\tdoc.txt\n"));
    EXPECT_EQ(generator->wordlist(),
              (tessivox::WordValues{
                  {"cat", 2.0}, {"hello", 1.0}, {"there", 1.0}, {"down", 1.0}, {"the", 1.0}}));
    EXPECT_TRUE(generator->pendingWarnings().isEmpty());
}

TEST_F(WordCloudGeneratorTest, ThemeColoursRunFromTheMapsEnds)
{
    // "a" has value 2 and "b" value 1, so "a" is the largest word.
    auto generator = make(QStringLiteral("a a b"));
    ASSERT_NE(generator->wordcloud(), nullptr);
    const tessivox::ColorFunc &colour = generator->wordcloud()->params().color_func;
    ASSERT_TRUE(colour);
    // "Max-0" with cividis: the largest word dark blue, words near 0 yellow.
    EXPECT_EQ(colour("a", 2, 1.0), Color::rgb(0, 34, 77));
    EXPECT_EQ(colour("b", 0, 0.0), Color::rgb(253, 231, 55));

    set("radioButtonUseTextColors", true);
    set("radioButtonUseThemeColors", false);
    set("labelTextColorSetting", "#ff000080");
    // An eight-digit text colour carries alpha: "#ff000080" gives red at alpha 128, for every
    // word.
    EXPECT_EQ(make("a")->wordcloud()->params().color_func("a", 1, 1), Color::rgba(255, 0, 0, 128));

    set("radioButtonUseTextColors", false);
    set("radioButtonUseThemeColors", true);
    set("comboBoxColorTheme", "");
    bool image = true;
    EXPECT_EQ(run(*make("a"), &image).size(), 1);
    EXPECT_FALSE(image);
}

TEST_F(WordCloudGeneratorTest, HexColoursAndColourMapEntries)
{
    EXPECT_EQ(hex_to_rgb("#102030"), Color::rgb(16, 32, 48));
    // A doubled "#" is accepted, and eight digits add alpha.
    EXPECT_EQ(hex_to_rgb("##102030ff"), Color::rgba(16, 32, 48, 255));
    // A three-digit short form is not expanded and gives black.
    EXPECT_EQ(hex_to_rgb("#fff"), Color::rgb(0, 0, 0));

    struct Entry
    {
        const char *map;
        int count, index, r, g, b;
    };
    // Each entry is map name, entry count, index and the expected red, green and blue at that
    // index.
    const Entry entries[] = {
        {"viridis", 256, 0, 68, 1, 84},    {"cividis", 256, 255, 253, 231, 55},
        {"magma", 256, 128, 182, 54, 121}, {"Greys", 256, 0, 255, 255, 255},
        {"tab10", 10, 0, 31, 119, 180},    {"tab10", 10, 9, 23, 190, 207},
        {"Set3", 12, 11, 255, 237, 111},   {"tab20c", 20, 0, 49, 130, 189},
    };
    for (const Entry &e : entries) {
        const colormaps::ColorMapTable *map = colormaps::find(e.map);
        ASSERT_NE(map, nullptr) << e.map;
        EXPECT_EQ(map->count, e.count) << e.map;
        const colormaps::Rgb8 c = map->entries[e.index];
        EXPECT_EQ(std::make_tuple(c.r, c.g, c.b), std::make_tuple(e.r, e.g, e.b)) << e.map;
    }
    const colormaps::ColorMapTable &tab10 = *colormaps::find("tab10");
    // Positions are clamped: 1.0 gives the last of 10 entries, -0.5 the first, and 0.35 lands on
    // entry 3.
    EXPECT_EQ(colormaps::sample(tab10, 1.0).r, tab10.entries[9].r);
    EXPECT_EQ(colormaps::sample(tab10, -0.5).r, tab10.entries[0].r);
    EXPECT_EQ(colormaps::sample(tab10, 0.35).g, tab10.entries[3].g);
    EXPECT_EQ(colormaps::mapNames("Qualitative").size(), 12);
}

TEST_F(WordCloudGeneratorTest, NegativeValuesWithFractionalExponentsFail)
{
    set("comboBoxSource", "Keyword");
    // Under the Keyword source, negative values are allowed in the table.
    const QString table = QStringLiteral("Word\tFreq\nup\t4\ndown\t-2\n");
    set("comboBoxScalingFactor", "Power transform (0.5)");
    bool image = true;
    // The square root of -2 has no real value, so the exponent 0.5 fails the whole cloud with one
    // warning.
    QStringList warnings = run(*make(table), &image);
    EXPECT_FALSE(image);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("The wordcloud could not be generated."));

    set("comboBoxScalingFactor", "Power transform (2.0)");
    auto squared = make(table);
    // At exponent 2.0 the list holds the transformed values: 4² = 16 and (-2)² = 4.
    EXPECT_EQ(squared->wordlist(), (tessivox::WordValues{{"up", 16.0}, {"down", 4.0}}));
}

TEST_F(WordCloudGeneratorTest, AllNegativeValuesAreSizedByMagnitude)
{
    // Keyness and effect columns can be negative throughout: the word
    // farthest from zero gets the base size, the others shrink with it.
    set("comboBoxSource", "Keyword");
    auto generator = make(QStringLiteral("Word\tFreq\nnear\t-1\nmid\t-10\nfar\t-100\n"));
    ASSERT_NE(generator->wordcloud(), nullptr);
    EXPECT_EQ(generator->wordlist(),
              (tessivox::WordValues{{"near", -1.0}, {"mid", -10.0}, {"far", -100.0}}));
    // Sizes follow magnitude relative to the largest: |-100| gives 100, |-10| gives 10 and |-1|
    // gives 1, and the list keeps the table's order.
    EXPECT_EQ(generator->wordcloud()->_calculate_font_sizes(), (std::vector<int>{1, 10, 100}));
}

TEST_F(WordCloudGeneratorTest, APngMaskOfTooManyPixelsIsRefusedByItsHeader)
{
    set("checkBoxUseMask", true);
    set("comboBoxMaskName", "default/huge.png");
    const QString huge = m_root.path() + "/masks/default/huge.png";
    // 30000 × 30000 is 900,000,000 pixels, over the limit; the refusal comes from the header
    // alone, and the mask is left out while the cloud is still built.
    ASSERT_TRUE(testing::writePngHeaderOnly(huge, 30000, 30000));
    auto generator = make(QStringLiteral("word"));
    ASSERT_EQ(generator->pendingWarnings().size(), 1);
    EXPECT_EQ(generator->pendingWarnings()[0].toStdString(),
              wordcloudMaskWarning("The mask image is 30000 x 30000 pixels; a mask may have at "
                                   "most 67,108,864 pixels (8192 x 8192).\n\n" +
                                   huge)
                  .toStdString());
    EXPECT_TRUE(generator->wordcloud()->params().mask.isNull()) << "the cloud has no mask";
    EXPECT_TRUE(maskIcon(huge).isNull()) << "the mask list never decodes it";

    // At the limit the size passes; this file has no pixels to read.
    ASSERT_TRUE(testing::writePngHeaderOnly(huge, 8192, 8192));
    EXPECT_TRUE(checkMaskSize(huge).ok());
    auto atLimit = make(QStringLiteral("word"));
    ASSERT_EQ(atLimit->pendingWarnings().size(), 1);
    EXPECT_TRUE(atLimit->pendingWarnings()[0].contains("The mask file could not be read."));
    EXPECT_TRUE(checkMaskSize(m_root.path() + "/masks/default/none.png").ok())
        << "a missing file is left to the read, which names it";
}

TEST_F(WordCloudGeneratorTest, RightToLeftDisplayForms)
{
    // Direction is kept in two separate settings, so both are set to avoid a conflicting pair.
    Global::Direction().set("radioButtonRTL", true);
    Global::Direction().set("radioButtonLTR", false);
    // Hebrew is only reordered; Arabic lam + alef becomes the ligature with
    // the Arabic option, and is only reordered without it.
    auto hebrew = make(QString::fromUtf8("שלום"));
    ASSERT_EQ(hebrew->wordlist().size(), 1u);
    EXPECT_EQ(hebrew->wordlist()[0].first, QString::fromUtf8("םולש"));

    auto plain = make(QString::fromUtf8("لا"));
    EXPECT_EQ(plain->wordlist()[0].first, QString::fromUtf8("ال"));

    Global::Direction().set("checkBoxArabic", true);
    auto joined = make(QString::fromUtf8("لا سلام"));
    ASSERT_EQ(joined->wordlist().size(), 2u);
    EXPECT_EQ(joined->wordlist()[0].first, QString(QChar(0xFEFB)));
    // Seen, lam, alef, meem: initial seen, lam-alef final ligature, isolated
    // meem, written right to left.
    EXPECT_EQ(joined->wordlist()[1].first, QString::fromUtf16(u"\uFEE1\uFEFC\uFEB3"));
}

TEST_F(WordCloudGeneratorTest, SvgMaskLeavesPngCopyAndAnUnwritableCopyKeepsMask)
{
    const QString svg = m_root.path() + "/masks/default/shape.svg";
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
               "<rect x='20' y='20' width='160' height='60' fill='#000000'/></svg>");
    file.close();
    set("checkBoxUseMask", true);
    set("comboBoxMaskName", "default/shape.svg");

    // The SVG is rendered and a PNG copy is written to the masks folder itself, one level above
    // default; no warning is expected.
    auto generator = make(QStringLiteral("alpha beta gamma"));
    ASSERT_NE(generator->wordcloud(), nullptr);
    EXPECT_TRUE(generator->pendingWarnings().isEmpty())
        << generator->pendingWarnings().join("|").toStdString();
    const QImage copy(m_root.path() + "/masks/shape.png");
    ASSERT_FALSE(copy.isNull());
    // The 200 × 100 drawing is rendered at five times its size, 1000 × 500.
    EXPECT_EQ(copy.size(), QSize(1000, 500));
    EXPECT_EQ(copy.pixelColor(500, 250), QColor(0, 0, 0, 0)); // the drawing's black
    EXPECT_EQ(copy.pixelColor(10, 10), QColor(255, 255, 255));
    const QImage &mask = generator->wordcloud()->params().mask;
    // The mask used by the cloud is 8-bit grey: the drawn rectangle reads 0 and the background
    // 255.
    ASSERT_EQ(mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(mask.pixel(500, 250)), 0);
    EXPECT_EQ(qGray(mask.pixel(10, 10)), 255);
    bool image = false;
    EXPECT_TRUE(run(*generator, &image).isEmpty());
    EXPECT_TRUE(image);

    // A copy that cannot be written (a folder stands where the file would go,
    // which stops root too): the mask warning, and the cloud still uses the
    // rendered drawing.
    QFile::remove(m_root.path() + "/masks/shape.png");
    // A folder with the copy's name stands where the file would go, so the write fails whatever
    // the user's rights.
    ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("masks/shape.png")));
    auto readOnly = make(QStringLiteral("alpha"));
    ASSERT_EQ(readOnly->pendingWarnings().size(), 1);
    EXPECT_TRUE(readOnly->pendingWarnings()[0].startsWith("The mask could not be loaded."));
    // The failed copy gives one warning, but the rendered drawing is still used as the mask.
    EXPECT_FALSE(readOnly->wordcloud()->params().mask.isNull());
}

TEST_F(WordCloudGeneratorTest, MaskNamesOutsideTheMasksFolderAreRefused)
{
    set("checkBoxUseMask", true);
    // Names that climb out of the masks folder, absolute paths and missing files each give exactly
    // one mask warning and no mask.
    for (const char *name :
         {"../secret.png", "/etc/passwd.png", "default/../../x.png", "default/missing.png"}) {
        set("comboBoxMaskName", name);
        auto generator = make(QStringLiteral("word"));
        ASSERT_EQ(generator->pendingWarnings().size(), 1) << name;
        EXPECT_TRUE(generator->pendingWarnings()[0].startsWith(
            "The mask could not be loaded. See the error below.\n\n"));
        EXPECT_TRUE(generator->wordcloud()->params().mask.isNull());
    }
    set("comboBoxMaskName", "default/notes.txt");
    // A name without an image extension in the masks folder gives no warning.
    EXPECT_TRUE(make(QStringLiteral("word"))->pendingWarnings().isEmpty());
}

TEST_F(WordCloudGeneratorTest, FontFallsBackToTheFixedPitchFamily)
{
    set("fontComboBox", "NoSuchFamilyAnywhere");
    // An unknown family is replaced in the settings by a non-empty fallback, and the font file is
    // looked up for that fallback.
    auto generator = make(QStringLiteral("word"));
    const QString family =
        wordcloud_settings::module().get("Controllers", "fontComboBox").toString();
    EXPECT_NE(family, QStringLiteral("NoSuchFamilyAnywhere"));
    EXPECT_FALSE(family.isEmpty());
    EXPECT_EQ(generator->wordcloud()->params().font_path, tessivox::bestFontFile(family));

    set("fontComboBox", "");
    // An empty family is stored as empty and the font file is looked up for an empty name.
    auto empty = make(QStringLiteral("word"));
    EXPECT_EQ(wordcloud_settings::module().get("Controllers", "fontComboBox").toString(),
              QString());
    EXPECT_EQ(empty->wordcloud()->params().font_path, tessivox::bestFontFile(QString()));

    set("fontComboBox", "DejaVu Sans");
    EXPECT_EQ(make("word")->wordcloud()->params().font_path, tessivox::bestFontFile("DejaVu Sans"));
}

TEST_F(WordCloudGeneratorTest, StartSendsImageAndTime)
{
    set("comboBoxLayout", "Square", "Preferences");
    auto generator = make(QStringLiteral("one two two three three three"));
    ASSERT_NE(generator->wordcloud(), nullptr);
    // The layout setting lives under Preferences; "Square" becomes the method "square" with a
    // margin of 5.
    EXPECT_EQ(generator->wordcloud()->params().method, QStringLiteral("square"));
    EXPECT_EQ(generator->wordcloud()->params().margin, 5);
    bool image = false;
    QStringList labels;
    EXPECT_TRUE(run(*generator, &image, &labels).isEmpty());
    EXPECT_TRUE(image);
    // A successful run reports exactly one timing label.
    EXPECT_EQ(labels, QStringList{QStringLiteral("Time taken (creating wordcloud)")});
}

} // namespace
} // namespace lexmera

// Its own entry: the layout measures text, which needs a QGuiApplication.
int main(int argc, char **argv)
{
    // The environment is created before the application, so the application is destroyed first
    // when main returns.
    const lexmera::testing::TestEnvironment environment;
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
