// PDF input files through poppler-cpp, page by page. poppler reports damage
// (a broken content stream, say) only through its error callback and carries
// on, so the callback collects the messages of the page being read into a
// per-thread list, and a page that produced any is counted as failed: its
// text is left out and an entry explains why. The other pages are kept.
// poppler reads the file itself, through the checked descriptor's name
// (input_file.h), taking only the parts it needs.
#include "corpus/convert/converters.h"
#include "corpus/convert/input_file.h"
#include "corpus/convert/text_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lexmera {

namespace {

constexpr int kShownEntries = 10;

// The messages poppler reports on this thread while a PageMessages is alive;
// messages on other threads, or outside a conversion, are dropped.
thread_local std::vector<std::string> *t_messages = nullptr;

void collectPopplerMessage(const std::string &message, void *)
{
    if (t_messages)
        t_messages->push_back(message);
}

class PageMessages
{
public:
    PageMessages()
    {
        static std::once_flag once;
        std::call_once(once,
                       [] { poppler::set_debug_error_function(collectPopplerMessage, nullptr); });
        m_previous = std::exchange(t_messages, &m_messages);
    }
    ~PageMessages() { t_messages = m_previous; }
    PageMessages(const PageMessages &) = delete;
    PageMessages &operator=(const PageMessages &) = delete;

    void clear() { m_messages.clear(); }
    bool empty() const { return m_messages.empty(); }
    int size() const { return int(m_messages.size()); }

    // The first message without poppler's "error (offset): " prefix.
    QString first() const
    {
        if (m_messages.empty())
            return QString();
        QString text = QString::fromStdString(m_messages.front()).trimmed();
        if (text.startsWith(QLatin1String("error"))) {
            const int colon = text.indexOf(QLatin1String(": "));
            if (colon >= 0 && colon < 24)
                text = text.mid(colon + 2);
        }
        return text;
    }

private:
    std::vector<std::string> m_messages;
    std::vector<std::string> *m_previous = nullptr;
};

QString pageEntry(int page, const QString &kind, const QString &message, const QString &fileName)
{
    return QStringLiteral("[page %1] %2: %3\n  in text extraction of page %1\n  in \"%4\"")
        .arg(page)
        .arg(kind, message, fileName);
}

QString documentEntry(const QString &kind, const QString &message, const QString &step,
                      const QString &fileName)
{
    return QStringLiteral("%1: %2\n  in %3\n  in convert_pdf_to_txt\n  in \"%4\"")
        .arg(kind, message, step, fileName);
}

QString pageText(const poppler::page &page)
{
    const poppler::ustring text =
        page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    QString result =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(text.data()), int(text.size()));
    int end = result.size();
    while (end > 0 &&
           (result.at(end - 1) == QLatin1Char('\n') || result.at(end - 1) == QLatin1Char('\f') ||
            result.at(end - 1) == QLatin1Char('\r')))
        --end;
    result.truncate(end);
    return normalizeLineEnds(std::move(result));
}

QString errorText(int succeeded, int total, int failed, const QStringList &entries)
{
    QStringList lines;
    lines << QStringLiteral("PDF extraction summary: %1/%2 page(s) succeeded, %3 failed.")
                 .arg(succeeded)
                 .arg(total)
                 .arg(failed);
    lines << QStringLiteral("The PDF text extractor failed while finishing one or more pages; "
                            "this usually means a PDF structure or text encoding that the "
                            "extractor cannot handle.");
    lines << QString();
    lines << entries.mid(0, kShownEntries);
    if (entries.size() > kShownEntries)
        lines << QStringLiteral("... %1 additional page-level error(s) omitted. Check the same "
                                "PDF with another extractor (OCR among them), or save it again "
                                "as a new PDF or PDF/A and retry.")
                     .arg(entries.size() - kShownEntries);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ContentResult convert_pdf_to_txt(const QString &pdf_path)
{
    const QString fileName = QFileInfo(pdf_path).fileName();
    PageMessages messages;
    QStringList entries;
    QStringList texts;
    int total = 0;
    int failed = 0;

    // The checked file stays open as long as the document that reads it.
    std::unique_ptr<QFile> file;
    std::unique_ptr<poppler::document> doc;
    if (!QFileInfo::exists(pdf_path)) {
        entries << documentEntry(QStringLiteral("FileNotFoundError"),
                                 QStringLiteral("No such file: %1").arg(pdf_path),
                                 QStringLiteral("opening the document"), fileName);
    } else {
        // Opened through the one opener of input files, which never waits on
        // a pipe; poppler opens the checked descriptor's own name and reads
        // what it needs from the file, which is never copied whole into
        // memory (a PDF may pass the 2 GiB a QByteArray holds).
        Result<std::unique_ptr<QFile>> opened = openInputFile(pdf_path);
        if (!opened)
            return ContentResult::failure(opened.error().message);
        file = std::move(opened).value();
        doc.reset(poppler::document::load_from_file(
            QFile::encodeName(openedFilePath(*file)).toStdString()));
        if (!doc) {
            entries << documentEntry(QStringLiteral("DocumentError"),
                                     messages.empty() ? QStringLiteral("not a readable PDF file")
                                                      : messages.first(),
                                     QStringLiteral("opening the document"), fileName);
        } else if (doc->is_locked()) {
            entries << documentEntry(QStringLiteral("DocumentError"),
                                     QStringLiteral("the document is protected by a password"),
                                     QStringLiteral("opening the document"), fileName);
        } else if (!doc->has_permission(poppler::perm_copy)) {
            entries << documentEntry(
                QStringLiteral("PermissionError"),
                QStringLiteral("the document's permissions do not allow text extraction"),
                QStringLiteral("checking the permissions"), fileName);
        } else if (doc->pages() <= 0) {
            // poppler gives no pages when the page tree's count is damaged;
            // that is an unreadable document, not an empty one.
            entries << documentEntry(QStringLiteral("DocumentError"),
                                     QStringLiteral("the document's page list could not be read"),
                                     QStringLiteral("reading the page list"), fileName);
        } else {
            const int pages = doc->pages();
            for (int i = 0; i < pages; ++i) {
                total = i + 1;
                messages.clear();
                std::unique_ptr<poppler::page> page(doc->create_page(i));
                if (!page) {
                    ++failed;
                    entries << pageEntry(total, QStringLiteral("PageError"),
                                         QStringLiteral("the page could not be loaded"), fileName);
                    continue;
                }
                const QString text = pageText(*page);
                if (!messages.empty()) {
                    ++failed;
                    QString message = messages.first();
                    if (messages.size() > 1)
                        message += QStringLiteral(" (and %1 more)").arg(messages.size() - 1);
                    entries << pageEntry(total, QStringLiteral("PageError"), message, fileName);
                    continue;
                }
                texts << text;
            }
        }
    }

    ContentResult result;
    result.text = texts.join(QLatin1Char('\n'));
    if (!entries.isEmpty())
        result.error = errorText(total - failed, total, failed, entries);
    return result;
}

} // namespace lexmera
