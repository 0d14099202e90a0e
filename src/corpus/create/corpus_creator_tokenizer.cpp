// Reading and tokenising the inputs of a raw-files build, and the pool that
// runs it on several threads. The text work of the build happens here (the
// writer only binds bytes), so it is what runs in parallel: rows are packed
// as UTF-8 into one buffer per piece, each distinct form of the piece once,
// so the single writer needs one lexicon lookup per distinct form and piece
// rather than one per row. A piece is cut, and its batch handed on, once the
// batch reaches its size; the indexer hands rows over as it finds them, so a
// document is never held as a list of rows.
#include "corpus/create/corpus_creator_tokenizer.h"

#include "base/stopwatch.h"
#include "corpus/convert/get_content.h"
#include "corpus/tokens/code_points.h"
#include "corpus/tokens/token_definition_filters.h"

#include <QLocale>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <exception>
#include <limits>
#include <new>

namespace lexmera {

const QString kOutOfMemory =
    QStringLiteral("There was not enough memory to read and tokenise the file.");

namespace {

struct FormKey
{
    QString type, pos, headword;
    bool operator==(const FormKey &o) const
    {
        return type == o.type && pos == o.pos && headword == o.headword;
    }
};

inline uint qHash(const FormKey &k, uint seed = 0)
{
    seed = ::qHash(k.type, seed);
    if (!k.pos.isEmpty())
        seed = ::qHash(k.pos, seed);
    if (!k.headword.isEmpty())
        seed = ::qHash(k.headword, seed ^ 0x9e3779b9u);
    return seed;
}

// The number of UTF-8 bytes of the UTF-16 units [P, P + N), as appendUtf8
// writes them.
qint64 utf8Length(const QChar *p, int n)
{
    qint64 bytes = 0;
    for (const QChar *end = p + n; p < end; ++p) {
        const uint c = p->unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && p + 1 < end && p[1].isLowSurrogate()) {
            bytes += 4;
            ++p;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// Appends the UTF-8 form of the UTF-16 units [P, P + N) to OUT (a lone
// surrogate becomes U+FFFD, as QString::toUtf8 does) and returns where it went.
// Room is made for three bytes a unit, or, for a run so long (a blank run of
// hundreds of millions of characters) that this would pass what a QByteArray
// holds, for its exact length; a run that cannot fit even so throws
// std::bad_alloc, which fails its file, never the program.
Utf8Span appendUtf8(QByteArray &out, const QChar *p, int n)
{
    const int start = out.size();
    if (n == 0)
        return {quint32(start), 0};
    constexpr qint64 kMaxBytes = std::numeric_limits<int>::max() - 64;
    qint64 room = 3 * qint64(n);
    if (start + room > kMaxBytes)
        room = utf8Length(p, n);
    if (start + room > kMaxBytes)
        throw std::bad_alloc();
    out.resize(int(start + room));
    auto *o = reinterpret_cast<unsigned char *>(out.data()) + start;
    const QChar *end = p + n;
    while (p < end) {
        uint c = p->unicode();
        ++p;
        if (c < 0x80) {
            *o++ = uchar(c);
        } else if (c < 0x800) {
            *o++ = uchar(0xC0 | (c >> 6));
            *o++ = uchar(0x80 | (c & 0x3F));
        } else {
            if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
                c = QChar::surrogateToUcs4(ushort(c), p->unicode());
                ++p;
                *o++ = uchar(0xF0 | (c >> 18));
                *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
                *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
                *o++ = uchar(0x80 | (c & 0x3F));
                continue;
            }
            if (QChar::isSurrogate(c))
                c = 0xFFFD;
            *o++ = uchar(0xE0 | (c >> 12));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
            *o++ = uchar(0x80 | (c & 0x3F));
        }
    }
    const int written = int(o - reinterpret_cast<unsigned char *>(out.data())) - start;
    out.resize(start + written);
    return {quint32(start), quint32(written)};
}

Utf8Span appendUtf8(QByteArray &out, const QString &s)
{
    return appendUtf8(out, s.constData(), s.size());
}

qint64 utf8Length(const QString &text)
{
    return utf8Length(text.constData(), text.size());
}

// Bytes of a `corpus` row besides its texts, at most: the record header (its
// own size, five integer and five text serial types) and five integers of up
// to eight bytes. A `docs_fulltext` row takes fewer (its doc_id is the rowid).
constexpr qint64 kRowBookkeepingBytes = 2 + 5 * 1 + 5 * 5 + 5 * 8;

QString englishNumber(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n);
}

// The first characters of TEXT, to name a word by; a surrogate pair is never
// cut.
QString beginningOf(const QString &text)
{
    constexpr int kShown = 20;
    if (text.size() <= kShown)
        return text;
    const int n = text.at(kShown - 1).isHighSurrogate() ? kShown + 1 : kShown;
    return text.left(n) + QChar(0x2026);
}

bool hasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

// Calls FN(start, length) for the lines of TEXT between runs of CR and LF,
// empty pieces included; FN returns false to stop.
template <typename Fn> void forEachRowSpan(const QString &text, Fn fn)
{
    const int n = text.size();
    int i = 0;
    while (i <= n) {
        const int start = i;
        while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            ++i;
        if (!fn(start, i - start) || i == n)
            return;
        while (i < n && (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')))
            ++i;
    }
}

} // namespace

qint64 InputTokens::rowCount() const
{
    qint64 n = 0;
    for (const DocumentTokens &piece : pieces)
        n += qint64(piece.rows.size());
    return n;
}

void HeldRows::add(qint64 rows)
{
    const qint64 now = m_now.fetch_add(rows) + rows;
    qint64 peak = m_peak.load();
    while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
    }
}

// Packs rows into the piece at hand: each distinct form once, the row's text
// after it, its full-text offsets running on over the pieces of a document.
class PiecePacker
{
public:
    explicit PiecePacker(const TokenizerSetup &setup)
        : m_setup(setup), m_tokenTextIsType(setup.indexer->kind() == IndexerKind::SimpleWord)
    {
    }

