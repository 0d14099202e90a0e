// The KWIC tab's media of a hit on a media corpus built by the real creator:
// the media state and the "Media" column, the window each request opens (made
// once, then reused), the warnings through the tab's queue, the web segment in
// the browser or the embedded player, and the gallery that follows the page.
#include "kwic_media_fixtures.h"

#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_media.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/kwic/ui/media/media_audio_dialog.h"
#include "tools/kwic/ui/media/media_image_dialog.h"
#include "tools/kwic/ui/media/media_image_gallery_dialog.h"
#include "tools/kwic/ui/media/media_video_dialog.h"
#include "tools/kwic/ui/media/media_youtube_dialog.h"
#include "widgets/system_browser.h"
#include "widgets/warning_queue.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace lexmera;
using namespace lexmera::kwic_media_test;

namespace {

class KwicMediaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Routes GStreamer audio to its fakesink element before any dialog exists, so the audio
        // dialogs these tests open play to no sound device.
        qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
        // The directory is kept as a raw pointer for the whole suite and deleted in
        // TearDownTestSuite, which also removes the media corpus built inside it.
        s_dir = new QTemporaryDir;
        // Built once per suite with the real creator; every test reads this one corpus and makes
        // copies of it whenever it needs a damaged one.
        s_corpus = buildMediaCorpus(s_dir->path());
    }
    static void TearDownTestSuite() { delete s_dir; }
    void SetUp() override
    {
        // Settings are reset before each test because tests change preferences such as
        // checkBoxShowImageGallery and checkBoxVideoLinkInBrowser, which would otherwise carry
        // into the next test.
        kwic_settings::module().resetToDefaults();
        Global::resetToDefaults();
        // Web segments are recorded in browser instead of being opened in a real browser;
        // returning true reports the open as done.
        setSystemBrowserOpener([this](const QString &a) {
            browser << a;
            return true;
        });
    }
    // Puts the default opener back, so the lambda that captures this fixture is never called after
    // the fixture is gone.
    void TearDown() override { setSystemBrowserOpener({}); }

    // Each tab has no parent and is owned by the returned pointer; the corpus path is set before
    // set_format_and_list_types, which fills the tab's types for that corpus.
    std::unique_ptr<Kwic> tabOn(const QString &corpus)
    {
        auto tab = std::make_unique<Kwic>(nullptr);
        tab->setCorpusPath(corpus);
        tab->set_format_and_list_types();
        return tab;
    }
    // The warnings the tab shows while RUN runs, each box answered.
    static QStringList warningsOf(Kwic &tab, const std::function<void()> &run)
    {
        QStringList shown;
        // The connection has no context object, so it stays live until the explicit disconnect
        // below; it must go before the locals it captures by reference go out of scope.
        auto c = QObject::connect(tab.warningQueue(), &WarningQueue::warningShown,
                                  [&](const QString &m) {
                                      shown << m;
                                      // Each box is accepted as soon as it is shown, so the queue
                                      // can move on to the next warning instead of waiting on a
                                      // modal box.
                                      tab.warningQueue()->currentBox()->accept();
                                  });
        run();
        // Runs the event loop briefly so that warnings queued by run() are shown and collected
        // before the connection is dropped.
        QTest::qWait(50);
        QObject::disconnect(c);
        return shown;
    }

    static QTemporaryDir *s_dir;
    static QString s_corpus;
    // The addresses passed to the browser opener, in order; tests compare its size to prove that
    // nothing more was opened.
    QStringList browser;
};
QTemporaryDir *KwicMediaTest::s_dir = nullptr;
QString KwicMediaTest::s_corpus;

} // namespace

