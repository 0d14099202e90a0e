// WordCloudGenerator: the worker of the Wordcloud tab. Made on the interface
// thread with the text of the chosen source, it builds the word list (word
// counts of a text, KWIC contexts, or a label and a value column of another
// tool's exported table), filters, cuts and scales it, resolves the font,
// the colours and the mask from the Wordcloud settings, and makes the
// Tessivox engine. `start` then runs on a worker thread of its own and sends
// the image. Showing the image and the warnings is left to the tab.
//
// Threads: constructor on the interface thread (it reads live settings,
// may rewrite `fontComboBox`, and renders SVG masks through Qt pixmaps);
// after the move, only the worker thread uses the object. `requestStop` may
// be called from any thread.
#pragma once

#include "base/get_base_names.h"
#include "base/result.h"
#include "tessivox/tessivox.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace lexmera {

class IcuRegex;
class SettingsClass;

// The user-facing warnings of the generator.
QString
wordcloudDataSettingsWarning(); // "The data settings could not be used to create a wordcloud."
QString wordcloudMaskWarning(const QString &detail);
QString wordcloudGenerationWarning(const QString &detail);

// "#rrggbb" → (r, g, b); "#rrggbbaa" → (r, g, b, a); leading "#" characters
// removed; any other length → (0, 0, 0).
tessivox::Color hex_to_rgb(const QString &text);

// Whether a mask name ("category/file.svg") stays inside the masks folder:
// not absolute, no leading slash or backslash, no ".." component. The empty
// name counts as inside (the folder itself). Pure; any thread.
bool isMaskNameInsideLibrary(const QString &name);

// The font file for FAMILY: the finder's best file when FAMILY occurs
// (case-sensitively) in some known family name; otherwise that of the
// system's fixed-pitch family, whose name goes to *FALLBACKFAMILY.
QString get_font_path(const QString &family, QString *fallbackFamily = nullptr);

// The most pixels a mask image may have. A mask only shapes the cloud and is
// resized to the working canvas, while decoding it takes 4 bytes a pixel: a
// 30000 × 30000 PNG of under 1 MB would take gigabytes and minutes.
constexpr qint64 kMaxMaskPixels = qint64(8192) * 8192;

// Refuses an image file of more than kMaxMaskPixels pixels, with a message
// naming its size; reads the file's header only. A file whose size cannot be
// read passes (reading it reports the failure). Any thread.
Status checkMaskSize(const QString &imagePath);

// The mask list's icon of the mask file at PATH: the file's own picture, or
// no picture for an image over the limit, which is never decoded. Needs a
// QGuiApplication.
QIcon maskIcon(const QString &path);

// An SVG drawing rendered as a word-cloud mask: an icon pixmap for
// 1000 × 1000 (aspect kept), its exactly opaque black pixels transparent
// (0, 0, 0, 0) and every other pixel opaque white. Needs a QGuiApplication;
// interface thread.
Result<QImage> renderSvgMask(const QString &svgPath);

class WordCloudGenerator : public QObject
{
    Q_OBJECT
public:
    // Prepares everything from the live settings; PATHS gives the resource
    // tree (its "masks" folder).
    explicit WordCloudGenerator(const QString &data, QObject *parent = nullptr,
                                const GetBaseNames &paths = GetBaseNames());
    ~WordCloudGenerator() override;

    // The word list by source (text, KWIC or table), filtered, before the
    // right-to-left forms, the cut and the scaling.
    tessivox::WordValues get_wordlist();
    tessivox::WordValues get_file_wordlist();
    tessivox::WordValues get_kwic_wordlist();
    tessivox::WordValues get_table_wordlist();

    // The mask image of FILEPATH (PNG, or SVG through renderSvgMask, whose PNG
    // copy goes to the top of the masks folder); no value for another
    // extension; an error for a file that cannot be read, a PNG of more than
    // kMaxMaskPixels pixels, or a mask that does not fit in memory.
    Result<std::optional<QImage>> get_mask_png(const QString &filePath);

    const QString &data() const { return m_data; }
    // The scaled word list handed to the engine.
    const tessivox::WordValues &wordlist() const { return m_wordlist; }
    // The engine, or null when preparation failed (start then reports why).
    tessivox::Tessivox *wordcloud() const { return m_engine.get(); }
    // Warnings raised while the generator was made; start sends them first.
    const QStringList &pendingWarnings() const { return m_pendingWarnings; }

    // Asks a running layout to stop between words (program exit).
    void requestStop() { m_stop.store(true); }

public slots:
    void start();

signals:
    void signalFinished();
    void signalProgress(int value);
    void signalWarning(const QString &message);
    void signalTime(const QString &label, double seconds);
    void signalResult(const QImage &image);
    void signalStatus(const QString &text);

private:
    bool keep(const QString &word) const;
    // Adds 1 to LIST for every token of TEXT that passes the filters; false,
    // with the preparation error set, when the token pattern fails.
    bool countWords(const QString &text, tessivox::WordValues &list, QHash<QString, int> &index);
    void prepare(const GetBaseNames &paths);

    QString m_data;
    QString m_masksFolder; // the resource tree's "masks" folder
    tessivox::WordValues m_wordlist;
    std::unique_ptr<tessivox::Tessivox> m_engine;
    std::optional<Error> m_prepareError;
    QStringList m_pendingWarnings;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<IcuRegex> m_tokenPattern; // compiled on first use

    // Copies of the settings taken when the generator is made.
    struct Snapshot;
    std::unique_ptr<Snapshot> m_settings;
};

} // namespace lexmera
