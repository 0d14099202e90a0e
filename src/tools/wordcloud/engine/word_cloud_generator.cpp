// The word-cloud generator: word lists, filters, cut, scaling, colours, font,
// mask and the engine, prepared on the interface thread; the layout and the
// drawing on the worker thread (start).
#include "tools/wordcloud/engine/word_cloud_generator.h"

#include "base/global.h"
#include "corpus/tokens/icu_regex.h"
#include "corpus/tokens/tokens.h"
#include "tessivox/font_finder.h"
#include "tessivox/raster_ops.h"
#include "tools/wordcloud/engine/colormaps.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "tools/wordcloud/engine/wordcloud_text.h"

#include <QBitmap>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace lexmera {

using tessivox::Color;
using tessivox::WordValues;

QString wordcloudDataSettingsWarning()
{
    return QStringLiteral("The data settings could not be used to create a wordcloud.");
}

// The detail follows after a blank line; the warning for generation at 569 is built the same way.
QString wordcloudMaskWarning(const QString &detail)
{
    return QStringLiteral("The mask could not be loaded. See the error below.\n\n") + detail;
}

QString wordcloudGenerationWarning(const QString &detail)
{
    return QStringLiteral("The wordcloud could not be generated. See the error below.\n\n") +
           detail;
}

// Every leading "#" is removed. Six digits give an opaque colour and eight give one whose fourth
// pair is alpha. A pair that is not hex reads as 0, and any other length gives black. Example:
// "#ff8000" gives 255, 128, 0.
Color hex_to_rgb(const QString &text)
{
    QString hex = text;
    while (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    const auto pair = [&](int i) {
        bool ok = false;
        const int value = hex.mid(2 * i, 2).toInt(&ok, 16);
        return ok ? value : 0;
    };
    if (hex.size() == 6)
        return Color::rgb(pair(0), pair(1), pair(2));
    if (hex.size() == 8)
        return Color::rgba(pair(0), pair(1), pair(2), pair(3));
    return Color::rgb(0, 0, 0);
}

// Refuses absolute paths, a leading slash or backslash, and any ".." component split on either
// separator. Example: "shapes/../x.png" is refused and "shapes/heart.png" passes. An empty name
// passes, and prepare then uses the masks folder itself as the path.
bool isMaskNameInsideLibrary(const QString &name)
{
    return !QDir::isAbsolutePath(name) && !name.startsWith(QLatin1Char('/')) &&
           !name.startsWith(QLatin1Char('\\')) &&
           !name.split(QRegularExpression(QStringLiteral("[/\\\\]")))
                .contains(QStringLiteral(".."));
}

QString get_font_path(const QString &family, QString *fallbackFamily)
{
    // The match is a case-sensitive substring of a known family name, and the requested family
    // (not the matched name) is then looked up.
    for (const QString &known : tessivox::fontFamilyNames())
        if (known.contains(family, Qt::CaseSensitive))
            return tessivox::bestFontFile(family);
    QString fixed = QStringLiteral("monospace");
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).defaultFamily();
    // fallbackFamily is written only on this fallback path, so prepare can tell a fallback
    // happened by finding it non-empty.
    if (fallbackFamily)
        *fallbackFamily = fixed;
    return tessivox::bestFontFile(fixed);
}

Status checkMaskSize(const QString &imagePath)
{
    const QSize size = QImageReader(imagePath).size();
    // An image whose size cannot be read passes here, and the later load reports it. The product
    // is formed in qint64 so that large sides such as 50000 x 50000 do not overflow int.
    if (!size.isValid() || qint64(size.width()) * size.height() <= kMaxMaskPixels)
        return Status::success();
    // An English locale gives the same digit grouping whatever the system locale is.
    const QLocale english(QLocale::English, QLocale::UnitedStates); // "67,108,864"
    return makeError(QStringLiteral("The mask image is %1 x %2 pixels; a mask may have at most "
                                    "%3 pixels (8192 x 8192).")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(english.toString(kMaxMaskPixels)),
                     imagePath);
}

// An oversized image yields an empty icon instead of being loaded.
QIcon maskIcon(const QString &path)
{
    if (!checkMaskSize(path))
        return QIcon();
    return QIcon(path);
}

