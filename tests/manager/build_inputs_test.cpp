// Media matching of the raw-files builder and the `info` records it passes on.
#include "manager/build_inputs.h"

#include "../test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace lexmera;

namespace {

// Text extensions handed to match_media_files. The "doc.PDF" case shows they match without regard
// to case.
const QStringList kText = {".txt", ".docx", ".pdf"};

// Each case names its files relative to a temporary folder that exists only inside the loop. The
// check therefore receives a function that turns those relative names into that folder's absolute
// paths.
struct MatchCase
{
    const char *name;
    QStringList files; // relative to the temporary folder, in list order
    std::function<void(const MediaMatchingResult &, const std::function<QString(QString)> &)> check;
};

} // namespace

TEST(MediaMatching, TableOfSelections)
{
    using P = std::function<QString(QString)>;
    const MatchCase cases[] = {
        {"sidecar wins over the local video and the video is reported",
         {"talk.srt", "talk.json", "talk.wmv"},
         [](const MediaMatchingResult &r, const P &p) {
             // Only the subtitle becomes a corpus file. Its JSON sidecar and the video are
             // attached as media, not listed.
             EXPECT_EQ(r.corpus_files, QStringList{p("talk.srt")});
             const AutoSrtDocument doc = r.auto_srt_documents.value(p("talk.srt"));
             EXPECT_EQ(doc.source_srt_path, p("talk.srt"));
             EXPECT_EQ(doc.media.source_json_path, p("talk.json"));
             // When a JSON sidecar is present, the local video is dropped: both video fields stay
             // empty and one warning names all three files.
             EXPECT_TRUE(doc.media.source_video_path.isEmpty());
             EXPECT_TRUE(doc.media.target_relative_path.isEmpty());
             ASSERT_EQ(r.warnings.size(), 1);
             EXPECT_EQ(r.warnings[0], "Ignored local video match because a JSON sidecar was also "
                                      "selected for the SRT file:\n" +
                                          p("talk.srt") + "\nJSON sidecar: " + p("talk.json") +
                                          "\nLocal video: " + p("talk.wmv"));
         }},
        {"subtitle with its audio and video",
         {"a/talk.srt", "a/talk.mp3", "a/talk.wmv", "b/other.txt"},
         [](const MediaMatchingResult &r, const P &p) {
             // Targets are "audio/" or "video/" followed by the path relative to the selection's
             // common root. Here b/other.txt makes the temporary folder the root, so "a/" is kept.
             const TranscriptMedia m = r.auto_srt_documents.value(p("a/talk.srt")).media;
             EXPECT_EQ(m.source_audio_path, p("a/talk.mp3"));
             EXPECT_EQ(m.source_audio_target_relative_path, "audio/a/talk.mp3");
             EXPECT_EQ(m.source_video_path, p("a/talk.wmv"));
             EXPECT_EQ(m.target_relative_path, "video/a/talk.wmv");
             EXPECT_TRUE(r.warnings.isEmpty());
         }},
        {"keys compare without letter case",
         {"a/talk.txt", "a/TALK.PNG"},
         [](const MediaMatchingResult &r, const P &p) {
             EXPECT_EQ(r.corpus_files, QStringList{p("a/talk.txt")});
             ASSERT_TRUE(r.auto_image_matches.contains(p("a/talk.txt")));
             const MediaMatch m = r.auto_image_matches.value(p("a/talk.txt"));
             EXPECT_EQ(m.source_path, p("a/TALK.PNG"));
             // With only a/ files selected, the common root is "a", giving "images/TALK.PNG" and
             // not "images/a/TALK.PNG".
             EXPECT_EQ(m.target_relative_path, "images/TALK.PNG") << "relative to the common root";
         }},
        {"files in different folders do not match",
         {"a/talk.txt", "b/talk.png"},
         [](const MediaMatchingResult &r, const P &) {
             // Matching needs the same folder as well as the same stem, and a miss of this kind
             // adds no warning.
             EXPECT_TRUE(r.auto_image_matches.isEmpty());
             EXPECT_TRUE(r.warnings.isEmpty());
         }},
        {"two images for one text are ambiguous",
         {"x.txt", "x.png", "x.jpg", "x.wav"},
         [](const MediaMatchingResult &r, const P &p) {
             // Two images means no image is chosen, but the single audio file is still matched.
             // The warning lists the images in selection order.
             EXPECT_TRUE(r.auto_image_matches.isEmpty());
             EXPECT_EQ(r.auto_audio_matches.value(p("x.txt")).target_relative_path, "audio/x.wav");
             ASSERT_EQ(r.warnings.size(), 1);
             EXPECT_EQ(r.warnings[0], "Ambiguous image match skipped for " + p("x.txt") +
                                          "\nMatching images:\n" + p("x.png") + "\n" + p("x.jpg"));
         }},
        {"a text beside its subtitle is left out",
         {"x.txt", "x.srt", "y.txt"},
         [](const MediaMatchingResult &r, const P &p) {
             // x.txt is dropped because x.srt was also selected. y.txt has no subtitle and stays.
             EXPECT_EQ(r.corpus_files, QStringList({p("x.srt"), p("y.txt")}));
             ASSERT_EQ(r.warnings.size(), 1);
             EXPECT_EQ(r.warnings[0],
                       "Ignored text file because a matching SRT file was also selected:\n" +
                           p("x.txt"));
         }},
        {"audio only: every file is transcribed and matched to itself",
         {"one.wav", "sub/two.mp3"},
         [](const MediaMatchingResult &r, const P &p) {
             // A selection with only audio gives no corpus files. Each audio file is queued for
             // whisper and matched to itself under "audio/" plus its relative path.
             EXPECT_TRUE(r.corpus_files.isEmpty());
             EXPECT_EQ(r.auto_whisper_audio_files, QStringList({p("one.wav"), p("sub/two.mp3")}));
             EXPECT_EQ(r.auto_audio_matches.value(p("sub/two.mp3")).target_relative_path,
                       "audio/sub/two.mp3");
             EXPECT_EQ(r.auto_audio_matches.value(p("one.wav")).source_path, p("one.wav"));
         }},
        {"audio only with repeated stems transcribes nothing",
         {"one.wav", "two.mp3", "sub/one.flac", "sub/Two.ogg"},
         [](const MediaMatchingResult &r, const P &) {
             // Stems are compared across folders and without regard to case: one.wav clashes with
             // sub/one.flac, and two.mp3 with sub/Two.ogg. The warning lists each stem once, in
             // lower case.
             EXPECT_TRUE(r.auto_whisper_audio_files.isEmpty());
             EXPECT_TRUE(r.auto_audio_matches.isEmpty());
             EXPECT_EQ(r.warnings, QStringList{"Whisper audio-only corpus creation requires unique "
                                               "audio stems.\nDuplicate stem(s): one, two"});
         }},
        {"unknown types and unmatched media are left out silently",
         {"notes.xyz", "lonely.png", "doc.PDF", "doc.json"},
         [](const MediaMatchingResult &r, const P &p) {
             // .xyz is not accepted, lonely.png has no text partner, and doc.json only pairs with
             // a subtitle, so none of them adds a row or a warning.
             EXPECT_EQ(r.corpus_files, QStringList{p("doc.PDF")});
             EXPECT_TRUE(r.auto_image_matches.isEmpty());
             EXPECT_TRUE(r.warnings.isEmpty());
         }},
        {"ambiguous sidecars and audio of a subtitle",
         {"s.srt", "s.json", "S.JSON", "s.wav", "s.mp3"},
         [](const MediaMatchingResult &r, const P &p) {
             const TranscriptMedia m = r.auto_srt_documents.value(p("s.srt")).media;
             // Sidecars differing only in case are both candidates, and so are the two audio
             // files. Both matches are skipped, leaving the subtitle with no media and two
             // warnings.
             EXPECT_FALSE(m.hasMedia());
             ASSERT_EQ(r.warnings.size(), 2);
             EXPECT_EQ(r.warnings[0], "Ambiguous JSON sidecar match skipped for SRT file " +
                                          p("s.srt") + "\nMatching JSON files:\n" + p("s.json") +
                                          "\n" + p("S.JSON"));
             EXPECT_TRUE(r.warnings[1].startsWith("Ambiguous audio match skipped for SRT file "));
         }},
    };
    for (const MatchCase &c : cases) {
        // SCOPED_TRACE labels every failure below with the case name.
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so one case's files cannot match another case's.
        QTemporaryDir dir;
        QStringList listed;
        for (const QString &f : c.files)
            listed << writeTestFile(dir.filePath(f), "x");
        const P path = [&](const QString &rel) { return dir.filePath(rel); };
        c.check(match_media_files(listed, kText), path);
    }
}