TEST_F(KwicMediaTest, TheMediaStateFollowsTheTargetCorpus)
{
    // Declared first so that, in C++'s reverse order of destruction, it is destroyed after the
    // tabs that use the copies inside it.
    QTemporaryDir dir;
    auto tab = tabOn(s_corpus);
    EXPECT_EQ(tab->media_support, "iav");
    EXPECT_TRUE(tab->media_enabled);
    EXPECT_TRUE(tab->iav_supports_images);
    tab->kwicController()->comboBoxSearchTerm->setEditText("alpha");
    tab->findHits();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*tab));
    KwicTableWidget *table = tab->kwicViewer()->tableWidget;
    EXPECT_EQ(table->getHeaders().value(1), "Media");
    // Column 1 of a hit that has media shows U+25B6, the right-pointing triangle.
    EXPECT_EQ(table->item(0, 1)->text(), QString::fromUtf8("\u25B6"));

    // Legacy web videos without their tables still get the column; a request
    // then names the missing table.
    const QString legacy = copyCorpus(s_corpus, dir.path(), "legacy");
    // The value has spaces and mixed case; the tab still recognises it as a web-video corpus and
    // turns media on, although the web video tables are missing.
    execSql(legacy, "UPDATE corpus_info SET media_support = ' YouTube '");
    auto youtube = tabOn(legacy);
    EXPECT_TRUE(youtube->media_enabled);
    EXPECT_FALSE(youtube->iav_supports_images);
    EXPECT_EQ(warningsOf(*youtube, [&] { youtube->media()->play_media_for_hit(4, 1); }),
              QStringList({"Could not read media segment information from the corpus database."
                           "\n\nno such table: video_docs"}));

    // "iav" without the tables: no column, and requests do nothing.
    const QString bare = copyCorpus(s_corpus, dir.path(), "bare");
    // " IAV " is trimmed and lower-cased to "iav", as the next check shows, but without
    // iav_segments media stays off.
    execSql(bare, "UPDATE corpus_info SET media_support = ' IAV '; DROP TABLE iav_segments;");
    auto noTables = tabOn(bare);
    EXPECT_EQ(noTables->media_support, "iav");
    EXPECT_FALSE(noTables->media_enabled);
    // With media off, a request shows no warning and makes no dialog, as the audio dialog pointer
    // staying null shows.
    EXPECT_TRUE(
        warningsOf(*noTables, [&] { noTables->media()->play_media_for_hit(2, 1); }).isEmpty());
    EXPECT_EQ(noTables->media()->audio_media_dialog, nullptr);

    // No corpus: all off, the column off and the gallery hidden.
    kwic_settings::Preferences().set("checkBoxShowImageGallery", true);
    tab->findHits();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*tab));
    ASSERT_NE(tab->media()->image_gallery_dialog, nullptr);
    EXPECT_TRUE(tab->media()->image_gallery_dialog->isVisible());
    // An empty path clears the tab's media flags and support string, turns off the viewer's own
    // media_enabled, and hides an existing gallery without destroying it.
    tab->setCorpusPath(QString());
    EXPECT_FALSE(tab->media_enabled);
    EXPECT_FALSE(tab->iav_supports_images);
    EXPECT_TRUE(tab->media_support.isEmpty());
    EXPECT_FALSE(tab->kwicViewer()->media_enabled);
    EXPECT_FALSE(tab->media()->image_gallery_dialog->isVisible());
}

TEST_F(KwicMediaTest, EachRequestOpensItsWindowMadeOnce)
{
    auto tab = tabOn(s_corpus);
    KwicMedia *media = tab->media();
    // Dialogs are made lazily: none exists until the first request of its kind.
    EXPECT_EQ(media->audio_media_dialog, nullptr);

    media->play_media_for_hit(2, 3);
    AudioMediaDialog *audio = media->audio_media_dialog;
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isVisible());
    EXPECT_EQ(audio->windowTitle(), "talk");
    EXPECT_EQ(audio->labelInfo->text(), "audio/talk.wav");
    // The window opens at the segment's bounds: a start of 2500 ms is held as pending and the
    // segment ends at 4250 ms.
    EXPECT_EQ(audio->pendingStartMs(), 2500);
    EXPECT_EQ(audio->endMs(), 4250);
    // A second audio request reuses the same dialog object and only moves its pending start, here
    // to 5000 ms.
    media->play_media_for_hit(2, 4);
    EXPECT_EQ(media->audio_media_dialog, audio);
    EXPECT_EQ(audio->pendingStartMs(), 5000);

    media->play_media_for_hit(0, 2);
    ASSERT_NE(media->image_media_dialog, nullptr);
    EXPECT_TRUE(media->image_media_dialog->isVisible());
    EXPECT_EQ(media->image_media_dialog->labelInfo->text(), "images/fig.png");

    media->play_media_for_hit(3, 1);
    ASSERT_NE(media->video_media_dialog, nullptr);
    EXPECT_TRUE(media->video_media_dialog->isVisible());
    EXPECT_EQ(media->video_media_dialog->endMs(), 2000);

    // A failure warns once and leaves the shown windows as they are.
    EXPECT_EQ(warningsOf(*tab, [&] { media->play_media_for_hit(1, 1); }),
              QStringList({"No media segment found for this KWIC hit."}));
    EXPECT_TRUE(audio->isVisible());

    // The file went missing after the build.
    QTemporaryDir dir;
    const QString gone = copyCorpus(s_corpus, dir.path(), "gone");
    QFile::remove(mediaFolderForCorpus(gone) + "/audio/talk.wav");
    auto other = tabOn(gone);
    const QStringList warned =
        warningsOf(*other, [&] { other->media()->play_media_for_hit(2, 1); });
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].startsWith("Could not find linked asset file:\n\n"));
    EXPECT_TRUE(warned[0].endsWith("gone_iav/audio/talk.wav"));
}

