// The audio and video windows: segment bounds, the start seek, the pause at
// the segment end, the 100 ms tick, the slider, the four buttons, reload and
// close, first against a scripted player, then with the real player on a WAV
// written by the test.
#include "kwic_media_fixtures.h"

#include "base/global.h"
#include "tools/kwic/ui/media/media_audio_dialog.h"
#include "tools/kwic/ui/media/media_player_backend.h"
#include "tools/kwic/ui/media/media_video_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoWidget>

using namespace lexmera;

namespace {

// A player whose reports the test makes; it records what it was told.
class ScriptedPlayer : public MediaPlayerBackend
{
public:
    QStringList calls;
    QString source;
    qint64 pos = 0, dur = 0;
    QMediaPlayer::State st = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;

    void setLocalFile(const QString &path) override
    {
        calls << "source " + QFileInfo(path).fileName();
        source = path;
        dur = 0;
        report(path.isEmpty() ? QMediaPlayer::NoMedia : QMediaPlayer::LoadingMedia);
    }
    void play() override { setState(QMediaPlayer::PlayingState, "play"); }
    void pause() override { setState(QMediaPlayer::PausedState, "pause"); }
    void stop() override { setState(QMediaPlayer::StoppedState, "stop"); }
    void setPosition(qint64 ms) override
    {
        calls << QString("seek %1").arg(ms);
        pos = ms;
    }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return dur; }
    QMediaPlayer::State state() const override { return st; }
    QMediaPlayer::MediaStatus mediaStatus() const override { return status; }

    void report(QMediaPlayer::MediaStatus s)
    {
        status = s;
        emit mediaStatusChanged(s);
    }
    void loaded(qint64 duration)
    {
        dur = duration;
        emit durationChanged(duration);
        report(QMediaPlayer::LoadedMedia);
    }
    void reach(qint64 ms)
    {
        pos = ms;
        emit positionChanged(ms);
    }

private:
    void setState(QMediaPlayer::State s, const QString &call)
    {
        calls << call;
        if (st != s) {
            st = s;
            emit stateChanged(s);
        }
    }
};

class PlayerDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::Files().set("radioButtonFullPath", false);
        wav = kwic_media_test::writeWav(dir.filePath("c_iav/audio/talk.wav"));
        player = new ScriptedPlayer;
        dialog = std::make_unique<AudioMediaDialog>(nullptr, player);
    }
    // Loads with the bounds, lets the player load a 6 s file and plays.
    void loadAndPlay(std::optional<double> start, std::optional<double> end)
    {
        ASSERT_TRUE(dialog->load_audio(wav, "Talk", start, end).ok());
        player->loaded(6000);
        QTRY_COMPARE_WITH_TIMEOUT(player->st, QMediaPlayer::PlayingState, 2000);
    }
    QTemporaryDir dir;
    QString wav;
    ScriptedPlayer *player;
    std::unique_ptr<AudioMediaDialog> dialog;
};

} // namespace

TEST_F(PlayerDialogTest, ASegmentStartsAtItsStartAndPausesAtItsEnd)
{
    EXPECT_EQ(dialog->windowTitle(), "Audio Player");
    EXPECT_EQ(dialog->labelInfo->text(), "No audio loaded.");
    EXPECT_FALSE(dialog->buttonStop->isEnabled());
    EXPECT_TRUE(dialog->buttonPlayPause->isEnabled());

    ASSERT_TRUE(dialog->load_audio(wav, "Talk", 2.5, 4.25).ok());
    EXPECT_EQ(dialog->windowTitle(), "Talk");
    EXPECT_EQ(dialog->labelInfo->text(), "audio/talk.wav");
    EXPECT_EQ(dialog->labelCurrentTime->text(), "0:02");
    EXPECT_EQ(player->st, QMediaPlayer::StoppedState); // not before the media has loaded
    player->calls.clear();
    player->loaded(6000);
    EXPECT_EQ(player->calls, QStringList({"seek 2500"}));
    EXPECT_EQ(dialog->sliderPosition->maximum(), 6000);
    EXPECT_TRUE(dialog->sliderPosition->isEnabled());
    EXPECT_EQ(dialog->labelTotalTime->text(), "0:06");
    QTRY_COMPARE_WITH_TIMEOUT(player->st, QMediaPlayer::PlayingState, 2000);
    EXPECT_EQ(dialog->buttonPlayPause->toolTip(), "Pause");
    EXPECT_TRUE(dialog->positionTimer->isActive());

    // A second loaded report applies the start only once.
    player->calls.clear();
    player->report(QMediaPlayer::BufferedMedia);
    EXPECT_TRUE(player->calls.isEmpty());

    player->reach(3000);
    EXPECT_EQ(dialog->sliderPosition->value(), 3000);
    // The tick moves on by 100 ms, never past the end.
    for (int i = 0; i < 20; ++i)
        dialog->_tick_position();
    EXPECT_EQ(dialog->sliderPosition->value(), 4250);

    player->reach(4300);
    EXPECT_EQ(player->st, QMediaPlayer::PausedState);
    EXPECT_EQ(player->pos, 4250);
    EXPECT_EQ(dialog->buttonPlayPause->toolTip(), "Play");
    EXPECT_FALSE(dialog->positionTimer->isActive());
    EXPECT_LE(dialog->sliderPosition->value(), 4250);

    // Play at the end: the next report pauses it there again.
    dialog->toggle_play_pause();
    EXPECT_EQ(player->st, QMediaPlayer::PlayingState);
    player->reach(4260);
    EXPECT_EQ(player->st, QMediaPlayer::PausedState);

    // Stop returns to the segment's start.
    dialog->stop_audio();
    EXPECT_EQ(player->st, QMediaPlayer::StoppedState);
    EXPECT_EQ(player->pos, 2500);
    EXPECT_EQ(dialog->sliderPosition->value(), 2500);
    EXPECT_EQ(dialog->labelCurrentTime->text(), "0:02");
}

