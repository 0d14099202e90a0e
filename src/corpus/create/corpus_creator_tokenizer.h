// The reading half of a raw-files build: one input file is read, filtered and
// cut into token rows, and its documents (the file, or each line in row mode)
// are packed into DocumentTokens pieces that the writer can insert without
// further text work (UTF-8 already made, distinct forms and token texts of
// the piece already found). Rows are packed as the indexer finds them and
// handed on in batches of a fixed size, so what a tokeniser holds does not
// grow with the length of a document or a line. Inputs may be tokenised on
// several threads; InputTokenizerPool hands the batches back in input order,
// so the build's output does not depend on the thread count. Used only by the
// corpus creator.
#pragma once

#include "corpus/convert/read_result.h"
#include "corpus/tokens/indexers.h"
#include "corpus/tokens/tokens.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lexmera {

// A piece of DocumentTokens::strings: [offset, offset + length).
struct Utf8Span
{
    quint32 offset = 0;
    quint32 length = 0;
};

// A piece of one document as the writer needs it: a run of its rows in text
// order. A short document is one piece; a long one is cut into several, the
// first with startsDocument, the last with endsDocument. All texts are UTF-8
// in `strings`.
struct DocumentTokens
{
    // A distinct (type, pos, headword) of the piece, in order of first
    // occurrence; blank rows have forms of their own (empty type) so that
    // their pos and headword are kept, but these count nowhere.
    struct Form
    {
        Utf8Span key; // type "\0" pos "\0" headword: the lexicon key
        Utf8Span type, type_lc, pos, headword;
        quint64 keyHash = 0; // utf8Hash of the key and of type_lc
        quint64 lowerHash = 0;
        bool blank = false;
        qint64 freq = 0; // rows of the piece with this form
    };
    struct Row
    {
        qint32 form = 0; // index into forms
        Utf8Span type_ws;
        qint64 char_start = 0; // code points into the document's full text
        qint64 char_end_excl = 0;
    };

    QByteArray strings;
    std::vector<Form> forms;
    std::vector<Row> rows;
    // Distinct token texts of the piece's non-blank rows; empty when token
    // texts are the word forms themselves (then every non-blank form is one).
    std::vector<Utf8Span> tokenTexts;
    qint64 token_count = 0; // non-blank rows of the piece
    QByteArray fullText;    // type + type_ws over the piece's rows; only when stored
    bool startsDocument = true;
    bool endsDocument = true;

    QByteArray bytes(Utf8Span s) const { return strings.mid(int(s.offset), int(s.length)); }
};

