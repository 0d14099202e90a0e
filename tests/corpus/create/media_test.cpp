/*
 * Checks the step that links images, audio, video and transcript timings to a corpus file being
 * built. The MediaTest fixture creates a corpus file in out/ with the corpus, docs, full-text,
 * corpus_info and iav tables, and keeps the source files in src/. Each test fills the
 * MediaStepInput, whose corpus_path SetUp has already set, and then runs attach(). Results are
 * read back from iav_assets and iav_segments, and from the media folder that mediaFolderForCorpus
 * places beside the corpus file. Tests without the fixture cover the folder name, the table
 * helpers, sidecar parsing and the checks made before a build.
 */
#include "corpus/create/media_attach.h"

#include "../../test_files.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/media_tables.h"
#include "corpus/tables/schema.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

// gtest picks up this overload for QString values, so a failed comparison prints the quoted text.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString sha256Hex(const QByteArray &bytes)
{
    // Lowercase hex, as toHex writes it, so it can be compared with the sha256 column directly.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A corpus file with the tables the media step touches, and source files in
// a folder of their own.
class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("src");
        QDir(dir.path()).mkpath("out");
        // The corpus lies in out/, so its media folder, out/my_corpus_iav, never mixes with the
        // sources in src/.
        corpusPath = dir.filePath("out/my_corpus.db");
        auto opened = SqliteDb::open(corpusPath, SqliteDb::Mode::ReadWriteCreate);
        ASSERT_TRUE(opened.ok());
        db = std::move(opened.value());
        // As the creator runs: no journal, no waiting for the disk.
        ASSERT_TRUE(db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF").ok());
        ASSERT_TRUE(schema::createCorpusTable(db).ok());
        ASSERT_TRUE(schema::createDocsTable(db).ok());
        ASSERT_TRUE(schema::createFullTextTables(db).ok());
        // One corpus_info row with an empty media_support, so a test can see whether attach sets
        // it to iav or leaves it empty.
        ASSERT_TRUE(db.exec("CREATE TABLE corpus_info (full_name TEXT, media_support TEXT);"
                            "INSERT INTO corpus_info VALUES ('c', '')")
                        .ok());
        ASSERT_TRUE(create_iav_tables(db).ok());
        // attach() takes the corpus path from input, so every test starts with it set.
        input.corpus_path = corpusPath;
    }

    QString source(const QString &name, const QByteArray &content)
    {
        return writeTestFile(dir.filePath("src/" + name), content);
    }

    QString mediaFile(const QString &relative) const
    {
        // Resolves a place inside the media folder whether or not the file exists yet.
        return QDir(mediaFolderForCorpus(corpusPath)).filePath(relative);
    }

    QByteArray readMedia(const QString &relative) const
    {
        QFile f(mediaFile(relative));
        // A missing file reads as an empty array, so the comparison fails instead of the test
        // stopping.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Document DOC_ID with the token rows (type, type_ws) in order; offsets as
    // the creator writes them.
    void addTokens(qint64 docId, const QVector<QPair<QString, QString>> &rows)
    {
        // Row ids are docId * 100 + i, which keeps documents apart as long as each has fewer than
        // 100 tokens; pos and headword stay empty.
        auto corpus = db.prepare("INSERT INTO corpus (id, doc_id, doc_token_id, type, type_lc, "
                                 "type_ws, pos, headword) VALUES (?, ?, ?, ?, ?, ?, '', '')");
        auto offsets = db.prepare("INSERT INTO doc_token_offsets VALUES (?, ?, ?, ?)");
        ASSERT_TRUE(corpus.ok() && offsets.ok());
        qint64 pos = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const QString &type = rows[i].first;
            const QString &ws = rows[i].second;
            corpus->bindAll({docId * 100 + i, docId, i, type, type.toLower(), ws});
            ASSERT_TRUE(corpus->run());
            // A token spans its text and its trailing whitespace, counted in code points rather
            // than UTF-16 units. For kTranscriptTokens the rows get 0..0, 0..6, 6..15 and 15..18.
            const qint64 length = (type + ws).toUcs4().size();
            // Offset row: doc id, token index, start, end.
            offsets->bindAll({docId, i, pos, pos + length});
            ASSERT_TRUE(offsets->run());
            pos += length;
        }
    }

    // Runs the media step on the fixture's db and input; the tests read the bool as whether any
    // media was linked.
    Result<bool> attach() { return attach_auto_detected_media(db, input); }

    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        // A failure records an expectation and returns an invalid QVariant, so toInt gives 0 and
        // toString gives an empty string instead of a crash.
        auto v = db.scalar(sql, values);
        EXPECT_TRUE(v.ok()) << sql.toStdString();
        return v.ok() ? *v : QVariant();
    }

    QTemporaryDir dir;
    QString corpusPath;
    SqliteDb db;
    MediaStepInput input;
};

