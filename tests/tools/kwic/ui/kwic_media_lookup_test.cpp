// What a KWIC hit opens, decided from a media corpus built by the real
// creator: image, timed segment, whole audio or video, web segment, in that
// order, with the ambiguity, storage-mode and database messages; stored
// relative paths inside, outside and through symbolic links; the legacy web
// segments; the gallery's images of a page; and the display path.
#include "kwic_media_fixtures.h"

#include "base/global.h"
#include "tools/kwic/ui/kwic_media_lookup.h"
#include "tools/kwic/ui/media/media_paths.h"

#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::kwic;
using namespace lexmera::kwic_media_test;

namespace {

// The corpus is built once per suite because the real creator is costly. Each test changes only
// its own copy in m_dir, so edits never leak between tests or cases.
class MediaLookupTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_corpus = buildMediaCorpus(s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Copies the suite's corpus and its media folder to NAME.db in this test's directory and
    // returns the new database path.
    QString copy(const QString &name) { return copyCorpus(s_corpus, m_dir.path(), name); }
    // Returns the canonical path of a file under the corpus's media folder. QFileInfo gives an
    // empty string for a file that does not exist.
    QString media(const QString &corpus, const QString &rel)
    {
        return QFileInfo(mediaFolderForCorpus(corpus) + "/" + rel).canonicalFilePath();
    }

    static QTemporaryDir *s_dir;
    static QString s_corpus;
    QTemporaryDir m_dir;
};
QTemporaryDir *MediaLookupTest::s_dir = nullptr;
QString MediaLookupTest::s_corpus;

// Maps every image asset to document 2 (talk.srt) as its primary asset, with ordinal 1, so an
// image competes with talk.wav's timed segment.
const QString kAddImageToTalk =
    "INSERT INTO iav_doc_mapping (doc_id, asset_id, asset_role, ordinal) "
    "SELECT 2, asset_id, 'primary', 1 FROM iav_assets WHERE asset_type = 'image';";

} // namespace

