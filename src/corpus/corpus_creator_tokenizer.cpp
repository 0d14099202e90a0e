// Reading and tokenising the inputs of a raw-files build, and the pool that
// runs it on several threads. The text work of the build happens here (the
// writer only binds bytes), so it is what runs in parallel: rows are packed
// as UTF-8 into one buffer per document, each distinct form of the document
// once, so the single writer needs one lexicon lookup per distinct form and
// document rather than one per row.
#include "corpus/corpus_creator_tokenizer.h"

#include "corpus/convert/get_content.h"
#include "corpus/tokens/code_points.h"
#include "corpus/tokens/token_definition_filters.h"

#include <QSet>
#include <QThread>

#include <algorithm>
#include <exception>

namespace lexmera {

// Shared by InputTokenizer::tokenize and the pool's threads, so a file that ran out of memory gets
// the same reason either way.
const QString kOutOfMemory =
    QStringLiteral("There was not enough memory to read and tokenise the file.");

namespace {

// The identity of a form within one document: rows whose three texts all match share one
// DocumentTokens::Form and raise its freq.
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
    // Empty pos and headword are skipped, so the headword gets a changed seed, or ("a", "x", "")
    // and ("a", "", "x") would hash alike; equal keys still hash equal.
    if (!k.headword.isEmpty())
        seed = ::qHash(k.headword, seed ^ 0x9e3779b9u);
    return seed;
}

// Appends the UTF-8 form of the UTF-16 units [P, P + N) to OUT (a lone
// surrogate becomes U+FFFD, as QString::toUtf8 does) and returns where it went.
Utf8Span appendUtf8(QByteArray &out, const QChar *p, int n)
{
    const int start = out.size();
    if (n == 0)
        return {quint32(start), 0};
    // Room for the worst case of three bytes per UTF-16 unit: a BMP character takes at most three,
    // a surrogate pair four for two units; the excess is trimmed below.
    out.resize(start + 3 * n);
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
            // A valid pair becomes one four-byte code point, e.g. D83D DE00 (U+1F600) is written
            // as F0 9F 98 80.
            if (QChar::isHighSurrogate(c) && p < end && p->isLowSurrogate()) {
                c = QChar::surrogateToUcs4(ushort(c), p->unicode());
                ++p;
                *o++ = uchar(0xF0 | (c >> 18));
                *o++ = uchar(0x80 | ((c >> 12) & 0x3F));
                *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
                *o++ = uchar(0x80 | (c & 0x3F));
                continue;
            }
            // A high surrogate with no low one after it, or a stray low one, is written as the
            // three bytes of U+FFFD.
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

// Without surrogates a UTF-16 length equals the code point count, so packDocument can skip
// counting code points.
bool hasSurrogates(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
}

// The lines of TEXT between runs of CR and LF; empty pieces included.
QStringList splitRows(const QString &text)
{
    // A run of any mix of CR and LF is one break: "a\r\n\r\nb" gives "a", "b"; a leading or
    // trailing break adds an empty first or last piece, and empty text gives one empty piece.
    QStringList rows;
    const int n = text.size();
    int i = 0;
    while (i <= n) {
        const int start = i;
        while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != QLatin1Char('\r'))
            ++i;
        rows.append(text.mid(start, i - start));
        if (i == n)
            break;
        while (i < n && (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')))
            ++i;
    }
    return rows;
}

} // namespace

InputTokenizer::InputTokenizer(std::shared_ptr<const TokenizerSetup> setup)
    : m_setup(std::move(setup)),
      m_filters(std::make_unique<TokenDefinitionFilters>(m_setup->tokens))
{
}

// std::bad_alloc is caught before std::exception, from which it derives, so only running out of
// memory sets outOfMemory.
InputTokens InputTokenizer::tokenize(const QString &path, const QString &logicalPath)
{
    try {
        return tokenizeFile(path, logicalPath);
    } catch (const std::bad_alloc &) {
        InputTokens out;
        out.outOfMemory = true;
        out.fileError = logicalPath + QStringLiteral("\nError: ") + kOutOfMemory;
        return out;
    } catch (const std::exception &e) {
        InputTokens out;
        out.fileError =
            logicalPath + QStringLiteral("\nError: ") + QString::fromLocal8Bit(e.what());
        return out;
    } catch (...) {
        InputTokens out;
        out.fileError = logicalPath + QStringLiteral("\nError: The file could not be processed.");
        return out;
    }
}

InputTokens InputTokenizer::tokenizeFile(const QString &path, const QString &logicalPath)
{
    // The hook runs inside tokenize's try, so what it throws becomes the file's error.
    if (m_setup->beforeReading)
        m_setup->beforeReading(logicalPath);
    InputTokens out;
    ContentResult content = get_content(path, m_setup->read);
    if (!content.ok()) {
        out.fileError = logicalPath + QLatin1Char('\n') + content.error;
        return out;
    }
    if (content.text.isEmpty()) {
        out.fileError = logicalPath + QStringLiteral("\nError: The file contains no data.");
        return out;
    }
    const Result<QString> filtered = m_filters->apply_filters(content.text);
    if (!filtered) {
        out.fileError = logicalPath + QStringLiteral("\nError: ") + filtered.error().message;
        return out;
    }
    // The unfiltered text is freed before tokenising, so only the filtered copy is held from here
    // on.
    content.text.clear();
    return tokenizeText(filtered.value(), logicalPath);
}

InputTokens InputTokenizer::tokenizeText(const QString &text, const QString &logicalPath)
{
    InputTokens out;
    const QStringList pieces = m_setup->rowMode ? splitRows(text) : QStringList{text};
    for (const QString &piece : pieces) {
        DocumentTokens doc;
        const Status packed = packDocument(piece, &doc);
        // One failing document fails the whole file: documents already packed are dropped, so the
        // writer sees only the error.
        if (!packed) {
            out.documents.clear();
            out.fileError = logicalPath + QStringLiteral("\nError: ") + packed.error().message +
                            (packed.error().detail.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" (") + packed.error().detail + QLatin1Char(')'));
            return out;
        }
        // Documents without a non-blank row are dropped; this is where the empty pieces of
        // splitRows go.
        if (doc.token_count > 0)
            out.documents.push_back(std::move(doc));
    }
    // In row mode a file whose lines give no tokens is no error; it just adds no documents.
    if (out.documents.empty() && !m_setup->rowMode)
        out.fileError = logicalPath + QStringLiteral("\nError: The file contains no tokens.");
    return out;
}

Status InputTokenizer::packDocument(const QString &text, DocumentTokens *doc)
{
    const TokenizerSetup &setup = *m_setup;
    const Indexer &indexer = *setup.indexer;
    // The simple word indexer's token text is its word form; the other two
    // keep the whole piece or line, which the flat list still holds.
    const bool tokenTextIsType = indexer.kind() == IndexerKind::SimpleWord;
    // For the other indexers FLAT holds pairs of strings: row r comes from entries 2r and 2r + 1,
    // and entry 2r is its token text; an unpaired last string gives no row.
    QStringList flat;
    if (tokenTextIsType) {
        const Status st = indexer.indexDocument(text, &m_rows);
        if (!st)
            return st;
    } else {
        Result<QStringList> tokens = indexer.tokenize_content(text);
        if (!tokens)
            return tokens.error();
        flat = std::move(tokens.value());
        m_rows.clear();
        m_rows.reserve(size_t(flat.size() / 2));
        for (int i = 0; i + 1 < flat.size(); i += 2)
            m_rows.push_back(indexer.token_entry(flat.at(i), flat.at(i + 1)));
    }

    const bool surrogates = hasSurrogates(text);
    QByteArray &strings = doc->strings;
    strings.reserve(text.size() + text.size() / 4 + 64);
    doc->rows.reserve(m_rows.size());

    // Local to this document: maps each distinct form to its index in doc->forms, which the writer
    // turns into lexicon ids.
    QHash<FormKey, int> formIndex;
    QSet<QString> tokenTexts;
    qint64 position = 0;
    for (size_t r = 0; r < m_rows.size(); ++r) {
        TokenEntry &entry = m_rows[r];
        // With a headword list, a form missing from it is its own headword.
        if (setup.headwordListInForce)
            entry.headword = setup.headwords.value(entry.type, entry.type);
        FormKey key{entry.type, entry.pos, entry.headword};
        auto found = formIndex.constFind(key);
        int form;
        // First occurrence: type, NUL, pos, NUL, headword are written in one run, so type "Dog",
        // pos "NN", headword "dog" gives a key span of 10 bytes.
        if (found == formIndex.constEnd()) {
            form = int(doc->forms.size());
            DocumentTokens::Form f;
            const int keyStart = strings.size();
            f.type = appendUtf8(strings, entry.type);
            strings.append('\0');
            f.pos = appendUtf8(strings, entry.pos);
            strings.append('\0');
            f.headword = appendUtf8(strings, entry.headword);
            f.key = {quint32(keyStart), quint32(strings.size() - keyStart)};
            // type_lc reuses the type's bytes when they are equal; "Dog" with type_lc "dog"
            // appends 3 more bytes.
            f.type_lc = entry.type_lc == entry.type ? f.type : appendUtf8(strings, entry.type_lc);
            f.blank = entry.isBlank();
            doc->forms.push_back(f);
            formIndex.insert(key, form);
        } else {
            form = found.value();
        }
        DocumentTokens::Form &f = doc->forms[size_t(form)];
        // freq counts blank rows too; token_count only non-blank ones.
        ++f.freq;
        if (!f.blank) {
            ++doc->token_count;
            if (!tokenTextIsType)
                tokenTexts.insert(flat.at(int(2 * r)));
        }
        DocumentTokens::Row row;
        row.form = form;
        // Whitespace is appended for every row and never shared, unlike the form texts.
        row.type_ws = appendUtf8(strings, entry.type_ws);
        if (setup.fullText) {
            // Offsets are running sums of type plus type_ws in code points: a type of "a" and
            // U+1F600 followed by a space spans 3 code points though its UTF-16 length is 4.
            const qint64 length = surrogates
                                      ? codePointLength(entry.type) + codePointLength(entry.type_ws)
                                      : qint64(entry.type.size() + entry.type_ws.size());
            row.char_start = position;
            row.char_end_excl = position + length;
            position += length;
        }
        doc->rows.push_back(row);
    }

    // Hashes are computed here on the tokenising thread, so the single writer does not hash; blank
    // forms get none, as the writer skips them.
    for (DocumentTokens::Form &f : doc->forms) {
        if (f.blank)
            continue;
        if (tokenTextIsType)
            ++doc->type_count;
        f.keyHash = utf8Hash(strings.constData() + f.key.offset, f.key.length);
        f.lowerHash = utf8Hash(strings.constData() + f.type_lc.offset, f.type_lc.length);
    }
    // Otherwise the type count is the number of distinct token texts, each written once into
    // strings for the writer.
    if (!tokenTextIsType) {
        doc->type_count = tokenTexts.size();
        for (const QString &t : qAsConst(tokenTexts))
            doc->tokenTexts.push_back(appendUtf8(strings, t));
    }

    if (setup.fullText) {
        if (tokenTextIsType) {
            // The simple word indexer keeps the filtered text as is; the others rebuild it from
            // type and type_ws, which matches the offsets above.
            doc->fullText = text.toUtf8();
        } else {
            for (const DocumentTokens::Row &row : doc->rows) {
                const DocumentTokens::Form &f = doc->forms[size_t(row.form)];
                doc->fullText.append(strings.constData() + f.type.offset, int(f.type.length));
                doc->fullText.append(strings.constData() + row.type_ws.offset,
                                     int(row.type_ws.length));
            }
        }
    }
    return Status::success();
}

// A WINDOW below 1 is raised to 1, so a thread can always claim the input the consumer waits for.
InputTokenizerPool::InputTokenizerPool(std::shared_ptr<const TokenizerSetup> setup, int count,
                                       int threads, int window, Work work)
    : m_count(count), m_window(std::max(1, window)), m_work(std::move(work))
{
    // With one thread or at most one input nothing starts: take() runs the work itself.
    if (threads <= 1 || count <= 1) {
        m_inline = std::make_unique<InputTokenizer>(setup);
        return;
    }
    m_done.resize(size_t(count));
    // No more threads than inputs; each gets its own InputTokenizer because its filters serve one
    // thread, and all tokenizers exist before the first thread starts.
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
        // Set under the lock so no waiting thread misses it; a thread busy on an input finishes
        // that input before it sees the flag.
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void InputTokenizerPool::run(InputTokenizer &tokenizer)
{
    for (;;) {
        int index = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // An input may be claimed only while it is fewer than WINDOW ahead of the next one to
            // be taken: with window 4 and inputs 0 to 2 taken, indexes up to 6 can be claimed,
            // which bounds the results held in m_done.
            m_changed.wait(lock, [&] {
                return m_stop || m_nextToClaim >= m_count ||
                       m_nextToClaim < m_nextToTake + m_window;
            });
            if (m_stop || m_nextToClaim >= m_count)
                return;
            index = m_nextToClaim++;
        }
        // Built outside the lock; take() waits for this input's slot in m_done to become non-null.
        auto result = std::make_unique<InputTokens>();
        try {
            *result = m_work(tokenizer, index);
        } catch (const std::bad_alloc &) {
            // tokenize() catches its own; this is the work around it.
            result->documents.clear();
            result->outOfMemory = true;
            result->fileError = QStringLiteral("Error: ") + kOutOfMemory;
        } catch (const std::exception &e) {
            result->documents.clear();
            result->fileError = QStringLiteral("Error: ") + QString::fromLocal8Bit(e.what());
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done[size_t(index)] = std::move(result);
        }
        m_changed.notify_all();
    }
}

// Inline, the input is tokenised on the caller's thread; otherwise the call waits for its slot,
// moves the result out and raises m_nextToTake so the threads may claim one input further.
InputTokens InputTokenizerPool::take(int index)
{
    if (m_inline)
        return m_work(*m_inline, index);
    std::unique_ptr<InputTokens> result;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done[size_t(index)] != nullptr; });
        result = std::move(m_done[size_t(index)]);
        m_nextToTake = index + 1;
    }
    m_changed.notify_all();
    return std::move(*result);
}

int defaultTokenizerThreads()
{
    // One fewer than the ideal thread count, kept within 1 to 8: 4 gives 3, 16 gives 8, and 1
    // gives 0, raised to 1.
    return std::max(1, std::min(QThread::idealThreadCount() - 1, 8));
}

} // namespace lexmera