// The rendered transcript "Hello world\n!!\nBye": three segments, the second of
// punctuation only.
SrtSegments transcriptSegments()
{
    // Each segment gives its ordinal, start and end seconds, label, and character range in the
    // rendered text. Hello world is 0..11; !! is 12..14, after the newline at 11; Bye is 15..18.
    // The tests expect the ordinals 1, 3 and 4 back unchanged in segment_ordinal.
    SrtSegments segments;
    segments.append({1, 1.0, 2.5, "Hello world", 0, 11});
    segments.append({3, 3.0, 4.0, "!!", 12, 14});
    segments.append({4, 4.0, 5.25, "Bye", 15, 18});
    return segments;
}

// Token 0 is empty, and world carries the newlines and !! as its whitespace. So the !! segment
// touches only whitespace, and the tests expect it to map to no token.
const QVector<QPair<QString, QString>> kTranscriptTokens = {
    {"", ""}, {"Hello", " "}, {"world", "\n!!\n"}, {"Bye", ""}};

} // namespace

TEST(MediaFolder, NamedAfterTheCorpusFile)
{
    // Only the final .db gives way to _iav; the dot inside x.y stays.
    EXPECT_EQ(mediaFolderForCorpus("/data/corpora/my_corpus.db"), "/data/corpora/my_corpus_iav");
    EXPECT_EQ(mediaFolderForCorpus("/data/x.y.db"), "/data/x.y_iav");
}

TEST(MediaTables, SchemaAndFlag)
{
    // A fresh in-memory database has no iav tables and no asset of any type.
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    EXPECT_FALSE(has_iav_schema(*db));
    EXPECT_FALSE(has_iav_asset_type(*db, ASSET_TYPE_IMAGE));
    ASSERT_TRUE(create_iav_tables(*db).ok());
    ASSERT_TRUE(create_iav_tables(*db).ok()); // drops first
    EXPECT_TRUE(has_iav_schema(*db));
    EXPECT_FALSE(has_iav_asset_type(*db, ASSET_TYPE_IMAGE));
    // For each index that create_iav_tables makes, the lookup must return a row.
    for (const char *index :
         {"iav_assets_thumbnail_idx", "iav_doc_mapping_doc_idx", "iav_doc_mapping_asset_idx",
          "iav_segments_doc_asset_idx", "iav_segments_doc_token_idx"})
        EXPECT_TRUE(db->scalar("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?", {index})
                        ->isValid())
            << index;

    IavAsset bad;
    bad.asset_type = "pdf";
    bad.storage_mode = STORAGE_MODE_URL;
    // An asset type outside the known ones is refused on insert.
    EXPECT_FALSE(insert_iav_asset(*db, bad).ok());
    IavAsset image;
    image.asset_type = ASSET_TYPE_IMAGE;
    image.storage_mode = STORAGE_MODE_URL;
    image.url = "https://example.org/a.png";
    // In fresh tables, the first asset and the first mapping of doc 0 to asset 1 each get id 1.
    EXPECT_EQ(*insert_iav_asset(*db, image), 1);
    EXPECT_TRUE(has_iav_asset_type(*db, ASSET_TYPE_IMAGE));
    EXPECT_EQ(*insert_iav_doc_mapping(*db, 0, 1), 1);
    EXPECT_FALSE(insert_iav_doc_mapping(*db, 0, 1).ok()); // unique link
    // created_at is filled without being given, and it holds a time.
    EXPECT_TRUE(db->scalar("SELECT created_at FROM iav_assets")->toString().contains(":"));

    // Until corpus_info has the column, set_media_support reports it missing and creates nothing.
    const Status missing = set_media_support(*db, MEDIA_SUPPORT_IAV);
    EXPECT_EQ(missing.error().message, "corpus_info.media_support column is missing.");
    ASSERT_TRUE(db->exec("CREATE TABLE corpus_info (media_support TEXT); "
                         "INSERT INTO corpus_info VALUES (NULL)")
                    .ok());
    ASSERT_TRUE(set_media_support(*db, MEDIA_SUPPORT_IAV).ok());
    EXPECT_EQ(db->scalar("SELECT media_support FROM corpus_info")->toString(), "iav");
}