Result<QImage> renderSvgMask(const QString &svgPath)
{
    // Pixmaps need a GUI application, so the check comes before any drawing is attempted.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return makeError(QStringLiteral("SVG masks can only be drawn by the program's interface."),
                         svgPath);
    if (!QFileInfo(svgPath).isFile())
        return makeError(QStringLiteral("The mask file does not exist."), svgPath);
    // The drawing is rasterised through QIcon at 1000 x 1000.
    QPixmap pixmap = QIcon(svgPath).pixmap(QSize(1000, 1000));
    if (pixmap.isNull())
        return makeError(QStringLiteral("The SVG drawing could not be rendered."), svgPath);
    // The bitmap marks only pixels that are exactly 0, 0, 0, so anti-aliased grey edges do not
    // match. It becomes the mask of the pixmap once the pixmap is filled white.
    const QBitmap black = pixmap.createMaskFromColor(QColor(0, 0, 0), Qt::MaskInColor);
    pixmap.fill(Qt::white);
    pixmap.setMask(black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The pixmap is encoded to PNG bytes in memory and decoded back into a QImage, and each step
    // can fail with its own message.
    if (!pixmap.save(&buffer, "PNG"))
        return makeError(QStringLiteral("The rendered mask could not be encoded."), svgPath);
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        return makeError(QStringLiteral("The rendered mask could not be decoded."), svgPath);
    return image;
}

// Filled once in the constructor. prepare reads these values rather than the live settings.
struct WordCloudGenerator::Snapshot
{
    SettingsClass controllers;
    SettingsClass preferences;
    SettingsClass filters;
    SettingsClass direction;
    QString tokenDefinition;
};