    void startDocument(const QString &text)
    {
        m_surrogates = hasSurrogates(text);
        m_position = 0;
        m_documentTextBytes = 0;
        startPiece(true);
    }

    void startPiece(bool startsDocument)
    {
        m_piece = DocumentTokens();
        m_piece.startsDocument = startsDocument;
        m_formIndex.clear();
        m_tokenTexts.clear();
    }

    const DocumentTokens &piece() const { return m_piece; }
    qint64 pieceBytes() const { return m_piece.strings.size() + m_piece.fullText.size(); }

    // Why the last add() refused its row.
    const QString &refusal() const { return m_refusal; }

    // Adds the row ENTRY, or refuses it when the corpus could not store it
    // or, with full text, the document's text so far (refusal() says why);
    // the document is then of no use.
    bool add(TokenEntry &entry, const QString &tokenText)
    {
        QByteArray &strings = m_piece.strings;
        if (m_setup.headwordListInForce)
            entry.headword = m_setup.headwords.value(entry.type, entry.type);
        if (!rowFits(entry))
            return false;
        FormKey key{entry.type, entry.pos, entry.headword};
        auto found = m_formIndex.constFind(key);
        int form;
        if (found == m_formIndex.constEnd()) {
            form = int(m_piece.forms.size());
            DocumentTokens::Form f;
            const int keyStart = strings.size();
            f.type = appendUtf8(strings, entry.type);
            strings.append('\0');
            f.pos = appendUtf8(strings, entry.pos);
            strings.append('\0');
            f.headword = appendUtf8(strings, entry.headword);
            f.key = {quint32(keyStart), quint32(strings.size() - keyStart)};
            f.type_lc = entry.type_lc == entry.type ? f.type : appendUtf8(strings, entry.type_lc);
            f.blank = entry.isBlank();
            m_piece.forms.push_back(f);
            m_formIndex.insert(key, form);
        } else {
            form = found.value();
        }
        DocumentTokens::Form &f = m_piece.forms[size_t(form)];
        ++f.freq;
        if (!f.blank) {
            ++m_piece.token_count;
            if (!m_tokenTextIsType)
                m_tokenTexts.insert(tokenText);
        }
        DocumentTokens::Row row;
        row.form = form;
        row.type_ws = appendUtf8(strings, entry.type_ws);
        if (m_setup.fullText) {
            const qint64 length = m_surrogates
                                      ? codePointLength(entry.type) + codePointLength(entry.type_ws)
                                      : qint64(entry.type.size() + entry.type_ws.size());
            row.char_start = m_position;
            row.char_end_excl = m_position + length;
            m_position += length;
            m_piece.fullText.append(strings.constData() + f.type.offset, int(f.type.length));
            m_piece.fullText.append(strings.constData() + row.type_ws.offset,
                                    int(row.type_ws.length));
            m_documentTextBytes += qint64(f.type.length) + row.type_ws.length;
            if (m_documentTextBytes + kRowBookkeepingBytes > m_setup.maxRowBytes) {
                m_refusal =
                    QStringLiteral("%1 is longer than a corpus can store with \"Store full text "
                                   "for Full Regex\": its row in the corpus would take more "
                                   "than %2 bytes, the most a row may take. Build without "
                                   "that option, or split the file.")
                        .arg(m_setup.rowMode ? QStringLiteral("A line of the file")
                                             : QStringLiteral("The file's text"),
                             englishNumber(m_setup.maxRowBytes));
                return false;
            }
        }
        m_piece.rows.push_back(row);
        return true;
    }