TEST_F(MediaTest, NoMediaLeavesTheFlagEmpty)
{
    // The image is matched to other.txt, which is not an added source, so nothing is linked. Both
    // runs succeed with false, write no asset, leave media_support empty and create no media
    // folder.
    input.added_sources = QStringList{"/in/a.txt"};
    input.auto_image_matches.insert("/in/other.txt", {source("x.png", "png"), ""});
    ASSERT_TRUE(attach().ok());
    EXPECT_FALSE(*attach());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM iav_assets").toInt(), 0);
    EXPECT_EQ(scalar("SELECT media_support FROM corpus_info").toString(), "");
    EXPECT_FALSE(QFileInfo::exists(mediaFolderForCorpus(corpusPath)));
}

TEST_F(MediaTest, ImageLinkedWithDefaultPlace)
{
    const QByteArray png = "\x89PNG fake image";
    const QString image = source("a.png", png);
    const QString music = source("tune.weird-ext", "bytes");
    // Doc 0 is a.txt, the first added source. Both documents name the same image with no place, so
    // it is copied once to images/a.png and gets one asset row per document.
    input.added_sources = QStringList{"/in/a.txt", "/in/b.txt"};
    input.auto_image_matches.insert("/in/a.txt", {image, ""});
    input.auto_image_matches.insert("/in/b.txt", {image, ""}); // same place: one copy
    // An explicit place is kept as given, and the unknown extension gives
    // application/octet-stream.
    input.auto_audio_matches.insert("/in/a.txt", {music, "sounds/x/tune.weird-ext"});
    // The video's document is not among the added sources, so no video is copied.
    input.auto_video_matches.insert("/in/skipped.txt", {source("v.mp4", "v"), ""});
    const Result<bool> linked = attach();
    ASSERT_TRUE(linked.ok()) << linked.error().text().toStdString();
    EXPECT_TRUE(*linked);

    auto assets = get_iav_assets_for_doc(db, 0);
    ASSERT_TRUE(assets.ok());
    ASSERT_EQ(assets->size(), 2);
    // Doc 0's assets come back with the image before the audio.
    const QVariantMap &a = assets->at(0);
    EXPECT_EQ(a["asset_type"].toString(), "image");
    EXPECT_EQ(a["storage_mode"].toString(), "relative_path");
    EXPECT_EQ(a["relative_path"].toString(), "images/a.png");
    EXPECT_EQ(a["title"].toString(), "a");
    EXPECT_EQ(a["original_name"].toString(), "a.png");
    EXPECT_EQ(a["description"].toString(), "Image linked to a.txt");
    EXPECT_EQ(a["asset_role"].toString(), "primary");
    EXPECT_EQ(a["mime_type"].toString(), "image/png");
    EXPECT_EQ(a["byte_size"].toLongLong(), png.size());
    EXPECT_EQ(a["sha256"].toString(), sha256Hex(png));
    EXPECT_FALSE(a.contains("blob_data"));
    const QVariantMap &audio = assets->at(1);
    EXPECT_EQ(audio["relative_path"].toString(), "sounds/x/tune.weird-ext");
    EXPECT_EQ(audio["asset_role"].toString(), "audio_track");
    EXPECT_EQ(audio["mime_type"].toString(), "application/octet-stream");
    EXPECT_EQ(get_iav_assets_for_doc(db, 0, ASSET_TYPE_AUDIO)->size(), 1);

    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM iav_assets WHERE relative_path = 'images/a.png'").toInt(), 2);
    EXPECT_EQ(QDir(mediaFolderForCorpus(corpusPath) + "/images").entryList(QDir::Files).size(), 1);
    EXPECT_EQ(readMedia("images/a.png"), png);
    // The copy keeps the source file's modification time.
    EXPECT_EQ(QFileInfo(mediaFile("images/a.png")).lastModified(), QFileInfo(image).lastModified());
    EXPECT_FALSE(QFileInfo::exists(mediaFile("video/v.mp4")));
    EXPECT_EQ(scalar("SELECT media_support FROM corpus_info").toString(), "iav");
}

