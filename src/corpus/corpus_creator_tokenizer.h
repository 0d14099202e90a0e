// The reading half of a raw-files build: one input file is read, filtered and
// cut into token rows, and each of its documents (the file, or each line in
// row mode) is packed into a DocumentTokens record that the writer can insert
// without further text work (UTF-8 already made, distinct forms, lower-case
// forms and token texts of the document already counted). Inputs may be
// tokenised on several threads; InputTokenizerPool hands the results back in
// input order, so the build's output does not depend on the thread count.
// Used only by the corpus creator.
#pragma once

#include "corpus/convert/read_result.h"
#include "corpus/tokens/indexers.h"
#include "corpus/tokens/tokens.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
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

// One document as the writer needs it. All texts are UTF-8 in `strings`.
struct DocumentTokens
{
    // A distinct (type, pos, headword) of the document, in order of first
    // occurrence; blank rows have forms of their own (empty type) so that
    // their pos and headword are kept, but these count nowhere.
    struct Form
    {
        Utf8Span key; // type "\0" pos "\0" headword: the lexicon key
        Utf8Span type, type_lc, pos, headword;
        quint64 keyHash = 0; // utf8Hash of the key and of type_lc
        quint64 lowerHash = 0;
        bool blank = false;
        qint64 freq = 0; // rows of the document with this form
    };
    struct Row
    {
        qint32 form = 0; // index into forms
        Utf8Span type_ws;
        qint64 char_start = 0; // code points into the full text
        qint64 char_end_excl = 0;
    };

    QByteArray strings;
    std::vector<Form> forms;
    std::vector<Row> rows;
    // Distinct token texts of the non-blank rows; empty when token texts are
    // the word forms themselves (then every non-blank form is one).
    std::vector<Utf8Span> tokenTexts;
    qint64 token_count = 0; // non-blank rows
    qint64 type_count = 0;  // distinct token texts
    QByteArray fullText;    // type + type_ws over the rows; only when stored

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

// What one input file gave: its documents, or the error to collect for it
// ("{logical path}\n{reason}"); the file is then passed over.
struct InputTokens
{
    std::vector<DocumentTokens> documents;
    QString fileError;
    // Memory ran out while the file was read or tokenised: not the file's
    // fault, so the build fails (naming the file) instead of passing it over.
    bool outOfMemory = false;
};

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
    // Called on the tokenising thread before each input is read (a test seam:
    // it may throw, std::bad_alloc included, as reading would).
    std::function<void(const QString &logicalPath)> beforeReading;
};

// Reads and tokenises inputs. Owns its own text filters, so one object serves
// one thread.
class InputTokenizer
{
public:
    explicit InputTokenizer(std::shared_ptr<const TokenizerSetup> setup);

    // PATH is read; LOGICAL_PATH names it in collected errors. Never throws:
    // an exception becomes the file's error, running out of memory sets
    // outOfMemory as well.
    InputTokens tokenize(const QString &path, const QString &logicalPath);
    // The documents of an already filtered TEXT (row mode splits it).
    InputTokens tokenizeText(const QString &text, const QString &logicalPath);

private:
    InputTokens tokenizeFile(const QString &path, const QString &logicalPath);
    // Packs the rows of TEXT into DOC. Fails when a match run of the token
    // pattern fails (for instance on its time limit).
    Status packDocument(const QString &text, DocumentTokens *doc);

    std::shared_ptr<const TokenizerSetup> m_setup;
    std::unique_ptr<class TokenDefinitionFilters> m_filters;
    TokenEntries m_rows;
};

// Runs INPUT_TOKENIZER.tokenize for the inputs 0..count-1 on THREADS threads
// (each with its own InputTokenizer), at most WINDOW inputs ahead of the
// consumer, and gives the results back in input order through take(). With
// THREADS at most 1 nothing runs in the background: take() tokenises the
// input itself. The destructor stops the threads and waits for them.
class InputTokenizerPool
{
public:
    using Work = std::function<InputTokens(InputTokenizer &, int index)>;

    InputTokenizerPool(std::shared_ptr<const TokenizerSetup> setup, int count, int threads,
                       int window, Work work);
    ~InputTokenizerPool();
    InputTokenizerPool(const InputTokenizerPool &) = delete;
    InputTokenizerPool &operator=(const InputTokenizerPool &) = delete;

    // The result of input INDEX; call with 0, 1, 2, ... in order.
    InputTokens take(int index);

private:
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
    std::vector<std::unique_ptr<InputTokens>> m_done; // by index, until taken
};

// The reason given for a file whose reading ran out of memory.
extern const QString kOutOfMemory;

// The number of tokenising threads used when a build asks for "automatic".
int defaultTokenizerThreads();

} // namespace lexmera