TEST_F(MediaLookupTest, TheBuiltCorpusLinksWhatTheFixtureSays)
{
    auto db = SqliteDb::open(s_corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    auto rows = db->prepare("SELECT doc_id, token_start, token_end, time_start, time_end "
                            "FROM iav_segments ORDER BY segment_id");
    ASSERT_TRUE(rows.ok());
    QStringList seen;
    while (rows->step() == Statement::Step::Row)
        seen << QString("%1:%2-%3@%4-%5")
                    .arg(rows->int64(0))
                    .arg(rows->int64(1))
                    .arg(rows->int64(2))
                    .arg(rows->real(3))
                    .arg(rows->real(4));
    EXPECT_EQ(seen,
              QStringList({"2:1-3@2.5-4.25", "2:4-5@5-5.8", "3:1-2@0.5-2", "4:1-2@12.7-15.2"}));
}

// Each row: a change to a copy of the corpus, the hit, and what it opens.
TEST_F(MediaLookupTest, TheChoiceFollowsTheOrderOfSteps)
{
    // One case per row. sql may be empty for an unchanged copy; doc and token name the hit;
    // expected is the rendered choice or the exact warning.
    struct Case
    {
        const char *name;
        QString sql;
        qint64 doc, token;
        QString expected; // "audio talk.wav 2.5-4.25", "web <url>", or a warning
    };
    const QString noSegment = "No media segment found for this KWIC hit.";
    const QString twoImages = "Multiple image assets matched this KWIC hit. Asset selection is "
                              "ambiguous.";
    // In "two images, neither primary", the SELECT maps both image assets, fig.png and the new
    // row, to document 2 as 'cover'. Two candidate images make the choice ambiguous even though a
    // timed audio segment also holds the hit.
    const QVector<Case> cases = {
        {"image of the document", "", 0, 1, "image fig.png"},
        {"first token of a segment", "", 2, 1, "audio talk.wav 2.5-4.25"},
        {"last token of a segment", "", 2, 3, "audio talk.wav 2.5-4.25"},
        {"second segment", "", 2, 5, "audio talk.wav 5-5.8"},
        {"video segment", "", 3, 2, "video clip.avi 0.5-2"},
        {"web segment", "", 4, 1, "web https://www.youtube.com/watch?v=abc123&list=x 12.7-15.2"},
        {"web segment without times", "UPDATE iav_segments SET time_start = NULL, time_end = NULL",
         4, 1, "web https://www.youtube.com/watch?v=abc123&list=x -"},
        {"a document without media", "", 1, 1, noSegment},
        {"web video, hit outside its segments", "", 4, 99, noSegment},
        {"an image wins over a timed audio segment", kAddImageToTalk, 2, 1, "image fig.png"},
        {"two images, neither primary, beside a timed audio segment",
         "INSERT INTO iav_assets (asset_type, storage_mode, relative_path) "
         "VALUES ('image', 'relative_path', 'images/fig.png');"
         "INSERT INTO iav_doc_mapping (doc_id, asset_id, asset_role) "
         "SELECT 2, asset_id, 'cover' FROM iav_assets WHERE asset_type = 'image';",
         2, 1, twoImages},
        {"two images, both primary",
         "INSERT INTO iav_assets (asset_type, storage_mode, relative_path) "
         "VALUES ('image', 'relative_path', 'images/fig.png');"
         "INSERT INTO iav_doc_mapping (doc_id, asset_id, asset_role) "
         "VALUES (0, last_insert_rowid(), 'primary');",
         0, 1, twoImages},
        {"two audio files, the audio track plays whole",
         "INSERT INTO iav_assets (asset_type, storage_mode, relative_path, title) "
         "VALUES ('audio', 'relative_path', 'audio/second.wav', 'Second');"
         "INSERT INTO iav_doc_mapping (doc_id, asset_id, asset_role, ordinal) "
         "VALUES (2, last_insert_rowid(), 'primary', 0);",
         2, 99, "audio talk.wav -"},
        {"web and audio segments both hold the hit: the audio plays whole",
         "INSERT INTO iav_doc_mapping (doc_id, asset_id, asset_role) SELECT 2, asset_id, "
         "'video_track' FROM iav_assets WHERE storage_mode = 'url';"
         "INSERT INTO iav_segments (doc_id, asset_id, token_start, token_end, segment_ordinal, "
         "time_start, time_end) SELECT 2, asset_id, 1, 3, 1, 1, 2 FROM iav_assets "
         "WHERE storage_mode = 'url';",
         2, 2, "audio talk.wav -"},
        {"two segments of one asset: the audio plays whole",
         "UPDATE iav_segments SET token_end = 5 WHERE doc_id = 2 AND token_start = 1", 2, 4,
         "audio talk.wav -"},
        {"image stored by address",
         "UPDATE iav_assets SET storage_mode = 'url', url = 'https://x.org/a.png' "
         "WHERE asset_type = 'image'",
         0, 1, "Image viewing is currently implemented only for relative-path image assets."},
        {"timed audio stored by address",
         "UPDATE iav_assets SET storage_mode = 'url', url = 'https://x.org/a.wav' "
         "WHERE asset_type = 'audio'",
         2, 1, "Media playback is not implemented yet for audio assets."},
        {"untimed audio stored as bytes",
         "UPDATE iav_assets SET storage_mode = 'blob' WHERE asset_type = 'audio'", 2, 99,
         "Audio playback is currently implemented only for relative-path audio assets."},
        {"web video without an address",
         "UPDATE iav_assets SET url = '  ' WHERE storage_mode = 'url'", 4, 1,
         "The linked video asset does not have a URL."},
        {"timed video stored as bytes yields nothing",
         "UPDATE iav_assets SET storage_mode = 'blob' WHERE asset_type = 'video' "
         "AND storage_mode = 'relative_path'",
         3, 1, noSegment},
        {"blank relative path",
         "UPDATE iav_assets SET relative_path = ' ' WHERE asset_type = 'audio'", 2, 1,
         "The linked asset does not have a relative path."},
        {"missing media table", "DROP TABLE iav_segments", 2, 1,
         "Could not read media segment information from the corpus database.\n\n"
         "no such table: iav_segments"},
    };
    // n numbers the copies case0, case1 and so on, so every case starts from the unchanged corpus
    // rather than the previous case's edits.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString corpus = copy(QString("case%1").arg(n++));
        if (!c.sql.isEmpty())
            execSql(corpus, c.sql);
        // "iav" selects the media asset tables; the legacy test below passes "youtube" for the
        // older tables.
        const auto choice = choose_media_for_hit(corpus, "iav", c.doc, c.token);
        QString got;
        if (!choice.ok()) {
            got = choice.failure.warning();
        } else {
            const MediaChoice &m = *choice.value;
            // Times print as "start-end", with -1 for a missing side, or "-" when neither is set.
            // For example, 2.5 and 4.25 give "2.5-4.25", and an untimed whole-file choice gives
            // "-".
            const QString bounds =
                m.start || m.end
                    ? QString("%1-%2").arg(m.start.value_or(-1)).arg(m.end.value_or(-1))
                    : QString("-");
            // Indexed by the enum's value, so this order must match the order of
            // MediaChoice::Kind.
            static const char *kinds[] = {"image", "audio", "video", "web"};
            // A web choice shows its URL and the others their file name. Images carry no times, so
            // their bounds are left off.
            got = QString(kinds[int(m.kind)]) + " " +
                  (m.kind == MediaChoice::Kind::Web ? m.url : QFileInfo(m.path).fileName());
            if (m.kind != MediaChoice::Kind::Image)
                got += " " + bounds;
            // Every local choice must be an absolute path under the canonical media folder, which
            // also rules out paths that escape it through links.
            if (m.kind != MediaChoice::Kind::Web) {
                EXPECT_TRUE(QFileInfo(m.path).isAbsolute());
                EXPECT_TRUE(
                    m.path.startsWith(QFileInfo(mediaFolderForCorpus(corpus)).canonicalFilePath()));
            }
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(MediaLookupTest, TitlesComeFromTheAssetThenTheFileName)
{
    // The title comes from the asset's title when it is set. Otherwise it comes from
    // original_name, and when both are empty or NULL, from the file name of the resolved path.
    const QString corpus = copy("titles");
    auto choice = choose_media_for_hit(corpus, "iav", 2, 1);
    ASSERT_TRUE(choice.ok());
    EXPECT_EQ(choice.value->title, "talk"); // the builder's title
    execSql(corpus, "UPDATE iav_assets SET title = 'Talk one' WHERE asset_type = 'audio'");
    EXPECT_EQ(choose_media_for_hit(corpus, "iav", 2, 1).value->title, "Talk one");
    execSql(corpus, "UPDATE iav_assets SET title = '', original_name = 'Original.wav'");
    EXPECT_EQ(choose_media_for_hit(corpus, "iav", 2, 1).value->title, "Original.wav");
    execSql(corpus, "UPDATE iav_assets SET title = NULL, original_name = ''");
    EXPECT_EQ(choose_media_for_hit(corpus, "iav", 2, 1).value->title, "talk.wav");
}

// A stored path may only name a file inside the corpus's media folder.
TEST_F(MediaLookupTest, RelativePathsStayInsideTheMediaFolder)
{
    // link_out points to a file outside the folder and link_in to fig.png inside it. up is a
    // directory link to the test's own folder, which holds outside.png.
    const QString corpus = copy("paths");
    const QString folder = mediaFolderForCorpus(corpus);
    const QString outside = writePng(m_dir.filePath("outside.png"), Qt::red);
    ASSERT_TRUE(QFile::link(outside, folder + "/images/link_out.png"));
    ASSERT_TRUE(QFile::link(folder + "/images/fig.png", folder + "/images/link_in.png"));
    ASSERT_TRUE(QFile::link(m_dir.path(), folder + "/images/up"));
    QDir().mkpath(folder + "/images/sub");

    const QString canonicalFig = media(corpus, "images/fig.png");
    struct Case
    {
        QVariant stored;
        QString expected; // a path, or the start of the warning
    };
    const QString missing = "Could not find linked asset file:\n\n";
    // Surrounding spaces are trimmed, and ".." that stays inside the folder resolves. Anything
    // that leaves the folder is rejected with the same "could not find" warning, whether through a
    // link, "..", a backslash, an absolute path or a drive letter. So is a directory. A NULL or
    // empty value has no path at all.
    const QVector<Case> cases = {
        {"images/fig.png", canonicalFig},
        {"  images/sub/../fig.png ", canonicalFig},
        {"images/link_in.png", canonicalFig},
        {"images/link_out.png", missing},
        {"images/up/outside.png", missing},
        {"../outside.png", missing},
        {"images/../../outside.png", missing},
        {"..\\outside.png", missing},
        {outside, missing},
        {"C:/outside.png", missing},
        {"images/sub", missing},
        {"images/none.png", missing + QDir::cleanPath(folder + "/images/none.png")},
        {QVariant(), "The linked asset does not have a relative path."},
        {"", "The linked asset does not have a relative path."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        const auto path = resolve_iav_relative_path(corpus, c.stored);
        const QString got = path.ok() ? *path.value : path.failure.warning();
        // startsWith is used because the "could not find" warning ends with the path it tried, and
        // only the none.png case checks that path.
        EXPECT_TRUE(got.startsWith(c.expected)) << got.toStdString();
    }
}

// The legacy tables video_docs and transcript_segments hold one video per document. Document 1 has
// a timed segment on tokens 1-2 and an untimed one on token 3. Document 0 has two URLs for a
// single segment, so that lookup is ambiguous.
TEST_F(MediaLookupTest, LegacyWebSegments)
{
    const QString corpus = copy("legacy");
    const QString tables =
        "CREATE TABLE video_docs (doc_id INTEGER, url TEXT);"
        "CREATE TABLE transcript_segments (doc_id INTEGER, token_start INTEGER, token_end INTEGER, "
        "start_time REAL, end_time REAL, segment_ordinal INTEGER);"
        "INSERT INTO video_docs VALUES (1, 'https://youtu.be/legacy1');"
        "INSERT INTO transcript_segments VALUES (1, 1, 2, 3.5, 7.25, 1), (1, 3, 3, NULL, NULL, 2);"
        "INSERT INTO video_docs VALUES (0, 'https://youtu.be/a'), (0, 'https://youtu.be/b');"
        "INSERT INTO transcript_segments VALUES (0, 1, 4, 1, 2, 1);";
    execSql(corpus, tables);
    auto one = choose_media_for_hit(corpus, "youtube", 1, 2);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one.value->url, "https://youtu.be/legacy1");
    EXPECT_EQ(*one.value->start, 3.5);
    EXPECT_EQ(*one.value->end, 7.25);
    auto untimed = choose_media_for_hit(corpus, "youtube", 1, 3);
    ASSERT_TRUE(untimed.ok());
    EXPECT_FALSE(untimed.value->start || untimed.value->end);
    EXPECT_EQ(choose_media_for_hit(corpus, "youtube", 1, 9).failure.warning(),
              "No media segment found for this KWIC hit.");
    EXPECT_EQ(choose_media_for_hit(corpus, "youtube", 0, 2).failure.warning(),
              "Multiple media segments matched this KWIC hit. Segment data is ambiguous.");
    execSql(corpus, "DROP TABLE transcript_segments");
    // A missing legacy table is reported as a database failure, with SQLite's own message after a
    // blank line.
    EXPECT_EQ(choose_media_for_hit(corpus, "youtube", 1, 2).failure.warning(),
              "Could not read media segment information from the corpus database.\n\n"
              "no such table: transcript_segments");
}

TEST_F(MediaLookupTest, TheGalleryTakesEachReadableImageOnce)
{
    // The page lists document 0 twice. fig.png appears once, in page order. Document 2's new image
    // has no title, so it takes the row's document name. Document 3's images are skipped, one
    // missing on disk and one stored by address, and document 1 has none.
    const QString corpus = copy("gallery");
    // A second document with its own image, a third whose image is missing,
    // and one stored by address.
    const QString folder = mediaFolderForCorpus(corpus);
    writePng(folder + "/images/second.png", Qt::yellow);
    execSql(corpus,
            "INSERT INTO iav_assets (asset_type, storage_mode, relative_path) VALUES "
            "('image', 'relative_path', 'images/second.png');"
            "INSERT INTO iav_doc_mapping (doc_id, asset_id) VALUES (2, last_insert_rowid());"
            "INSERT INTO iav_assets (asset_type, storage_mode, relative_path) VALUES "
            "('image', 'relative_path', 'images/gone.png');"
            "INSERT INTO iav_doc_mapping (doc_id, asset_id) VALUES (3, last_insert_rowid());"
            "INSERT INTO iav_assets (asset_type, storage_mode, url) VALUES "
            "('image', 'url', 'https://x.org/y.png');"
            "INSERT INTO iav_doc_mapping (doc_id, asset_id) VALUES (3, last_insert_rowid());");
    const QVector<GalleryRow> page = {
        {0, "fig.txt"}, {2, "talk.srt"}, {0, "fig.txt"}, {3, "clip.srt"}, {1, "plain.txt"}};
    auto images = collect_gallery_images(corpus, page);
    ASSERT_TRUE(images.ok());
    ASSERT_EQ(images.value->size(), 2);
    EXPECT_EQ(images.value->at(0).title, "fig"); // the builder's title
    EXPECT_EQ(images.value->at(0).doc_id, 0);
    EXPECT_EQ(images.value->at(1).title, "talk.srt"); // no title: the document's name
    EXPECT_EQ(images.value->at(1).path, media(corpus, "images/second.png"));

    // Without the mapping table, the gallery reports a failure of kind Database instead of an
    // empty list.
    execSql(corpus, "DROP TABLE iav_doc_mapping");
    auto broken = collect_gallery_images(corpus, page);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.failure.kind, MediaFailureKind::Database);
}

// The current directory and the global path view are changed so relative display paths can be
// checked. Both are restored at the end so later tests see the defaults.
TEST(MediaDisplayPath, FollowsThePathView)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Case
    {
        bool fullPath;
        QString path, expected;
    };
    // With full paths off, a file under an images, audio or video folder inside a media folder
    // shows from that subfolder. A file under the current directory shows relative to it, and any
    // other file shows only its name. With full paths on, the path is shown unchanged.
    const QVector<Case> cases = {
        {false, "/data/talks_iav/images/a.png", "images/a.png"},
        {false, "/data/talks_iav/audio/b.wav", "audio/b.wav"},
        {false, "/data/talks_iav/video/c.avi", "video/c.avi"},
        {false, "/data/talks_iav/other/a.png", "a.png"},
        {false, "/data/talks/images/a.png", "a.png"},
        {false, dir.path() + "/sub/x.wav", "sub/x.wav"},
        {false, "/elsewhere/x.wav", "x.wav"},
        {true, "/data/talks_iav/images/a.png", "/data/talks_iav/images/a.png"},
    };
    for (const Case &c : cases) {
        Global::Files().set("radioButtonFullPath", c.fullPath);
        EXPECT_EQ(format_display_path(c.path), c.expected) << c.path.toStdString();
    }
    Global::Files().set("radioButtonFullPath", false);
    QDir::setCurrent(cwd);
}