TEST_F(MediaTest, StaleOrForeignFileAtTheTargetIsNeverReused)
{
    // new picture and old picture are both 11 bytes, so a size match alone would take a.png for
    // the same file. The test expects a.png and a_2.png to stay untouched and the copy to land at
    // a_3.png.
    const QString image = source("a.png", "new picture");
    QDir().mkpath(mediaFile("images"));
    struct Existing
    {
        const char *place;
        QByteArray content;
    };
    // Same size but other bytes, then other size, then the identical file.
    for (const Existing &e :
         {Existing{"images/a.png", "old picture"}, Existing{"images/a_2.png", "foreign"}})
        writeTestFile(mediaFile(e.place), e.content);
    input.added_sources = QStringList{"/in/a.txt"};
    input.auto_image_matches.insert("/in/a.txt", {image, ""});
    ASSERT_TRUE(attach().ok());
    EXPECT_EQ(scalar("SELECT relative_path FROM iav_assets").toString(), "images/a_3.png");
    EXPECT_EQ(readMedia("images/a.png"), "old picture");
    EXPECT_EQ(readMedia("images/a_2.png"), "foreign");
    EXPECT_EQ(readMedia("images/a_3.png"), "new picture");

    // A rebuild finds its own copy again instead of adding a fourth.
    ASSERT_TRUE(create_iav_tables(db).ok());
    // create_iav_tables has dropped the asset rows, but a_3.png, with the same bytes, is found and
    // used again, so no a_4.png appears.
    ASSERT_TRUE(attach().ok());
    EXPECT_EQ(scalar("SELECT relative_path FROM iav_assets").toString(), "images/a_3.png");
    EXPECT_FALSE(QFileInfo::exists(mediaFile("images/a_4.png")));

    // An identical file already at the place is used as it is.
    const Result<StoredMediaFile> same = store_media_file(
        mediaFolderForCorpus(corpusPath), source("b.png", "old picture"), "images/a.png");
    // Given identical bytes, store_media_file returns the existing place and its hash without a
    // new copy.
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same->relative_path, "images/a.png");
    EXPECT_EQ(same->sha256, sha256Hex("old picture"));
}