    // The piece at hand, completed; a new piece must be started before the
    // next row.
    DocumentTokens finish(bool endsDocument)
    {
        QByteArray &strings = m_piece.strings;
        m_piece.endsDocument = endsDocument;
        for (DocumentTokens::Form &f : m_piece.forms) {
            if (f.blank)
                continue;
            f.keyHash = utf8Hash(strings.constData() + f.key.offset, f.key.length);
            f.lowerHash = utf8Hash(strings.constData() + f.type_lc.offset, f.type_lc.length);
        }
        for (const QString &t : qAsConst(m_tokenTexts))
            m_piece.tokenTexts.push_back(appendUtf8(strings, t));
        m_tokenTexts.clear();
        m_formIndex.clear();
        return std::move(m_piece);
    }

private:
    // Whether ENTRY's `corpus` row (its five texts in UTF-8) stays within the
    // row limit. Counted exactly only when three bytes a UTF-16 unit might
    // not, so that a row of ordinary words costs a few additions.
    bool rowFits(const TokenEntry &entry)
    {
        const qint64 units = qint64(entry.type.size()) + entry.type_lc.size() +
                             entry.type_ws.size() + entry.pos.size() + entry.headword.size();
        if (3 * units + kRowBookkeepingBytes <= m_setup.maxRowBytes)
            return true;
        const qint64 word = utf8Length(entry.type) + utf8Length(entry.type_lc) +
                            utf8Length(entry.pos) + utf8Length(entry.headword);
        const qint64 between = utf8Length(entry.type_ws);
        if (word + between + kRowBookkeepingBytes <= m_setup.maxRowBytes)
            return true;
        const QString limit = englishNumber(m_setup.maxRowBytes);
        if (!entry.isBlank() && word >= between)
            m_refusal = QStringLiteral("The file contains a word longer than a corpus can store: "
                                       "\"%1\", of %2 characters. Its row in the corpus (the word "
                                       "with its lower-case form and the text up to the next "
                                       "word, in UTF-8) would take more than %3 bytes, the most "
                                       "a row may take.")
                            .arg(beginningOf(entry.type),
                                 englishNumber(codePointLength(entry.type)), limit);
        else
            m_refusal = QStringLiteral("The file contains a stretch of %1 characters between "
                                       "words (spaces, punctuation and other characters that "
                                       "are not part of a word), longer than a corpus can store: "
                                       "its row in the corpus would take more than %2 bytes, the "
                                       "most a row may take.")
                            .arg(englishNumber(codePointLength(entry.type_ws)), limit);
        return false;
    }

