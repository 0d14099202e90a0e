// MediaPlayerDialog: what the audio and the video window of a KWIC hit share:
// a local file played whole or bounded by a segment's start and end, a
// position slider moved smoothly by a 100 ms timer between the player's
// reports, two time labels and the Rewind, Play/Pause, Stop and Forward
// buttons. The player sits behind MediaPlayerBackend; the windows make the Qt
// Multimedia one unless they are given another. Closing the window stops
// playback and releases the file; the object stays for the next load.
// Interface thread only.
#pragma once

#include "base/result.h"

#include <QDialog>
#include <QMediaPlayer>

#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;

namespace lexmera {

class MediaPlayerBackend;

class MediaPlayerDialog : public QDialog
{
    Q_OBJECT
public:
    // What tells the two windows apart.
    struct Kind
    {
        QString windowTitle; // before the first load
        QSize size;          // initial size
        QString emptyInfo;   // info text before the first load
        QString missingFile; // "Could not find audio file:"
        bool video = false;
    };

    QLabel *labelInfo;
    QLabel *labelCurrentTime;
    QSlider *sliderPosition;
    QLabel *labelTotalTime;
    QPushButton *buttonRewind;
    QPushButton *buttonPlayPause;
    QPushButton *buttonStop;
    QPushButton *buttonForward;
    QTimer *positionTimer;
    MediaPlayerBackend *player;

    // The time as "m:ss", or "h:mm:ss" from one hour on; whole seconds, the
    // milliseconds dropped, negative values as 0.
    static QString _format_time(qint64 ms);

    // Buttons.
    void rewind();
    void toggle_play_pause();
    void stop();
    void forward();

    // One timeout of positionTimer: the slider and the current-time label move
    // on by the interval while playing, never behind the last reported
    // position, past the segment end or past the duration.
    void _tick_position();

    // Playback fields (tests read them).
    std::optional<qint64> pendingStartMs() const { return _pending_start_ms; }
    std::optional<qint64> endMs() const { return _end_ms; }
    qint64 lastReportedPosition() const { return _last_reported_position; }

protected:
    // BACKEND (taken over) or, when null, the Qt Multimedia player.
    MediaPlayerDialog(const Kind &kind, QWidget *parent, MediaPlayerBackend *backend);

    // Checks the file, resets, sets the bounds (seconds) and starts loading.
    // Fails with the missing-file message, changing nothing.
    Status load(const QString &path, const QString &title, std::optional<double> start_time,
                std::optional<double> end_time);

    QVBoxLayout *mainLayout() const { return m_layout; }
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void _handle_media_status(QMediaPlayer::MediaStatus status);
    void _update_position(qint64 ms);
    void _update_duration(qint64 ms);
    void _sync_buttons();
    void _on_slider_pressed();
    void _on_slider_released();
    void _on_slider_moved(int value);
    void _reset_player_state(bool clear_source);
    void showPosition(qint64 ms);

    Kind m_kind;
    QVBoxLayout *m_layout;
    std::optional<qint64> _pending_start_ms;
    std::optional<qint64> _end_ms;
    bool _seek_applied = false;
    bool _play_requested = false;
    bool _slider_is_pressed = false;
    qint64 _last_reported_position = 0;
};

} // namespace lexmera
