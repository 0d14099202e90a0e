// The media of a hit as a user meets them in the real main window: a media
// corpus as the target, a search, the "Media" column, a double-click on a
// hit's "▶" that opens the audio player on the hit's segment, the video
// player on another, and the image gallery following the page once its
// setting is on. With LEXMERA_TEST_SHOTS naming a folder (a run under a real
// display), the screen is saved there at the video player and the gallery.
#include "../tools/kwic/ui/kwic_media_fixtures.h"
#include "tab_window_kit.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_media.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/kwic/ui/media/media_audio_dialog.h"
#include "tools/kwic/ui/media/media_image_gallery_dialog.h"
#include "tools/kwic/ui/media/media_player_backend.h"
#include "tools/kwic/ui/media/media_video_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

using namespace lexmera;

namespace {

void search(kwic::Controller *bar, Kwic *kwic, const QString &term)
{
    bar->comboBoxSearchTerm->setEditText(QString());
    QTest::keyClicks(bar->comboBoxSearchTerm, term);
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
}

// Double-clicks the Media cell of ROW through the window system, as a mouse
// does: two presses in quick succession, from which Qt makes the double-click
// event. (QTest::mouseDClick on a widget sends only the double-click event,
// which an item view takes for a first press.)
void doubleClickMedia(KwicTableWidget *table, int row)
{
    const QPoint inViewport = table->visualItemRect(table->item(row, 1)).center();
    QWindow *window = table->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport));
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("LEXMERA_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(1500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
}

} // namespace

TEST(KwicMediaEndToEnd, AHitsMediaOpenOnItsSegmentAndTheGalleryFollowsThePage)
{
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    QTemporaryDir dir;
    const QString corpus = kwic_media_test::buildMediaCorpus(dir.filePath("corpora"));

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    MainWindow &window = *opened;
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *bar = kwic->kwicController();
    KwicTableWidget *table = kwic->kwicViewer()->tableWidget;

    search(bar, kwic, "beta");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->getHeaders().value(1), "Media");
    EXPECT_EQ(table->item(0, 1)->text(), QString::fromUtf8("\u25B6"));
    doubleClickMedia(table, 0);
    AudioMediaDialog *audio = kwic->media()->audio_media_dialog;
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isVisible());
    EXPECT_EQ(audio->windowTitle(), "talk");
    EXPECT_EQ(audio->labelInfo->text(), "audio/talk.wav");
    EXPECT_EQ(audio->pendingStartMs(), 2500);
    EXPECT_EQ(audio->endMs(), 4250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return audio->player->state() == QMediaPlayer::PausedState; },
                                20000));
    EXPECT_NEAR(double(audio->player->position()), 4250.0, 60.0);
    audio->close();

    search(bar, kwic, "two");
    ASSERT_EQ(table->rowCount(), 1);
    doubleClickMedia(table, 0);
    VideoMediaDialog *video = kwic->media()->video_media_dialog;
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->windowTitle(), "clip");
    EXPECT_EQ(video->labelInfo->text(), "video/clip.avi");
    EXPECT_EQ(video->pendingStartMs(), 500);
    EXPECT_EQ(video->endMs(), 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->sliderPosition->maximum() > 0; }, 20000));
    EXPECT_EQ(video->labelTotalTime->text(), "0:03");
    shoot("video_player");
    video->close();

    kwic_settings::Preferences().set("checkBoxShowImageGallery", true);
    search(bar, kwic, "here");
    ASSERT_EQ(table->rowCount(), 2);
    ImageGalleryDialog *gallery = kwic->media()->image_gallery_dialog;
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isVisible());
    EXPECT_EQ(gallery->listWidget->count(), 1);
    EXPECT_EQ(gallery->labelSummary->text(),
              "1 unique image(s) shown from 2 KWIC hit(s) on this page.");
    shoot("image_gallery");

    kwic_settings::module().resetToDefaults();
}
