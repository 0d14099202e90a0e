// The byte-pair-encoding counter: rank table, ICU pre-tokeniser, and the two
// merge procedures (a scan for ordinary pieces, a heap for long ones).
#include "ai/bpe_tokenizer.h"

#include <QByteArray>
#include <QFile>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <queue>
#include <string>

// Outside any namespace, as the resource initialiser demands.
static void initTokenizerRanks()
{
    // Registers the compiled-in tokenizer_ranks resource so that the ":/tokenizers/" path below
    // can be opened; it runs inside the one-time initialiser of cl100k_base.
    Q_INIT_RESOURCE(tokenizer_ranks);
}

namespace lexmera {

namespace {

// Rank of a byte string not in the table, of a pair that cannot merge and of an empty slot. As the
// largest uint32_t, it loses every smallest-rank comparison.
constexpr uint32_t kNoRank = std::numeric_limits<uint32_t>::max();
// Longer pieces merge through the heap.
constexpr size_t kScanLimit = 256;

// The cl100k_base pre-tokeniser. White space is the Unicode White_Space
// property (ICU's \s leaves out U+000B and U+0085); contractions are spelt
// out in both cases as the rank table's source writes them.
const char16_t kCl100kPattern[] =
    u"'s|'S|'t|'T|'re|'rE|'Re|'RE|'ve|'vE|'Ve|'VE|'m|'M|'ll|'lL|'Ll|'LL|'d|'D"
    u"|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+"
    u"|\\p{N}{1,3}"
    u"| ?[^\\p{White_Space}\\p{L}\\p{N}]+[\\r\\n]*"
    u"|\\p{White_Space}*[\\r\\n]+"
    u"|\\p{White_Space}+(?!\\P{White_Space})"
    u"|\\p{White_Space}+";

// Appends the UTF-8 form of UTF-16 units [from, to); unpaired surrogates
// become U+FFFD.
void appendUtf8(std::string &out, const char16_t *s, int from, int to)
{
    for (int i = from; i < to; ++i) {
        uint32_t c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        // A high surrogate followed within the range by a low one forms one code point, and the
        // low unit is consumed: D83D DE00 gives U+1F600. Any other surrogate becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < to && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // UTF-8 length by code point: below 0x800 two bytes (U+00E9 gives C3 A9), below 0x10000
        // three, otherwise four; ASCII was handled above.
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

} // namespace

// The rank table: open addressing over a power-of-two array at most half
// full; a slot keeps the key's hash, so most probes compare no bytes. (A
// chained std::unordered_map spent a quarter of the counting time in lookups.)
class RankTable
{
public:
    // Capacity is the first power of two, at least 16, that reaches twice the entry count, so
    // probing always meets an empty slot. For example, 100,000 ranks give 262,144 slots.
    void build(std::string bytes, const std::vector<std::pair<size_t, size_t>> &spans,
               const std::vector<uint32_t> &ranks)
    {
        m_bytes = std::move(bytes);
        size_t capacity = 16;
        while (capacity < ranks.size() * 2)
            capacity *= 2;
        m_mask = capacity - 1;
        m_slots.assign(capacity, Slot{});
        for (size_t i = 0; i < ranks.size(); ++i) {
            const std::string_view key(m_bytes.data() + spans[i].first, spans[i].second);
            const uint64_t h = hash(key);
            size_t at = size_t(h) & m_mask;
            // Linear probing finds a key that is already present and overwrites it, so for a
            // repeated token the last rank read wins.
            while (m_slots[at].rank != kNoRank &&
                   !(m_slots[at].hash == h && keyOf(m_slots[at]) == key))
                at = (at + 1) & m_mask;
            m_slots[at] = Slot{h, uint32_t(spans[i].first), uint32_t(spans[i].second), ranks[i]};
        }
        m_size = ranks.size();
    }

    // Probes from the hash's low bits until it meets the key or an empty slot. Comparing the
    // stored hash and length first leaves memcmp to near-certain matches. A table that was never
    // built answers kNoRank.
    uint32_t find(std::string_view key) const
    {
        if (m_slots.empty())
            return kNoRank;
        const uint64_t h = hash(key);
        for (size_t at = size_t(h) & m_mask;; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.rank == kNoRank)
                return kNoRank;
            if (slot.hash == h && slot.length == key.size() &&
                std::memcmp(m_bytes.data() + slot.offset, key.data(), key.size()) == 0)
                return slot.rank;
        }
    }

    size_t size() const { return m_size; }

private:
    struct Slot
    {
        uint64_t hash = 0;
        uint32_t offset = 0;
        uint32_t length = 0;
        uint32_t rank = kNoRank;
    };

    // FNV-1a with a final mix, so the low bits that pick the slot are spread.
    static uint64_t hash(std::string_view key)
    {
        uint64_t h = 14695981039346656037ull;
        for (const char c : key) {
            h ^= uint8_t(c);
            h *= 1099511628211ull;
        }
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 32);
    }
    std::string_view keyOf(const Slot &slot) const
    {
        return std::string_view(m_bytes.data() + slot.offset, slot.length);
    }