TEST_F(KwicMediaTest, WebSegmentsGoToTheBrowserOrTheEmbeddedPlayer)
{
    QStringList loaded;
    // A fake web view: widget() gives a plain child widget of the dialog, and load() only logs the
    // address to loaded.
    struct View : SegmentWebView
    {
        QWidget *w;
        QStringList *log;
        QWidget *widget() override { return w; }
        void load(const QUrl &u) override { *log << u.toString(); }
    };
    // The factory is static, so it is set before the tab makes its player dialog and cleared at
    // the end of the test so that later tests get the default view.
    YouTubeMediaDialog::setViewFactory([&](QWidget *parent) {
        auto v = std::make_unique<View>();
        v->w = new QWidget(parent);
        v->log = &loaded;
        return v;
    });
    auto tab = tabOn(s_corpus);
    KwicMedia *media = tab->media();
    // By default a web segment goes to the system browser, with the start (t=12s) and end (end=15)
    // in the address; the player dialog is made but stays hidden.
    media->play_media_for_hit(4, 1);
    EXPECT_EQ(browser,
              QStringList({"https://www.youtube.com/watch?v=abc123&t=12s&end=15&autoplay=1"}));
    ASSERT_NE(media->media_player_dialog, nullptr);
    EXPECT_FALSE(media->media_player_dialog->isVisible());

    // With the browser option off, the same address is loaded into the embedded player instead,
    // and nothing more reaches the browser.
    kwic_settings::Preferences().set("checkBoxVideoLinkInBrowser", false);
    media->play_media_for_hit(4, 2);
    EXPECT_TRUE(media->media_player_dialog->isVisible());
    EXPECT_EQ(loaded,
              QStringList({"https://www.youtube.com/watch?v=abc123&t=12s&end=15&autoplay=1"}));
    EXPECT_EQ(browser.size(), 1);
    // Closing the player loads about:blank into its view, so the log grows by one entry.
    media->media_player_dialog->close();
    EXPECT_EQ(loaded.last(), "about:blank");

    // A stored address that is no web address is neither loaded nor opened.
    QTemporaryDir dir;
    const QString local = copyCorpus(s_corpus, dir.path(), "local");
    // Only rows with storage_mode 'url' are changed; the request then warns with the stored
    // address, and browser and loaded keep their sizes of 1 and 2.
    execSql(local, "UPDATE iav_assets SET url = 'file:///etc/passwd' WHERE storage_mode = 'url'");
    auto other = tabOn(local);
    const QStringList warned =
        warningsOf(*other, [&] { other->media()->play_media_for_hit(4, 1); });
    ASSERT_EQ(warned.size(), 1);
    EXPECT_TRUE(warned[0].contains("file:///etc/passwd"));
    EXPECT_EQ(browser.size(), 1);
    EXPECT_EQ(loaded.size(), 2);
    YouTubeMediaDialog::setViewFactory({});
}

TEST_F(KwicMediaTest, TheGalleryFollowsThePage)
{
    auto tab = tabOn(s_corpus);
    KwicMedia *media = tab->media();
    // Rows built by hand: doc_id 0 is the image document and doc_id 2 the audio one; the gallery
    // reads only these fields here.
    kwic::DisplayRow fig;
    fig.doc_id = 0;
    fig.doc_file_name = "fig.txt";
    kwic::DisplayRow talk;
    talk.doc_id = 2;
    talk.doc_file_name = "talk.srt";

    // Off by default: no gallery is made.
    media->update_image_gallery({fig});
    EXPECT_EQ(media->image_gallery_dialog, nullptr);

    kwic_settings::Preferences().set("checkBoxShowImageGallery", true);
    // fig appears twice and talk has no image, so the three hits give one unique image.
    media->update_image_gallery({fig, talk, fig});
    ImageGalleryDialog *gallery = media->image_gallery_dialog;
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isVisible());
    ASSERT_EQ(gallery->listWidget->count(), 1);
    EXPECT_EQ(gallery->labelSummary->text(),
              "1 unique image(s) shown from 3 KWIC hit(s) on this page.");

    // A picked thumbnail opens in the image viewer.
    emit gallery->listWidget->itemDoubleClicked(gallery->listWidget->item(0));
    ASSERT_NE(media->image_media_dialog, nullptr);
    EXPECT_EQ(media->image_media_dialog->windowTitle(), "fig");

    // No rows: the former content stays. A page without images says so.
    media->update_image_gallery({});
    EXPECT_EQ(gallery->listWidget->count(), 1);
    media->update_image_gallery({talk});
    EXPECT_EQ(gallery->labelSummary->text(), "No images on this page. (1 KWIC hit(s) on page)");

    // An unreadable corpus: the former content stays, one status line.
    media->update_image_gallery({fig});
    QTemporaryDir dir;
    const QString broken = copyCorpus(s_corpus, dir.path(), "broken");
    tab->setCorpusPath(broken);
    tab->set_format_and_list_types();
    // Dropped after set_format_and_list_types, so the tab still treats media as on and the failure
    // only shows when the gallery reads the mapping.
    execSql(broken, "DROP TABLE iav_doc_mapping");
    QSignalSpy status(tab.get(), &ToolWidget::signalStatus);
    // A gallery read failure shows no warning box; it is reported as a single status message that
    // carries the database error.
    EXPECT_TRUE(warningsOf(*tab, [&] { media->update_image_gallery({fig}); }).isEmpty());
    ASSERT_EQ(status.count(), 1);
    EXPECT_TRUE(status.at(0).at(0).toString().contains("no such table: iav_doc_mapping"));
    EXPECT_EQ(gallery->listWidget->count(), 1);

    // The setting off: the next page display hides it.
    kwic_settings::Preferences().set("checkBoxShowImageGallery", false);
    // Turning the setting off does not hide the gallery by itself; the next page update does.
    media->update_image_gallery({fig});
    EXPECT_FALSE(gallery->isVisible());
}