TEST_F(PlayerDialogTest, BoundsThatPlayTheWholeFileOrToItsEnd)
{
    struct Case
    {
        std::optional<double> start, end;
        std::optional<qint64> startMs, endMs;
    };
    const QVector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {-3.0, 2.0, 0, 2000},
        {2.0, 2.0, 2000, std::nullopt},
        {3.0, 1.5, 3000, std::nullopt},
        {1.9999, std::nullopt, 1999, std::nullopt},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(dialog->load_audio(wav, QString(), c.start, c.end).ok());
        EXPECT_EQ(dialog->pendingStartMs(), c.startMs);
        EXPECT_EQ(dialog->endMs(), c.endMs);
        EXPECT_EQ(dialog->windowTitle(), "talk.wav");
    }
    // A start beyond the file goes to its end.
    ASSERT_TRUE(dialog->load_audio(wav, QString(), 9.0).ok());
    player->calls.clear();
    player->loaded(6000);
    EXPECT_EQ(player->calls.value(0), "seek 6000");
    // An end close to the file's end: the player may stop at the end of the
    // file before its last report comes; the window still rests paused at
    // the segment's end.
    loadAndPlay(1.0, 5.95);
    player->stop();
    player->report(QMediaPlayer::EndOfMedia);
    player->reach(6000);
    EXPECT_EQ(player->st, QMediaPlayer::PausedState);
    EXPECT_EQ(player->pos, 5950);
    // Stop on a whole file returns to its beginning.
    loadAndPlay(std::nullopt, std::nullopt);
    player->reach(3000);
    dialog->stop_audio();
    EXPECT_EQ(player->pos, 0);
    EXPECT_EQ(dialog->sliderPosition->value(), 0);
}

TEST_F(PlayerDialogTest, RewindForwardAndTheSlider)
{
    loadAndPlay(2.5, 4.25);
    player->reach(3000);
    dialog->rewind_audio(); // not held at the segment's start
    EXPECT_EQ(player->pos, 0);
    player->reach(5000); // past the end: paused back at the end
    dialog->forward_audio();
    EXPECT_EQ(player->pos, 6000);

    // The label follows a drag while the player goes on; release seeks.
    loadAndPlay(std::nullopt, std::nullopt);
    player->reach(1000);
    emit dialog->sliderPosition->sliderPressed();
    dialog->sliderPosition->setValue(4000);
    emit dialog->sliderPosition->sliderMoved(4000);
    EXPECT_EQ(dialog->labelCurrentTime->text(), "0:04");
    player->reach(1200); // held: the slider stays
    EXPECT_EQ(dialog->sliderPosition->value(), 4000);
    EXPECT_EQ(player->st, QMediaPlayer::PlayingState);
    emit dialog->sliderPosition->sliderReleased();
    EXPECT_EQ(player->pos, 4000);

    // The tick never goes behind the last reported position.
    dialog->sliderPosition->setValue(1000);
    player->reach(4000);
    dialog->sliderPosition->setValue(1000);
    dialog->_tick_position();
    EXPECT_EQ(dialog->sliderPosition->value(), 4000);
}