    std::string m_bytes; // every token's bytes, back to back
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// The encoding's run-time state, held behind d: the rank table and the compiled pre-tokeniser.
// rank() is the one lookup used by both merge paths and by the whole-piece check.
struct BpeEncoding::Data
{
    RankTable ranks;
    std::unique_ptr<icu::RegexPattern> pattern;

    uint32_t rank(std::string_view piece) const { return ranks.find(piece); }
};

BpeEncoding::BpeEncoding(std::unique_ptr<Data> data) : d(std::move(data)) {}
BpeEncoding::~BpeEncoding() = default;

const BpeEncoding &BpeEncoding::cl100k_base()
{
    // Built on the first call by a static initialiser, which C++ runs once even with concurrent
    // callers. The object is never deleted, so the returned reference stays valid until exit.
    static const BpeEncoding *encoding = [] {
        initTokenizerRanks();
        auto data = std::make_unique<Data>();
        QFile file(QStringLiteral(":/tokenizers/cl100k_base.tiktoken"));
        QByteArray text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        // Q_ASSERT is compiled out when QT_NO_DEBUG is set. In that case a missing resource leaves
        // an empty table, and every piece of two or more bytes then counts one token per byte.
        Q_ASSERT(!text.isEmpty());
        // "base64 rank" lines.
        std::string bytes;
        std::vector<std::pair<size_t, size_t>> spans;
        std::vector<uint32_t> values;
        for (const QByteArray &line : text.split('\n')) {
            const int space = line.indexOf(' ');
            // A line with no space, or one that begins with a space, is skipped; this includes the
            // empty piece after the final newline.
            if (space <= 0)
                continue;
            const QByteArray token = QByteArray::fromBase64(line.left(space));
            spans.emplace_back(bytes.size(), size_t(token.size()));
            values.push_back(uint32_t(line.mid(space + 1).toUInt()));
            bytes.append(token.constData(), size_t(token.size()));
        }
        data->ranks.build(std::move(bytes), spans, values);
        UErrorCode status = U_ZERO_ERROR;
        data->pattern.reset(
            icu::RegexPattern::compile(icu::UnicodeString(kCl100kPattern), 0, status));
        Q_ASSERT(U_SUCCESS(status));
        return new BpeEncoding(std::move(data));
    }();
    return *encoding;
}

size_t BpeEncoding::rankCount() const
{
    return d->ranks.size();
}

template <typename OnPiece>
void BpeEncoding::forEachPiece(const QString &text, OnPiece &&onPiece) const
{
    // Empty text gives no pieces, and so does a pattern that failed to compile and stayed null.
    if (text.isEmpty() || !d->pattern)
        return;
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    // Read-only alias of the QString's buffer: no copy of the text.
    const icu::UnicodeString input(false, units, text.size());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(d->pattern->matcher(input, status));
    if (U_FAILURE(status))
        return;
    std::string piece;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status) || end <= start)
            continue;
        piece.clear();
        appendUtf8(piece, units, start, end);
        // The view points into the reused piece buffer, so ONPIECE must not keep it past the call.
        onPiece(std::string_view(piece));
    }
}

int64_t BpeEncoding::countTokens(const QString &text) const
{
    int64_t count = 0;
    forEachPiece(text, [&](std::string_view piece) { count += int64_t(countPiece(piece)); });
    return count;
}

std::vector<uint32_t> BpeEncoding::encode(const QString &text) const
{
    std::vector<uint32_t> tokens;
    forEachPiece(text, [&](std::string_view piece) {
        const std::vector<uint32_t> part = encodePiece(piece);
        tokens.insert(tokens.end(), part.begin(), part.end());
    });
    return tokens;
}

size_t BpeEncoding::countPiece(std::string_view piece) const
{
    // A piece of one byte, or one that is itself a token, counts as 1 without merging; the empty
    // piece counts 0.
    if (piece.size() <= 1 || d->rank(piece) != kNoRank)
        return piece.empty() ? 0 : 1;
    return encodePiece(piece).size();
}