namespace {

// The first decimal number of a scaling text ("Power transform (0.7)": 0.7);
// 1.0 when there is none.
double scalingExponent(const QString &text)
{
    // The regular expression is compiled once per process. An integer also matches, so "(2)" gives
    // 2.
    static const QRegularExpression number(QStringLiteral("\\d+(?:\\.\\d+)?"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).toDouble() : 1.0;
}

// Adds AMOUNT to WORD's entry, keeping the order of first appearance.
void addTo(WordValues &list, QHash<QString, int> &index, const QString &word, double amount)
{
    // index maps each word to its position in list, so repeated words add up in place. Example: "a
    // b a" gives (a, 2), (b, 1).
    auto found = index.find(word);
    if (found == index.end()) {
        index.insert(word, list.size());
        list.emplace_back(word, amount);
    } else {
        list[size_t(*found)].second += amount;
    }
}

} // namespace

// The whole preparation, from word list to engine, happens in the constructor on the constructing
// thread; start only reports and generates.
WordCloudGenerator::WordCloudGenerator(const QString &data, QObject *parent,
                                       const GetBaseNames &paths)
    : QObject(parent), m_data(data), m_settings(std::make_unique<Snapshot>())
{
    SettingsModule &module = wordcloud_settings::module();
    m_settings->controllers = *module.find(QStringLiteral("Controllers"));
    m_settings->preferences = *module.find(QStringLiteral("Preferences"));
    m_settings->filters = Global::Filters();
    m_settings->direction = Global::Direction();
    m_settings->tokenDefinition = Tokens::global().tokenDefinition;
    prepare(paths);
}

WordCloudGenerator::~WordCloudGenerator() = default;

// Tests run in order: punctuation, then the allow list (the word must be in it), then the stop
// list (the word must not be). Membership is exact.
bool WordCloudGenerator::keep(const QString &word) const
{
    const SettingsClass &f = m_settings->filters;
    if (f.toBool(QStringLiteral("checkBoxHidePunctuation")) && wordcloud::isPunctuationEntry(word))
        return false;
    if (f.toBool(QStringLiteral("groupBoxApplyAllowListWords")) &&
        !f.toStringSet(QStringLiteral("allowListWords")).contains(word))
        return false;
    if (f.toBool(QStringLiteral("groupBoxApplyStopListWords")) &&
        f.toStringSet(QStringLiteral("stopListWords")).contains(word))
        return false;
    return true;
}

bool WordCloudGenerator::countWords(const QString &text, WordValues &list,
                                    QHash<QString, int> &index)
{
    // The token pattern is compiled on first use and reused for every later text. A failure
    // records m_prepareError and counts nothing.
    if (!m_tokenPattern) {
        Result<IcuRegex> pattern = IcuRegex::compile(m_settings->tokenDefinition);
        if (!pattern) {
            m_prepareError = makeError(QStringLiteral("The token pattern could not be used."),
                                       pattern.error().text());
            return false;
        }
        m_tokenPattern = std::make_shared<IcuRegex>(std::move(pattern.value()));
    }
    // Each match range [start, end) gives one word, and the callback returns true for every match.
    const Status matched = m_tokenPattern->forEachMatch(text, [&](int start, int end) {
        const QString word = text.mid(start, end - start);
        if (keep(word))
            addTo(list, index, word, 1.0);
        return true;
    });
    // Words counted before a failure stay in the list, but each caller returns an empty list once
    // this returns false.
    if (!matched)
        m_prepareError = makeError(QStringLiteral("The text could not be split into words."),
                                   matched.error().text());
    return matched.ok();
}

WordValues WordCloudGenerator::get_file_wordlist()
{
    WordValues list;
    QHash<QString, int> index;
    if (!countWords(m_data, list, index))
        return {};
    return list;
}

WordValues WordCloudGenerator::get_kwic_wordlist()
{
    WordValues list;
    QHash<QString, int> index;
    const wordcloud::TableText table = wordcloud::readTableText(m_data);
    // A header missing one of the three columns gives -1, and that column is skipped in every row,
    // as is any column past a short row.
    const int columns[] = {table.column(QStringLiteral("Left Context")),
                           table.column(QStringLiteral("Hit")),
                           table.column(QStringLiteral("Right Context"))};
    for (const QStringList &row : table.rows)
        for (int column : columns)
            if (column >= 0 && column < row.size() && !countWords(row[column], list, index))
                return {};
    return list;
}

WordValues WordCloudGenerator::get_table_wordlist()
{
    WordValues list;
    QHash<QString, int> index;
    const wordcloud::TableText table = wordcloud::readTableText(m_data);
    const int labelColumn =
        table.column(m_settings->controllers.toString(QStringLiteral("comboBoxLabel")));
    const int valueColumn =
        table.column(m_settings->controllers.toString(QStringLiteral("comboBoxValue")));
    // Every row must give a finite number in the value column. The first row that does not empties
    // the whole list and adds one data-settings warning. A missing label or value column fails at
    // the first row, and a table with no rows gives an empty list without a warning.
    for (const QStringList &row : table.rows) {
        bool ok = false;
        double value = 0.0;
        if (labelColumn >= 0 && valueColumn >= 0 && labelColumn < row.size() &&
            valueColumn < row.size())
            value = row[valueColumn].trimmed().toDouble(&ok);
        // "nan" and "inf" read as numbers but size nothing: refused like text.
        if (!ok || !std::isfinite(value)) {
            m_pendingWarnings.append(wordcloudDataSettingsWarning());
            return {};
        }
        // Reached only when both columns exist in this row, since ok stays false otherwise.
        const QString &label = row[labelColumn];
        if (keep(label))
            addTo(list, index, label, value);
    }
    return list;
}

WordValues WordCloudGenerator::get_wordlist()
{
    const QString source = m_settings->controllers.toString(QStringLiteral("comboBoxSource"));
    WordValues list;
    // Any source other than KWIC, File View or Scratchpad is read as a table with label and value
    // columns.
    if (source == QLatin1String("KWIC"))
        list = get_kwic_wordlist();
    else if (source == QLatin1String("File View") || source == QLatin1String("Scratchpad"))
        list = get_file_wordlist();
    else
        list = get_table_wordlist();
    // Left-to-right lists are returned as counted.
    if (!m_settings->direction.toBool(QStringLiteral("radioButtonRTL")))
        return list;
    const bool arabic = m_settings->direction.toBool(QStringLiteral("checkBoxArabic"));
    WordValues display;
    QHash<QString, int> index;
    // Each word becomes its display form. Words that share a form merge at the first one's
    // position, and the last one's value replaces the earlier value.
    for (const auto &entry : list) {
        const QString form = wordcloud::displayForm(entry.first, arabic);
        auto found = index.find(form);
        if (found == index.end()) {
            index.insert(form, display.size());
            display.emplace_back(form, entry.second);
        } else {
            display[size_t(*found)].second = entry.second;
        }
    }
    return display;
}

Result<std::optional<QImage>> WordCloudGenerator::get_mask_png(const QString &filePath)
{
    // The suffix is lower-cased, so "heart.PNG" counts as PNG.
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    const bool maskColors =
        m_settings->controllers.toBool(QStringLiteral("radioButtonUseMaskColors"));
    if (suffix == QLatin1String("png")) {
        if (Status size = checkMaskSize(filePath); !size)
            return size.error();
        QImage image(filePath);
        if (image.isNull())
            return makeError(QStringLiteral("The mask file could not be read."), filePath);
        if (!maskColors)
            image = tessivox::toGreyBt601(image);
        // A conversion that finds no memory gives a null image: said, never
        // a cloud that silently lacks its mask.
        if (image.isNull())
            return makeError(QStringLiteral("There is not enough memory to use the mask."),
                             filePath);
        return std::optional<QImage>(image);
    }
    // A suffix other than png or svg gives no mask and no error.
    if (suffix != QLatin1String("svg"))
        return std::optional<QImage>();
    Result<QImage> rendered = renderSvgMask(filePath);
    if (!rendered)
        return rendered.error();
    // The PNG copy sits in the top of the masks folder, named after the
    // drawing. A copy that cannot be written is reported, but the cloud
    // still uses the rendered mask.
    const QString target = m_masksFolder + QLatin1Char('/') +
                           QFileInfo(filePath).completeBaseName() + QStringLiteral(".png");
    if (!rendered->save(target, "PNG"))
        m_pendingWarnings.append(wordcloudMaskWarning(
            QStringLiteral("The PNG copy of the mask could not be written: %1").arg(target)));
    return std::optional<QImage>(maskColors ? *rendered : tessivox::toGreyBt601(*rendered));
}

// Each error returns early and leaves m_engine empty, and start reports it. Warnings gathered here
// are emitted only when start runs.
void WordCloudGenerator::prepare(const GetBaseNames &paths)
{
    SettingsClass &c = m_settings->controllers;
    const SettingsClass &p = m_settings->preferences;

    // Word list, cut and scaling.
    WordValues list = get_wordlist();
    // A failed word list stops preparation before the font, colours, mask or engine are looked at.
    if (m_prepareError)
        return;
    // Sorted by value, highest first; the stable sort keeps first-appearance order among ties.
    // Example: (b, 3), (a, 3), (c, 5) becomes c, b, a.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    // A negative setting cuts the list to nothing; 200 is the fallback.
    const int maxWords = std::max(0, c.toInt(QStringLiteral("spinBoxMaxWords"), 200));
    if (int(list.size()) > maxWords)
        list.resize(size_t(maxWords));
    const double exponent = scalingExponent(c.toString(QStringLiteral("comboBoxScalingFactor")));
    const bool logScaling = c.toBool(QStringLiteral("checkBoxUseLogScaling"));
    for (auto &entry : list) {
        const double v = entry.second;
        // Example: v = 100 with exponent 0.7 gives pow 25.1, while log scaling gives ln(101) x 0.7
        // = 3.23. Under log scaling a value of 0 or less becomes 0.
        const double scaled =
            logScaling ? (v > 0 ? std::log(v + 1.0) * exponent : 0.0) : std::pow(v, exponent);
        // A negative value under a fractional exponent gives NaN, for example -4 to the power 0.5,
        // and stops preparation with this message.
        if (!std::isfinite(scaled)) {
            m_prepareError =
                makeError(QStringLiteral("The value %1 of \"%2\" cannot be raised to the power %3.")
                              .arg(v)
                              .arg(entry.first)
                              .arg(exponent));
            return;
        }
        entry.second = scaled;
    }
    m_wordlist = list;

    tessivox::TessivoxParams params;
    // Layout name: blanks to "_", lower case; "spiral" is the greedy layout.
    QString layout = p.toString(QStringLiteral("comboBoxLayout"))
                         .replace(QLatin1Char(' '), QLatin1Char('_'))
                         .toLower();
    // Example: "Spiral" becomes "spiral" and then "greedy"; other names pass on as lower-case
    // words joined by "_".
    if (layout == QLatin1String("spiral"))
        layout = QStringLiteral("greedy");
    params.method = layout;
    params.scale_factor = p.toDouble(QStringLiteral("doubleSpinBoxCanvasScaler"), 1.2);
    params.max_attempts = 20;
    params.margin = p.toInt(QStringLiteral("spinBoxMargin"), 5);
    params.base_font_size = c.toInt(QStringLiteral("spinBoxFontMaxSize"), 100);
    params.min_font_size = c.toInt(QStringLiteral("spinBoxFontMinSize"), 1);
    // The engine gets a pointer to the generator's own m_stop flag.
    params.stop = &m_stop;

    // Font: a family no font name contains falls back to the system's
    // fixed-pitch family, which the setting then shows.
    QString fallback;
    params.font_path = get_font_path(c.toString(QStringLiteral("fontComboBox")), &fallback);
    // The fallback family goes both into the live module, so the setting shows it, and into the
    // snapshot used for this run.
    if (!fallback.isEmpty()) {
        wordcloud_settings::module().set(QStringLiteral("Controllers"),
                                         QStringLiteral("fontComboBox"), fallback);
        c.set(QStringLiteral("fontComboBox"), fallback);
    }

    // Colours.
    const bool maskColors = c.toBool(QStringLiteral("radioButtonUseMaskColors"));
    // With neither theme nor text colours chosen, color_func is left as the params default.
    if (c.toBool(QStringLiteral("radioButtonUseThemeColors"))) {
        const QString theme = c.toString(QStringLiteral("comboBoxColorTheme"));
        const colormaps::ColorMapTable *map = colormaps::find(theme);
        if (!map) {
            m_prepareError =
                makeError(QStringLiteral("There is no colour map named \"%1\".").arg(theme));
            return;
        }
        const QString range = c.toString(QStringLiteral("comboBoxColorRange"));
        // Max-0 and Max-Min sample the map reversed. Example: a norm of 0.2 samples at 0.8.
        const bool reversed = range == QLatin1String("Max-0") || range == QLatin1String("Max-Min");
        params.color_func = [map, reversed](const QString &, double, double norm) {
            const colormaps::Rgb8 e = colormaps::sample(*map, reversed ? 1.0 - norm : norm);
            return Color::rgb(e.r, e.g, e.b);
        };
    } else if (c.toBool(QStringLiteral("radioButtonUseTextColors"))) {
        const Color text = hex_to_rgb(c.toString(QStringLiteral("labelTextColorSetting")));
        params.color_func = [text](const QString &, double, double) { return text; };
    }
    const QString background = c.toString(QStringLiteral("labelBackgroundColorSetting"));
    // An empty setting gives white.
    params.background_color =
        background.isEmpty() ? Color::rgb(255, 255, 255) : hex_to_rgb(background);
    params.use_transparent_background =
        c.toBool(QStringLiteral("checkBoxUseTransparentBackground"));

    // Mask: a relative path inside the masks folder; anything that leads
    // outside it is refused like a file that cannot be read.
    if (c.toBool(QStringLiteral("checkBoxUseMask"))) {
        const QString name = c.toString(QStringLiteral("comboBoxMaskName"));
        const QString masks = paths.get_resource_path(QStringLiteral("masks"));
        // Stored before the mask is read, because get_mask_png writes the SVG's PNG copy into this
        // folder.
        m_masksFolder = masks;
        // A refused name or a failed mask only adds a warning, and the cloud is still made without
        // a mask.
        if (!isMaskNameInsideLibrary(name)) {
            m_pendingWarnings.append(wordcloudMaskWarning(
                QStringLiteral("The mask name must name a file inside the masks folder: %1")
                    .arg(name)));
        } else {
            Result<std::optional<QImage>> mask =
                get_mask_png(name.isEmpty() ? masks : masks + QLatin1Char('/') + name);
            if (!mask)
                m_pendingWarnings.append(wordcloudMaskWarning(mask.error().text()));
            else if (*mask)
                params.mask = **mask;
        }
    }
    params.mask_shape_transparency = c.toBool(QStringLiteral("checkBoxMaskIsTransparent"));
    params.use_mask_colors = maskColors;
    params.show_mask_outline = c.toBool(QStringLiteral("checkBoxShowOutline"));
    params.mask_outline_color = c.toString(QStringLiteral("labelMaskOutlineColorSetting"));
    params.mask_outline_width = c.toInt(QStringLiteral("spinBoxOutlineWidth"), 2);

    // The engine is built from the scaled, cut word list; params is moved in.
    Result<std::unique_ptr<tessivox::Tessivox>> engine =
        tessivox::Tessivox::create(m_wordlist, std::move(params));
    if (!engine) {
        m_prepareError = engine.error();
        return;
    }
    m_engine = std::move(engine.value());
}

// Runs on the worker thread. Pending warnings go out first, then either one warning or the result
// and its time. Progress 100 and finished are emitted in every case.
void WordCloudGenerator::start()
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &warning : std::as_const(m_pendingWarnings))
        emit signalWarning(warning);
    emit signalStatus(QString());
    emit signalProgress(-1);
    if (m_prepareError || !m_engine) {
        emit signalWarning(wordcloudGenerationWarning(
            m_prepareError ? m_prepareError->text() : QStringLiteral("No engine was made.")));
    } else {
        auto result = m_engine->generate_with_stats();
        if (!result) {
            emit signalWarning(wordcloudGenerationWarning(result.error().text()));
        } else {
            emit signalResult(result->first);
            // Nanoseconds become seconds. The time covers start only, not the preparation done in
            // the constructor.
            emit signalTime(QStringLiteral("Time taken (creating wordcloud)"),
                            double(timer.nsecsElapsed()) / 1e9);
        }
    }
    emit signalProgress(100);
    emit signalFinished();
}

} // namespace lexmera
