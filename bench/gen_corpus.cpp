// lexmera-bench-gen: writes a synthetic corpus of plain-text files for the
// build benchmark. Word frequencies follow Zipf's law (exponent 1) over a
// fixed vocabulary of made-up lower-case words; sentences start with a
// capital and end with a full stop, some with a comma inside, and lines
// break every few sentences. The output depends only on the arguments.
// With --shuffle S the vocabulary stays that of SEED, but the words take
// their frequency ranks in an order drawn from S and the texts are drawn
// from S too: a corpus of the same words with other frequencies, as a
// reference corpus for a keyword run.
//
//   lexmera-bench-gen OUT_DIR TOKENS DOCUMENTS [VOCABULARY] [SEED] [--shuffle S]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// xorshift64*: small, fast and the same on every platform.
struct Rng
{
    uint64_t state;
    uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    int below(int n) { return int(next() % uint64_t(n)); }
};

} // namespace

int main(int argc, char **argv)
{
    // --shuffle S, anywhere; the rest are the positional arguments.
    uint64_t shuffle = 0;
    std::vector<char *> positional{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--shuffle" && i + 1 < argc)
            shuffle = uint64_t(std::atoll(argv[++i])) | 1;
        else
            positional.push_back(argv[i]);
    }
    argc = int(positional.size());
    argv = positional.data();
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s OUT_DIR TOKENS DOCUMENTS [VOCABULARY] [SEED] [--shuffle S]\n",
                     argv[0]);
        return 2;
    }
    const std::string outDir = argv[1];
    const long long tokens = std::atoll(argv[2]);
    const int documents = std::max(1, std::atoi(argv[3]));
    const int vocabulary = argc > 4 ? std::max(10, std::atoi(argv[4])) : 100000;
    Rng rng{argc > 5 ? uint64_t(std::atoll(argv[5])) | 1 : 0x9E3779B97F4A7C15ULL};

    const char *letters = "etaoinshrdlcumwfgypbvkjxqz";
    std::vector<std::string> words(static_cast<size_t>(vocabulary));
    for (std::string &w : words) {
        const int length = 2 + rng.below(9);
        for (int i = 0; i < length; ++i)
            w += letters[std::min(rng.below(26), rng.below(26))];
    }
    if (shuffle) {
        rng = Rng{shuffle};
        for (size_t i = words.size() - 1; i > 0; --i)
            std::swap(words[i], words[size_t(rng.below(int(i + 1)))]);
    }
    std::vector<double> cdf(static_cast<size_t>(vocabulary));
    double sum = 0.0;
    for (int r = 0; r < vocabulary; ++r) {
        sum += 1.0 / double(r + 1);
        cdf[size_t(r)] = sum;
    }
    for (double &c : cdf)
        c /= sum;

    const long long perDocument = tokens / documents;
    for (int d = 0; d < documents; ++d) {
        const long long count = perDocument + (d < tokens % documents ? 1 : 0);
        char name[64];
        std::snprintf(name, sizeof name, "/doc_%04d.txt", d);
        FILE *f = std::fopen((outDir + name).c_str(), "wb");
        if (!f) {
            std::perror(name);
            return 1;
        }
        std::string text;
        text.reserve(size_t(count) * 8);
        int inSentence = 0;
        int sentenceLength = 5 + rng.below(20);
        int sentences = 0;
        for (long long t = 0; t < count; ++t) {
            const double u = rng.unit();
            const size_t rank = size_t(std::lower_bound(cdf.begin(), cdf.end(), u) - cdf.begin());
            std::string word = words[std::min(rank, words.size() - 1)];
            if (inSentence == 0)
                word[0] = char(word[0] - 'a' + 'A');
            text += word;
            ++inSentence;
            if (inSentence == sentenceLength) {
                text += '.';
                inSentence = 0;
                sentenceLength = 5 + rng.below(20);
                text += (++sentences % 4 == 0) ? '\n' : ' ';
            } else {
                text += (rng.below(12) == 0) ? ", " : " ";
            }
        }
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return 0;
}
