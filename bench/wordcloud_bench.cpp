// The "wordcloud" subcommand: lays out N words (default 2,000) with Zipf
// values (1 / rank) at the generator's default sizes (1 to 100) with one of
// the three layouts, optionally inside a mask (PNG, or SVG rendered as the
// generator renders it), and prints seconds, placed words, attempts, canvas
// size and peak memory. The "colormap-strips" subcommand draws the preview
// strip of every named colour map (to_include/colormaps/<name>.png) from the
// colour-map tables.
#include "bench_figures.h"

#include "tessivox/raster_ops.h"
#include "tessivox/tessivox.h"
#include "tools/wordcloud/engine/colormaps.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace lexmera::bench {

namespace {

// The Nth distinct word: letters of N in base 26, at least three.
QString syntheticWord(int n)
{
    QString word;
    // Takes the base-26 digits lowest first and prepends each, so the word reads from the highest
    // digit. Once n is 0 the loop keeps prepending 'a' (digit zero) until there are three letters:
    // 1 gives "aab", 2 "aac", 27 "abb" and 676 "baa". The padding gives every word a fixed width,
    // so different n give different words.
    do {
        word.prepend(QChar('a' + n % 26));
        n /= 26;
    } while (n > 0 || word.size() < 3);
    return word;
}

// Prints the usage of both subcommands to standard error and returns 2, the exit code of every
// argument error in this file.
int wordcloudUsage()
{
    std::fprintf(stderr, "usage: lexmera-bench wordcloud [--words N] "
                         "[--layout greedy|square|distance_transform] [--mask FILE] [--seed S]\n"
                         "       lexmera-bench colormap-strips DIR\n");
    return 2;
}

// Creates FOLDER with any missing parents, then saves one strip per colour-map table under the
// map's name. The first folder or save failure returns 1 and leaves the earlier strips on disk;
// success prints the strip count and returns 0.
int writeStrips(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return 1;
    for (const colormaps::ColorMapTable &map : colormaps::tables()) {
        // 256 × 20: column x shows the entry at the column's middle position.
        QImage strip(256, 20, QImage::Format_RGB888);
        for (int x = 0; x < strip.width(); ++x) {
            // Each column samples at its centre, so positions run from 0.5/256 (about 0.002) to
            // 255.5/256 and never reach exactly 0 or 1.
            const colormaps::Rgb8 c = colormaps::sample(map, (x + 0.5) / strip.width());
            for (int y = 0; y < strip.height(); ++y)
                strip.setPixelColor(x, y, QColor(c.r, c.g, c.b));
        }
        const QString path = folder + QLatin1Char('/') + QLatin1String(map.name) + ".png";
        if (!strip.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    std::printf("strips: %d\n", int(colormaps::tables().size()));
    return 0;
}

} // namespace

int runWordcloud(int argc, char **argv)
{
    // A platform already set in the environment is kept; otherwise offscreen lets the
    // QGuiApplication below start without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The first argument is the program and the second the subcommand, so the options start at
    // index 2.
    QStringList args = app.arguments().mid(2);
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("colormap-strips"))
        return args.size() == 1 ? writeStrips(args[0]) : wordcloudUsage();

    int words = 2000;
    tessivox::TessivoxParams params;
    params.method = QStringLiteral("greedy");
    params.base_font_size = 100;
    params.min_font_size = 1;
    params.margin = 5;
    params.seed = 1;
    QString maskFile;
    // Options come as flag-value pairs, and the value is taken before the flag is matched. A
    // trailing flag with no value, or any unknown flag, ends with the usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (i + 1 >= args.size())
            return wordcloudUsage();
        const QString value = args[++i];
        if (arg == QLatin1String("--words"))
            words = value.toInt();
        else if (arg == QLatin1String("--layout"))
            params.method = value;
        else if (arg == QLatin1String("--mask"))
            maskFile = value;
        else if (arg == QLatin1String("--seed"))
            params.seed = value.toULongLong();
        else
            return wordcloudUsage();
    }
    // An .svg suffix in any case goes through renderSvgMask, and any other file is loaded by
    // QImage, which gives a null image on failure. Both routes are checked together below and end
    // with exit code 1.
    if (!maskFile.isEmpty()) {
        Result<QImage> mask = QFileInfo(maskFile).suffix().toLower() == QLatin1String("svg")
                                  ? renderSvgMask(maskFile)
                                  : Result<QImage>(QImage(maskFile));
        if (!mask || mask->isNull()) {
            std::fprintf(stderr, "cannot read the mask %s\n", maskFile.toLocal8Bit().constData());
            return 1;
        }
        params.mask = tessivox::toGreyBt601(*mask);
    }

    tessivox::WordValues values;
    // Word i gets 1/i: "aab" 1.0, "aac" 0.5, word 2,000 0.0005.
    for (int i = 1; i <= words; ++i)
        values.emplace_back(syntheticWord(i), 1.0 / i);
    Result<std::unique_ptr<tessivox::Tessivox>> engine =
        tessivox::Tessivox::create(std::move(values), params);
    if (!engine) {
        std::fprintf(stderr, "%s\n", engine.error().text().toLocal8Bit().constData());
        return 1;
    }
    // The clock covers only generate_with_stats; making the words, loading the mask and building
    // the engine stay outside it.
    Stopwatch watch;
    auto result = (*engine)->generate_with_stats();
    const double seconds = watch.seconds();
    if (!result) {
        std::fprintf(stderr, "%s\n", result.error().text().toLocal8Bit().constData());
        return 1;
    }
    const tessivox::TessivoxStats &stats = result->second;
    std::printf("layout: %s\n", stats.method.toLocal8Bit().constData());
    std::printf("words: %d\n", stats.num_words);
    std::printf("seconds: %.3f\n", seconds);
    std::printf("placed words: %d\n", stats.placed_words);
    std::printf("attempts: %d\n", stats.attempts);
    std::printf("canvas: %d x %d\n", stats.canvas_size.width(), stats.canvas_size.height());
    if (stats.mask_used_size)
        std::printf("working mask: %d x %d\n", stats.mask_used_size->width(),
                    stats.mask_used_size->height());
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    return 0;
}

} // namespace lexmera::bench