TEST(MediaMatching, AcceptedExtensionsJoinTextAndMediaClasses)
{
    // ".TXT" is given in capitals, yet ".txt" is checked, so the given extensions are expected to
    // be lower-cased. The result is also expected sorted, with the media and sidecar extensions
    // added.
    const QStringList accepted = builderAcceptedExtensions({".TXT", ".csv"});
    EXPECT_TRUE(std::is_sorted(accepted.begin(), accepted.end()));
    for (const char *ext : {".txt", ".csv", ".srt", ".png", ".wav", ".wmv", ".json"})
        EXPECT_TRUE(accepted.contains(ext)) << ext;
    EXPECT_FALSE(accepted.contains(".mp4")) << "only .wmv video is matched";
}

TEST(BuildInfo, RecordsOfPageBuildsAndQuickCorpora)
{
    RawBuildChoices c;
    // This name is 20 characters long. The short name is expected to keep the first 16: "a name of
    // twenty".
    c.corpus_name = "a name of twenty chr";
    c.encoding = "latin_1";
    c.indexer = "simple_word_pos_headword_indexer";
    // For this pos/headword indexer, the given pattern is expected to be replaced by "\\s+".
    // simple_word_indexer keeps its pattern, as checked below.
    c.token_definition = tokenDefinitionForIndexer(c.indexer, "[\\p{L}]+");
    c.ignore_header = true;
    c.supports_full_regex = false;
    const CorpusInfoRecord info = raw_build_info(c);
    // The key order is part of the record.
    EXPECT_EQ(info.keys(),
              QStringList({"full_name", "short_name", "encoding", "token_definition",
                           "ignore_header", "ignore_items", "number_replace", "format",
                           "indexer_type", "indexer", "supports_full_regex", "available_in_repo"}));
    EXPECT_EQ(info.text("short_name"), "a name of twenty");
    EXPECT_EQ(info.text("token_definition"), "\\s+");
    EXPECT_EQ(info.text("indexer_type"), "type_pos_headword");
    EXPECT_EQ(info.value("ignore_header"), QVariant(true));
    // The two flags are stored differently: ignore_header stays a bool true, supports_full_regex
    // false becomes the integer 0, and available_in_repo is the text "FALSE".
    EXPECT_EQ(info.value("supports_full_regex"), QVariant(0));
    EXPECT_EQ(info.text("available_in_repo"), "FALSE");

    EXPECT_EQ(indexerTypeFor("simple_word_indexer"), "type");
    EXPECT_EQ(indexerTypeFor("simple_word_bibertag_indexer"), "type_pos_headword");
    EXPECT_EQ(tokenDefinitionForIndexer("simple_word_indexer", "[a]+"), "[a]+");
    // Characters, not UTF-16 units: an astral letter counts once.
    const QString astral = QString::fromUcs4(U"\U0001D400bcdefghijklmnopq");
    EXPECT_EQ(shortCorpusName(astral), QString::fromUcs4(U"\U0001D400bcdefghijklmnop"));

    // The quick record leaves out ignore_header and ignore_items. It uses encoding utf_8_sig and
    // indexer_type "word".
    const CorpusInfoRecord quick = quick_corpus_info("quick_corpus_1", "[x]+");
    EXPECT_EQ(quick.keys(), QStringList({"full_name", "short_name", "encoding", "token_definition",
                                         "number_replace", "format", "indexer_type", "indexer",
                                         "supports_full_regex", "available_in_repo"}));
    EXPECT_EQ(quick.text("encoding"), "utf_8_sig");
    EXPECT_EQ(quick.text("indexer_type"), "word");
    EXPECT_EQ(quick.value("supports_full_regex"), QVariant(0));
    EXPECT_EQ(quick.value("number_replace"), QVariant(false));
}