// Returns the ranks of the tokens PIECE splits into: the whole piece's rank if it has one, else
// the result of repeatedly merging the adjacent pair with the lowest rank. The merging uses a
// linear scan up to kScanLimit bytes and a heap beyond, unless MERGE forces one of them.
std::vector<uint32_t> BpeEncoding::encodePiece(std::string_view piece, Merge merge) const
{
    std::vector<uint32_t> tokens;
    const size_t n = piece.size();
    if (n == 0)
        return tokens;
    const uint32_t whole = d->rank(piece);
    if (whole != kNoRank) {
        tokens.push_back(whole);
        return tokens;
    }
    std::vector<size_t> starts; // token boundaries after merging, plus n
    if (merge == Merge::Scan || (merge == Merge::Auto && n <= kScanLimit)) {
        // parts[i] = (start of part i, rank of part i joined with part i+1).
        std::vector<std::pair<size_t, uint32_t>> parts;
        // One entry per byte plus an end sentinel at n. The last real part has no right neighbour,
        // so its rank is kNoRank, and the sentinel lies outside the search range and is never
        // chosen.
        parts.reserve(n + 1);
        for (size_t i = 0; i + 1 < n; ++i)
            parts.emplace_back(i, d->rank(piece.substr(i, 2)));
        parts.emplace_back(n - 1, kNoRank);
        parts.emplace_back(n, kNoRank);
        // Computed before the erase. Once parts at and at+1 merge, the merged part ends at
        // parts[at+2] and its right neighbour at parts[at+3]; i + 3 past the end means there is no
        // neighbour.
        const auto joinedRank = [&](size_t i) {
            if (i + 3 >= parts.size())
                return kNoRank;
            return d->rank(piece.substr(parts[i].first, parts[i + 3].first - parts[i].first));
        };
        // Each round merges the lowest-ranked pair, the leftmost on ties because the test is
        // strict, until no pair has a rank. A round costs O(n), so one piece can cost O(n²). E.g.
        // "abcd" with ab 5, bc 7, cd 3: cd merges first, b's entry becomes the rank of "bcd", and
        // the merged part's entry becomes kNoRank.
        for (;;) {
            uint32_t best = kNoRank;
            size_t at = 0;
            for (size_t i = 0; i + 1 < parts.size(); ++i) {
                if (parts[i].second < best) {
                    best = parts[i].second;
                    at = i;
                }
            }
            if (best == kNoRank)
                break;
            if (at > 0)
                parts[at - 1].second = joinedRank(at - 1);
            parts[at].second = joinedRank(at);
            parts.erase(parts.begin() + long(at) + 1);
        }
        for (const auto &part : parts)
            starts.push_back(part.first);
    } else {
        // A doubly linked list of parts; the heap holds (rank, start) of each
        // pair, and an entry whose part has changed since is skipped.
        std::vector<size_t> begin(n), next(n), prev(n);
        std::vector<uint32_t> version(n, 0);
        std::vector<bool> alive(n, true);
        // Parts are named by their first byte, so begin[i] stays i. next and prev link the live
        // parts, with n meaning none.
        for (size_t i = 0; i < n; ++i) {
            begin[i] = i;
            next[i] = i + 1; // n: none
            prev[i] = i == 0 ? n : i - 1;
        }
        const auto endOf = [&](size_t i) { return next[i] == n ? n : begin[next[i]]; };
        struct Entry
        {
            uint32_t rank;
            size_t start;
            size_t part;
            uint32_t version;
            bool operator>(const Entry &o) const
            {
                // Lower rank comes first, then lower start, the same leftmost rule as the scan;
                // std::greater turns the priority_queue into a min-heap.
                return rank != o.rank ? rank > o.rank : start > o.start;
            }
        };
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
        const auto pairRank = [&](size_t i) {
            if (next[i] == n)
                return kNoRank;
            return d->rank(piece.substr(begin[i], endOf(next[i]) - begin[i]));
        };
        const auto push = [&](size_t i) {
            const uint32_t r = pairRank(i);
            if (r != kNoRank)
                heap.push({r, begin[i], i, version[i]});
        };
        for (size_t i = 0; i + 1 < n; ++i)
            push(i);
        while (!heap.empty()) {
            const Entry e = heap.top();
            heap.pop();
            // An entry is stale when its part was absorbed, changed after the push (version), or
            // has lost its right neighbour.
            if (!alive[e.part] || version[e.part] != e.version || next[e.part] == n)
                continue;
            const size_t i = e.part;
            const size_t j = next[i];
            // Part i absorbs its right neighbour j: j is unlinked and marked dead, so i now ends
            // where j ended.
            alive[j] = false;
            next[i] = next[j];
            if (next[j] != n)
                prev[next[j]] = i;
            // Bumping the versions of i and its left neighbour voids their older heap entries; the
            // pushes add entries with the new spans.
            ++version[i];
            push(i);
            if (prev[i] != n) {
                ++version[prev[i]];
                push(prev[i]);
            }
        }
        // Part 0 is never absorbed, since only right neighbours are, so walking next from 0 visits
        // every live part in order.
        for (size_t i = 0; i != n; i = next[i])
            starts.push_back(begin[i]);
        starts.push_back(n);
    }
    // Each final span is looked up again; a span that never merged is a single byte with whatever
    // rank the table holds for it.
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        tokens.push_back(d->rank(piece.substr(starts[k], starts[k + 1] - starts[k])));
    return tokens;
}

} // namespace lexmera