TEST_F(PlayerDialogTest, ReloadCloseAndAMissingFile)
{
    loadAndPlay(2.5, 4.25);
    const QString other = kwic_media_test::writeWav(dir.filePath("other.wav"), 1.0);
    player->calls.clear();
    ASSERT_TRUE(dialog->load_audio(other).ok());
    // The first file stops and is released before the second loads.
    EXPECT_EQ(player->calls, QStringList({"stop", "source ", "source other.wav"}));
    EXPECT_FALSE(dialog->pendingStartMs());

    // A missing file fails before anything changes.
    player->calls.clear();
    const Status missing = dialog->load_audio(dir.filePath("none.wav"), "X", 1.0);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "Could not find audio file:\n\n" + dir.filePath("none.wav"));
    EXPECT_TRUE(player->calls.isEmpty());
    EXPECT_EQ(dialog->windowTitle(), "other.wav");

    // Closing while playing stops, releases and empties the window.
    player->loaded(1000);
    QTRY_COMPARE_WITH_TIMEOUT(player->st, QMediaPlayer::PlayingState, 2000);
    player->reach(500);
    dialog->show();
    dialog->close();
    EXPECT_EQ(player->st, QMediaPlayer::StoppedState);
    EXPECT_TRUE(player->source.isEmpty());
    EXPECT_EQ(dialog->labelCurrentTime->text(), "0:00");
    EXPECT_EQ(dialog->labelTotalTime->text(), "0:00");
    EXPECT_FALSE(dialog->sliderPosition->isEnabled());
    EXPECT_FALSE(dialog->buttonStop->isEnabled());
    EXPECT_FALSE(dialog->isVisible());
    // Without media the buttons do nothing.
    player->calls.clear();
    dialog->toggle_play_pause();
    dialog->rewind_audio();
    EXPECT_TRUE(player->calls.isEmpty());
}

TEST(PlayerDialog, TimeFormat)
{
    const QVector<std::pair<qint64, QString>> cases = {
        {0, "0:00"},          {999, "0:00"},         {65000, "1:05"},    {65999, "1:05"},
        {-5000, "0:00"},      {600000, "10:00"},     {3599000, "59:59"}, {3600000, "1:00:00"},
        {3725000, "1:02:05"}, {36000000, "10:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(MediaPlayerDialog::_format_time(c.first), c.second) << c.first;
}

TEST(PlayerDialog, TheVideoWindowDiffersOnlyInItsTextsAndVideoArea)
{
    QTemporaryDir dir;
    VideoMediaDialog video;
    EXPECT_EQ(video.windowTitle(), "Video Player");
    EXPECT_EQ(video.labelInfo->text(), "No video loaded.");
    EXPECT_EQ(video.size(), QSize(960, 720));
    EXPECT_NE(video.videoWidget, nullptr);
    const Status missing = video.load_video(dir.filePath("x.avi"));
    EXPECT_EQ(missing.error().text(), "Could not find video file:\n\n" + dir.filePath("x.avi"));
}

// The real player on a six-second WAV: playing starts at 2.5 s and pauses at
// 4.25 s, and the slider never shows more than the end.
TEST(PlayerDialog, TheRealPlayerPlaysTheSegmentOfAWav)
{
    qputenv("QT_GSTREAMER_PLAYBIN_AUDIOSINK", "fakesink");
    QTemporaryDir dir;
    const QString wav = kwic_media_test::writeWav(dir.filePath("tone.wav"));
    AudioMediaDialog dialog;
    int highest = 0;
    QObject::connect(dialog.sliderPosition, &QSlider::valueChanged,
                     [&](int v) { highest = std::max(highest, v); });
    // The fake sink plays faster than real time, and the window may have
    // paused at the end before a report reaches this test, so where playing
    // started shows in the lowest position reported once playing began:
    // never before the segment's start.
    bool played = false;
    qint64 lowestPlayingPosition = -1;
    QObject::connect(dialog.player, &MediaPlayerBackend::stateChanged, [&](QMediaPlayer::State s) {
        played = played || s == QMediaPlayer::PlayingState;
    });
    QObject::connect(dialog.player, &MediaPlayerBackend::positionChanged, [&](qint64 ms) {
        if (played && (lowestPlayingPosition < 0 || ms < lowestPlayingPosition))
            lowestPlayingPosition = ms;
    });
    ASSERT_TRUE(dialog.load_audio(wav, QString(), 2.5, 4.25).ok());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return played && dialog.player->state() == QMediaPlayer::PausedState; }, 20000))
        << "media status " << int(dialog.player->mediaStatus()) << " state "
        << int(dialog.player->state()) << " position " << dialog.player->position();
    EXPECT_GE(lowestPlayingPosition, 2400);
    QTest::qWait(200);
    EXPECT_NEAR(double(dialog.player->position()), 4250.0, 60.0);
    EXPECT_LE(highest, 4250);
    EXPECT_EQ(dialog.labelTotalTime->text(), "0:06");

    dialog.show();
    dialog.close();
    EXPECT_EQ(dialog.player->mediaStatus(), QMediaPlayer::NoMedia);
}