TEST_F(MediaTest, PlacesOutsideTheMediaFolderAreRefused)
{
    const QString image = source("a.png", "img");
    // Steps up out of the folder, an absolute path and a drive-letter path are each refused, and
    // nothing is written beside out/.
    for (const QString &place : {QString("../escape.png"), QString("images/../../escape.png"),
                                 dir.filePath("abs.png"), QString("C:/x.png")}) {
        const auto stored = store_media_file(mediaFolderForCorpus(corpusPath), image, place);
        EXPECT_FALSE(stored.ok()) << place.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/escape.png")));
    // A source that does not exist fails as well.
    const auto missing = store_media_file(mediaFolderForCorpus(corpusPath),
                                          dir.filePath("none.png"), "images/none.png");
    EXPECT_FALSE(missing.ok());
}

TEST_F(MediaTest, TranscriptAudioAndVideoCarryTheSegments)
{
    // Doc 0 needs tokens and offsets so the segments can be mapped to token ranges.
    addTokens(0, kTranscriptTokens);
    const QString srt = "/in/talk.srt";
    TranscriptRecord record;
    record.segments = transcriptSegments();
    record.media.source_audio_path = source("talk.mp3", "audio bytes");
    record.media.source_video_path = source("talk.mp4", "video bytes");
    input.added_sources = QStringList{srt};
    input.transcripts.insert(srt, record);
    const Result<bool> linked = attach();
    ASSERT_TRUE(linked.ok()) << linked.error().text().toStdString();

    // The audio asset comes first (id 1) and the video second (id 2), which is why the loop below
    // reads assets 1 and 2.
    auto assets = get_iav_assets_for_doc(db, 0);
    ASSERT_EQ(assets->size(), 2);
    EXPECT_EQ(assets->at(0)["asset_type"].toString(), "audio");
    EXPECT_EQ(assets->at(0)["relative_path"].toString(), "audio/talk.mp3");
    EXPECT_EQ(assets->at(0)["description"].toString(), "Audio linked to SRT transcript talk.srt");
    EXPECT_EQ(assets->at(0)["notes"].toString(), "source_srt=/in/talk.srt");
    EXPECT_EQ(assets->at(1)["asset_type"].toString(), "video");
    EXPECT_EQ(assets->at(1)["relative_path"].toString(), "video/talk.mp4");
    EXPECT_EQ(assets->at(1)["asset_role"].toString(), "video_track");

    for (qint64 assetId : {1, 2}) {
        auto stmt = db.prepare("SELECT segment_ordinal, token_start, token_end, time_start, "
                               "time_end, label FROM iav_segments WHERE asset_id = ? "
                               "ORDER BY segment_id");
        stmt->bind(1, int64_t(assetId));
        QStringList got;
        while (stmt->step() == Statement::Step::Row) {
            QStringList cells;
            for (int i = 0; i < 6; ++i)
                cells.append(stmt->isNull(i) ? "NULL" : stmt->value(i).toString());
            got.append(cells.join('|'));
        }
        // Both assets carry the same three rows. !! has a NULL token range, Hello world spans
        // tokens 1..2, Bye is token 3, and the times keep their decimals.
        EXPECT_EQ(got, QStringList(
                           {"1|1|2|1|2.5|Hello world", "3|NULL|NULL|3|4|!!", "4|3|3|4|5.25|Bye"}));
    }

    struct Lookup
    {
        qint64 token;
        int expected;
    };
    // In doc 0, asset 1, the empty token 0 and the absent token 9 match nothing, tokens 1 and 2
    // find Hello world, and token 3 finds Bye.
    for (const Lookup &l : {Lookup{0, 0}, Lookup{1, 1}, Lookup{2, 1}, Lookup{3, 1}, Lookup{9, 0}}) {
        auto found = get_matching_iav_segments_for_token(db, 0, 1, l.token);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found->size(), l.expected) << l.token;
    }
    EXPECT_EQ(get_matching_iav_segments_for_token(db, 0, 1, 3)->first()["label"].toString(), "Bye");
}

TEST_F(MediaTest, SidecarLinksAUrlVideo)
{
    addTokens(0, kTranscriptTokens);
    // The sidecar starts with a UTF-8 byte order mark, pads its values with spaces, mixes case and
    // has an unknown key. The asset shows the values trimmed, playback_mode lowercased and the
    // extra key ignored.
    const QString json = source("talk.json", "\xEF\xBB\xBF{\"asset_type\": \" Video \", "
                                             "\"url\": \" https://youtu.be/x \", "
                                             "\"playback_mode\": \"YouTube \", \"extra\": 1}");
    TranscriptRecord record;
    record.segments = transcriptSegments();
    record.media.source_json_path = json;
    input.added_sources = QStringList{"/in/talk.srt"};
    input.transcripts.insert("/in/talk.srt", record);
    ASSERT_TRUE(attach().ok());
    auto assets = get_iav_assets_for_doc(db, 0);
    ASSERT_EQ(assets->size(), 1);
    const QVariantMap &v = assets->first();
    EXPECT_EQ(v["storage_mode"].toString(), "url");
    EXPECT_EQ(v["url"].toString(), "https://youtu.be/x");
    EXPECT_EQ(v["title"].toString(), "talk");
    EXPECT_EQ(v["original_name"].toString(), "talk.json");
    EXPECT_EQ(v["mime_type"].toString(), "text/uri-list");
    EXPECT_EQ(v["notes"].toString(),
              "source_srt=/in/talk.srt; source_json=" + json + "; playback_mode=youtube");
    // A URL asset has no file bytes, so sha256 stays NULL, yet the three segments are still stored
    // for it.
    EXPECT_TRUE(v["sha256"].isNull());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM iav_segments").toInt(), 3);
}

