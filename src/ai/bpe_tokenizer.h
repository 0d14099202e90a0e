// Byte-pair-encoding token counter: text is split by the encoding's
// pre-tokeniser pattern (ICU), each piece is taken as UTF-8 bytes and merged
// pair by pair in rank order until no adjacent pair has a rank; the pieces
// left are the tokens. Only the "cl100k_base" ranks are shipped (to_include/
// tokenizers, compiled into the library), so every model counts with them.
// Special-token texts count as ordinary text. Choosing the encoding by model
// name and the chat overheads live in token_counts.h.
//
// Threads: the encoding loads once, on first use from any thread, and is
// read-only afterwards; any thread may count at the same time.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace lexmera {

class BpeEncoding
{
public:
    // The shipped "cl100k_base" encoding (100,256 ranks).
    static const BpeEncoding &cl100k_base();

    // Number of tokens of TEXT. An unpaired surrogate counts as U+FFFD.
    int64_t countTokens(const QString &text) const;
    // The token ranks of TEXT, in order (what countTokens counts).
    std::vector<uint32_t> encode(const QString &text) const;

    // The merge of one piece of UTF-8 bytes. Pieces longer than a few hundred
    // bytes use a heap so that a huge run of letters stays n log n; the two
    // ways give the same tokens, which `Merge` lets a test compare.
    enum class Merge { Auto, Scan, Heap };
    std::vector<uint32_t> encodePiece(std::string_view piece, Merge merge = Merge::Auto) const;

    size_t rankCount() const;

    ~BpeEncoding();
    BpeEncoding(const BpeEncoding &) = delete;
    BpeEncoding &operator=(const BpeEncoding &) = delete;

private:
    struct Data;
    explicit BpeEncoding(std::unique_ptr<Data> data);
    template <typename OnPiece> void forEachPiece(const QString &text, OnPiece &&onPiece) const;
    size_t countPiece(std::string_view piece) const;

    std::unique_ptr<Data> d;
};

} // namespace lexmera