// The hash the writer's lexicon tables use (64-bit FNV-1a over the bytes).
inline quint64 utf8Hash(const char *data, quint32 length)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (quint32 i = 0; i < length; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A batch of what one input gave, handed from a tokeniser to the writer: the
// next pieces of its documents, in order. The input's last batch is
// `complete`; it carries the file's error when there is one
// ("{logical path}\n{reason}"), and then no pieces: the file is passed over,
// and the pieces of earlier batches of it must be taken back.
struct InputTokens
{
    std::vector<DocumentTokens> pieces;
    bool complete = false;
    QString fileError;
    // The complete batch of a file that was read with a warning
    // ("{logical path}\n{warning}"): its documents are kept and the file is
    // listed in the build's report.
    QString fileWarning;
    // Memory ran out while the file was read or tokenised: not the file's
    // fault, so the build fails (naming the file) instead of passing it over.
    bool outOfMemory = false;

    qint64 rowCount() const;
};

// Receives batches in order; returns false to stop the input (the receiver
// failed).
using TokenSink = std::function<bool(InputTokens &&batch)>;

// The rows packed by the tokenisers and not yet written, counted as pieces are
// finished and as the writer is done with them; its peak is the memory
// between the two halves of a build, in rows.
class HeldRows
{
public:
    void add(qint64 rows);
    void release(qint64 rows) { m_now.fetch_sub(rows); }
    qint64 peak() const { return m_peak.load(); }

private:
    std::atomic<qint64> m_now{0};
    std::atomic<qint64> m_peak{0};
};

// Time the tokenising threads spent, summed over them, in nanoseconds:
// reading and decoding the inputs, the text filters, and cutting the text
// into rows and packing them (not counting the waits for the writer).
struct TokenizerClock
{
    std::atomic<qint64> reading{0};
    std::atomic<qint64> filtering{0};
    std::atomic<qint64> tokenising{0};
};

// Rows and bytes of packed text after which a tokeniser hands a batch on.
constexpr int kRowsPerBatch = 32768;
constexpr int kBytesPerBatch = 4 << 20;

// Everything the tokenising of one build reads; shared read-only by the
// threads.
struct TokenizerSetup
{
    std::shared_ptr<const Indexer> indexer;
    Tokens tokens; // a copy taken when the build started (the filters)
    ContentReadOptions read;
    bool rowMode = false;
    bool fullText = false;
    bool headwordListInForce = false;
    QHash<QString, QString> headwords; // form -> headword
    int rowsPerBatch = kRowsPerBatch;  // at least 1
    // The most bytes one row of the corpus may take (SQLite's length limit on
    // the build's connection; none when not set). A file with a word, or a
    // stretch between words, whose `corpus` row would take more, or (with
    // full text) a document whose `docs_fulltext` row would, is passed over
    // with a message saying so, before any of its rows is written.
    qint64 maxRowBytes = std::numeric_limits<qint64>::max();
    std::shared_ptr<HeldRows> held = std::make_shared<HeldRows>();
    std::shared_ptr<TokenizerClock> clock = std::make_shared<TokenizerClock>();
    // Called on the tokenising thread before each input is read, and before
    // each batch is handed on with the batch's number in the input (test
    // seams: they may throw, std::bad_alloc included, as reading and
    // tokenising would).
    std::function<void(const QString &logicalPath)> beforeReading;
    std::function<void(const QString &logicalPath, int batch)> beforeHandingOn;
};

// Reads and tokenises inputs. Owns its own text filters, so one object serves
// one thread.
class InputTokenizer
{
public:
    explicit InputTokenizer(std::shared_ptr<const TokenizerSetup> setup);
    ~InputTokenizer();

    // Reads PATH and hands its pieces to SINK in batches of at most the
    // setup's rowsPerBatch rows (or kBytesPerBatch bytes, or one row), the
    // last batch `complete`. LOGICAL_PATH names the file in its error. Never
    // throws: an exception becomes the file's error, running out of memory
    // sets outOfMemory as well. Returns false when SINK stopped it.
    bool tokenize(const QString &path, const QString &logicalPath, const TokenSink &sink);

private:
    QString tokenizeFile(const QString &path, const QString &logicalPath);
    QString tokenizeText(const QString &text, const QString &logicalPath);
    // Packs the rows of TEXT, one document, handing on full batches on the
    // way. Fails when a match run of the token pattern fails (for instance on
    // its time limit); *TOKENS gets the document's non-blank rows.
    Status packDocument(const QString &text, qint64 *tokens);
    void finishPiece(bool endsDocument);
    bool handOn(bool complete);
    void dropPending();

    std::shared_ptr<const TokenizerSetup> m_setup;
    std::unique_ptr<class TokenDefinitionFilters> m_filters;
    std::unique_ptr<class PiecePacker> m_packer;
    const TokenSink *m_sink = nullptr;
    QString m_logicalPath;
    QString m_fileWarning;
    InputTokens m_pending;
    qint64 m_pendingRows = 0;
    qint64 m_pendingBytes = 0;
    qint64 m_sinkNanoseconds = 0; // spent handing batches on
    int m_batches = 0;
    bool m_stopped = false;
};

// Runs INPUT_TOKENIZER.tokenize for the inputs 0..count-1 on THREADS threads
// (each with its own InputTokenizer), at most WINDOW inputs ahead of the
// consumer and at most two batches ahead within an input, and gives the
// batches back in input order through take(). With THREADS at most 1 nothing
// runs in the background: take() tokenises the input itself. The destructor
// stops the threads and waits for them.
class InputTokenizerPool
{
public:
    using Work = std::function<bool(InputTokenizer &, int index, const TokenSink &sink)>;

    InputTokenizerPool(std::shared_ptr<const TokenizerSetup> setup, int count, int threads,
                       int window, Work work);
    ~InputTokenizerPool();
    InputTokenizerPool(const InputTokenizerPool &) = delete;
    InputTokenizerPool &operator=(const InputTokenizerPool &) = delete;

    // Hands the batches of input INDEX to CONSUMER in order, on the calling
    // thread, up to its complete one; call with 0, 1, 2, ... in order.
    // Returns false when CONSUMER stopped it (the pool is then of no further
    // use).
    bool take(int index, const TokenSink &consumer);

private:
    struct Slot
    {
        std::deque<InputTokens> queue;
        bool complete = false; // the complete batch has been queued
    };

    void run(InputTokenizer &tokenizer);

    int m_count;
    int m_window;
    Work m_work;
    std::unique_ptr<InputTokenizer> m_inline;
    std::vector<std::unique_ptr<InputTokenizer>> m_tokenizers;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nextToClaim = 0;
    int m_nextToTake = 0;
    bool m_stop = false;
    std::vector<Slot> m_slots; // by index
};

// The reason given for a file whose reading ran out of memory.
extern const QString kOutOfMemory;

// The number of tokenising threads used when a build asks for "automatic".
int defaultTokenizerThreads();

} // namespace lexmera