TEST(MediaSidecar, RefusesIncompleteOrWrongSidecars)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *json;
        const char *expectedTail;
    };
    // Missing fields are listed together in the fixed order asset_type, url, playback_mode. A null
    // asset_type is reported as empty, and asset_type is lowercased before it is compared.
    const Case cases[] = {
        {R"({"asset_type": "video", "playback_mode": "youtube"})", ": missing field(s): url"},
        {R"({})", ": missing field(s): asset_type, url, playback_mode"},
        {R"({"asset_type": null, "url": "u", "playback_mode": "youtube"})",
         ": asset_type must be 'video', got ''"},
        {R"({"asset_type": "Audio", "url": "u", "playback_mode": "youtube"})",
         ": asset_type must be 'video', got 'audio'"},
        {R"({"asset_type": "video", "url": "  ", "playback_mode": "youtube"})",
         ": url must not be empty"},
        {R"({"asset_type": "video", "url": "u", "playback_mode": "vimeo"})",
         ": playback_mode must be 'youtube', got 'vimeo'"},
    };
    for (const Case &c : cases) {
        // The same path is rewritten for each case, and every message begins with it.
        const QString path = writeTestFile(dir.filePath("s.json"), c.json);
        const auto parsed = parse_srt_url_sidecar(path);
        ASSERT_FALSE(parsed.ok()) << c.json;
        EXPECT_EQ(parsed.error().message, path + c.expectedTail);
    }
    // JSON that does not parse fails as well.
    EXPECT_FALSE(parse_srt_url_sidecar(writeTestFile(dir.filePath("bad.json"), "{not json")).ok());
}

TEST_F(MediaTest, TranscriptWithoutOffsetsFailsInsteadOfMislinking)
{
    // Without doc_token_offsets no segment can be tied to tokens, so attach must fail rather than
    // store segments with no token range.
    ASSERT_TRUE(db.exec("DROP TABLE doc_token_offsets").ok());
    TranscriptRecord record;
    record.segments = transcriptSegments();
    record.media.source_audio_path = source("talk.mp3", "audio");
    input.added_sources = QStringList{"/in/talk.srt"};
    input.transcripts.insert("/in/talk.srt", record);
    EXPECT_FALSE(attach().ok());
}

TEST(MediaValidation, RefusesSegmentsThatCannotBeMapped)
{
    TranscriptMedia audio;
    audio.source_audio_path = "/in/talk.mp3";
    TranscriptMedia sidecar;
    sidecar.source_json_path = "/in/talk.json";
    // An SRT with an empty TranscriptMedia counts as having no media; talk.srt brings audio and
    // yt.srt a URL sidecar.
    const QMap<QString, TranscriptMedia> none{{"/in/plain.srt", TranscriptMedia()}};
    const QMap<QString, TranscriptMedia> withAudio{{"/in/plain.srt", TranscriptMedia()},
                                                   {"/in/talk.srt", audio}};
    const QMap<QString, TranscriptMedia> withSidecar{{"/in/yt.srt", sidecar}};

    struct Case
    {
        const char *name;
        bool fullText;
        bool rowMode;
        QMap<QString, TranscriptMedia> srt;
        QStringList whisper;
        bool ok;
        QString listed;
    };
    // SRT media and whisper sources both need full text and no row mode. A failure names the
    // offending source in detail, and its message speaks of per line when full text is on and of
    // full text otherwise.
    const Case cases[] = {
        {"no media, no full text", false, false, none, {}, true, ""},
        {"no media, row mode", true, true, none, {}, true, ""},
        {"audio with full text", true, false, withAudio, {}, true, ""},
        {"audio without full text", false, false, withAudio, {}, false, "/in/talk.srt"},
        {"sidecar without full text", false, false, withSidecar, {}, false, "/in/yt.srt"},
        {"audio in row mode", true, true, withAudio, {}, false, "/in/talk.srt"},
        {"speech without full text", false, false, none, {"/in/x.wav"}, false, "/in/x.wav"},
        {"speech in row mode", true, true, none, {"/in/x.wav"}, false, "/in/x.wav"},
    };
    for (const Case &c : cases) {
        const Status s = validate_media_build(c.fullText, c.rowMode, c.srt, c.whisper);
        EXPECT_EQ(s.ok(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(s.error().detail, c.listed) << c.name;
            EXPECT_TRUE(s.error().message.contains(c.fullText ? "per line" : "full text"))
                << c.name;
        }
    }
}