    const TokenizerSetup &m_setup;
    const bool m_tokenTextIsType;
    DocumentTokens m_piece;
    QHash<FormKey, int> m_formIndex;
    QSet<QString> m_tokenTexts;
    qint64 m_position = 0;
    qint64 m_documentTextBytes = 0; // UTF-8 of the document's full text so far
    bool m_surrogates = false;
    QString m_refusal;
};

InputTokenizer::InputTokenizer(std::shared_ptr<const TokenizerSetup> setup)
    : m_setup(std::move(setup)),
      m_filters(std::make_unique<TokenDefinitionFilters>(m_setup->tokens)),
      m_packer(std::make_unique<PiecePacker>(*m_setup))
{
}

InputTokenizer::~InputTokenizer() = default;

bool InputTokenizer::tokenize(const QString &path, const QString &logicalPath,
                              const TokenSink &sink)
{
    m_sink = &sink;
    m_logicalPath = logicalPath;
    m_stopped = false;
    m_batches = 0;
    m_fileWarning.clear();
    QString error;
    bool outOfMemory = false;
    try {
        error = tokenizeFile(path, logicalPath);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
        error = logicalPath + QStringLiteral("\nError: ") + kOutOfMemory;
    } catch (const std::exception &e) {
        error = logicalPath + QStringLiteral("\nError: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = logicalPath + QStringLiteral("\nError: The file could not be processed.");
    }
    m_packer->startPiece(true); // lets go of a piece cut short
    if (m_stopped) {
        dropPending();
        return false;
    }
    if (!error.isEmpty()) {
        dropPending();
        m_pending.fileError = error;
        m_pending.outOfMemory = outOfMemory;
    } else {
        m_pending.fileWarning = m_fileWarning;
    }
    return handOn(true);
}

QString InputTokenizer::tokenizeFile(const QString &path, const QString &logicalPath)
{
    if (m_setup->beforeReading)
        m_setup->beforeReading(logicalPath);
    TokenizerClock &clock = *m_setup->clock;
    Stopwatch watch;
    ContentResult content = get_content(path, m_setup->read);
    clock.reading += watch.nanoseconds();
    if (!content.ok())
        return logicalPath + QLatin1Char('\n') + content.error;
    if (!content.warning.isEmpty())
        m_fileWarning = logicalPath + QLatin1Char('\n') + content.warning;
    if (content.text.isEmpty())
        return logicalPath + QStringLiteral("\nError: The file contains no data.");
    watch.restart();
    const Result<QString> filtered = m_filters->apply_filters(content.text);
    clock.filtering += watch.nanoseconds();
    if (!filtered)
        return logicalPath + QStringLiteral("\nError: ") + filtered.error().message;
    content.text.clear();
    watch.restart();
    const qint64 sinkBefore = m_sinkNanoseconds;
    QString error = tokenizeText(filtered.value(), logicalPath);
    clock.tokenising += watch.nanoseconds() - (m_sinkNanoseconds - sinkBefore);
    return error;
}

QString InputTokenizer::tokenizeText(const QString &text, const QString &logicalPath)
{
    qint64 tokens = 0;
    Status packed = Status::success();
    const auto pack = [&](const QString &document) {
        qint64 documentTokens = 0;
        packed = packDocument(document, &documentTokens);
        tokens += documentTokens;
        return packed.ok() && !m_stopped;
    };
    if (m_setup->rowMode)
        forEachRowSpan(text, [&](int start, int length) { return pack(text.mid(start, length)); });
    else
        pack(text);
    if (!packed)
        return logicalPath + QStringLiteral("\nError: ") + packed.error().message +
               (packed.error().detail.isEmpty()
                    ? QString()
                    : QStringLiteral(" (") + packed.error().detail + QLatin1Char(')'));
    if (tokens == 0 && !m_setup->rowMode && !m_stopped)
        return logicalPath + QStringLiteral("\nError: The file contains no tokens.");
    return QString();
}

Status InputTokenizer::packDocument(const QString &text, qint64 *tokens)
{
    const qint64 rowsPerBatch = std::max(1, m_setup->rowsPerBatch);
    PiecePacker &packer = *m_packer;
    packer.startDocument(text);
    *tokens = 0;
    bool refused = false;
    const Status st = m_setup->indexer->forEachRow(text, [&](TokenEntry &entry, const QString &t) {
        const qint64 rows = m_pendingRows + qint64(packer.piece().rows.size());
        if (rows > 0 &&
            (rows >= rowsPerBatch || m_pendingBytes + packer.pieceBytes() >= kBytesPerBatch)) {
            *tokens += packer.piece().token_count;
            finishPiece(false);
            if (!handOn(false))
                return false;
            packer.startPiece(false);
        }
        if (!packer.add(entry, t)) {
            refused = true;
            return false;
        }
        return true;
    });
    if (refused)
        return makeError(packer.refusal());
    if (!st || m_stopped)
        return st;
    *tokens += packer.piece().token_count;
    // A document without a word is no document; when it was one piece
    // nothing of it has been handed on, else the writer drops it.
    if (*tokens > 0 || !packer.piece().startsDocument)
        finishPiece(true);
    if (m_pendingRows >= rowsPerBatch || m_pendingBytes >= kBytesPerBatch)
        handOn(false);
    return Status::success();
}

void InputTokenizer::finishPiece(bool endsDocument)
{
    DocumentTokens piece = m_packer->finish(endsDocument);
    const qint64 rows = qint64(piece.rows.size());
    m_pendingRows += rows;
    m_pendingBytes += piece.strings.size() + piece.fullText.size();
    m_setup->held->add(rows);
    m_pending.pieces.push_back(std::move(piece));
}

bool InputTokenizer::handOn(bool complete)
{
    if (m_stopped)
        return false;
    if (!complete && m_pending.pieces.empty())
        return true;
    m_pending.complete = complete;
    if (!complete && m_setup->beforeHandingOn)
        m_setup->beforeHandingOn(m_logicalPath, m_batches);
    ++m_batches;
    InputTokens batch = std::move(m_pending);
    m_pending = InputTokens();
    m_pendingRows = 0;
    m_pendingBytes = 0;
    const Stopwatch watch;
    if (!(*m_sink)(std::move(batch)))
        m_stopped = true;
    m_sinkNanoseconds += watch.nanoseconds();
    return !m_stopped;
}

void InputTokenizer::dropPending()
{
    m_setup->held->release(m_pendingRows);
    m_pending = InputTokens();
    m_pendingRows = 0;
    m_pendingBytes = 0;
}

InputTokenizerPool::InputTokenizerPool(std::shared_ptr<const TokenizerSetup> setup, int count,
                                       int threads, int window, Work work)
    : m_count(count), m_window(std::max(1, window)), m_work(std::move(work))
{
    if (threads <= 1 || count <= 1) {
        m_inline = std::make_unique<InputTokenizer>(setup);
        return;
    }
    m_slots.resize(size_t(count));
    const int n = std::min(threads, count);
    for (int t = 0; t < n; ++t)
        m_tokenizers.push_back(std::make_unique<InputTokenizer>(setup));
    for (int t = 0; t < n; ++t) {
        InputTokenizer *tokenizer = m_tokenizers[size_t(t)].get();
        m_threads.emplace_back([this, tokenizer] { run(*tokenizer); });
    }
}

InputTokenizerPool::~InputTokenizerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

namespace {

// Batches an input may queue before its tokeniser waits for the writer.
constexpr size_t kQueuedBatches = 2;

} // namespace

void InputTokenizerPool::run(InputTokenizer &tokenizer)
{
    for (;;) {
        int index = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] {
                return m_stop || m_nextToClaim >= m_count ||
                       m_nextToClaim < m_nextToTake + m_window;
            });
            if (m_stop || m_nextToClaim >= m_count)
                return;
            index = m_nextToClaim++;
        }
        Slot &slot = m_slots[size_t(index)];
        const TokenSink queue = [this, &slot](InputTokens &&batch) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stop || slot.queue.size() < kQueuedBatches; });
            if (m_stop)
                return false;
            slot.complete = batch.complete;
            slot.queue.push_back(std::move(batch));
            lock.unlock();
            m_changed.notify_all();
            return true;
        };
        InputTokens failed;
        failed.complete = true;
        try {
            m_work(tokenizer, index, queue);
        } catch (const std::bad_alloc &) {
            // tokenize() catches its own; this is the work around it.
            failed.outOfMemory = true;
            failed.fileError = QStringLiteral("Error: ") + kOutOfMemory;
        } catch (const std::exception &e) {
            failed.fileError = QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what());
        }
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            complete = slot.complete || m_stop;
        }
        if (!complete) {
            if (failed.fileError.isEmpty())
                failed.fileError = QStringLiteral("Error: The file could not be processed.");
            queue(std::move(failed));
        }
    }
}

bool InputTokenizerPool::take(int index, const TokenSink &consumer)
{
    if (m_inline) {
        bool going = true;
        m_work(*m_inline, index, [&](InputTokens &&batch) {
            going = consumer(std::move(batch));
            return going;
        });
        return going;
    }
    Slot &slot = m_slots[size_t(index)];
    for (;;) {
        InputTokens batch;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [&] { return !slot.queue.empty(); });
            batch = std::move(slot.queue.front());
            slot.queue.pop_front();
            if (batch.complete)
                m_nextToTake = index + 1;
        }
        m_changed.notify_all();
        const bool complete = batch.complete;
        if (!consumer(std::move(batch)))
            return false;
        if (complete)
            return true;
    }
}

int defaultTokenizerThreads()
{
    return std::max(1, std::min(QThread::idealThreadCount() - 1, 8));
}

} // namespace lexmera
