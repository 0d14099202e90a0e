// The shared audio and video window.
#include "tools/kwic/ui/media/media_player_dialog.h"

#include "tools/kwic/ui/media/media_paths.h"
#include "tools/kwic/ui/media/media_player_backend.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lexmera {

namespace {

// While playing, the timer advances the slider this often between the player's own position
// reports.
constexpr int kTickMs = 100;
// The step for rewind and forward: 5 seconds.
constexpr qint64 kSkipMs = 5000;

// An absent, NaN or infinite value means no bound. Negative values become 0, and fractions are
// truncated, so 1.2345 s becomes 1234 ms.
std::optional<qint64> toMs(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return std::nullopt;
    return std::max<qint64>(0, qint64(*seconds * 1000.0));
}

// The icon comes from the parent's style; the object name lets the button be found by name.
QPushButton *mediaButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &tip,
                         const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tip);
    return button;
}

} // namespace

// Truncates to whole seconds and shows hours only when there is at least one: 3725000 ms gives
// "1:02:05" and 65000 ms gives "1:05". A negative time shows "0:00".
QString MediaPlayerDialog::_format_time(qint64 ms)
{
    const qint64 total = std::max<qint64>(0, ms / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

// Rewind, stop, forward and the slider start disabled. Play/pause stays enabled but does nothing
// while there is no media.
MediaPlayerDialog::MediaPlayerDialog(const Kind &kind, QWidget *parent, MediaPlayerBackend *backend)
    : QDialog(parent), m_kind(kind)
{
    setWindowTitle(kind.windowTitle);
    resize(kind.size);
    player = backend ? backend : new QtMediaPlayerBackend(this, kind.video);
    // Also reparents a BACKEND passed in, so it is deleted with the window.
    player->setParent(this);

    m_layout = new QVBoxLayout(this);
    labelInfo = new QLabel(kind.emptyInfo, this);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    labelInfo->setWordWrap(true);
    m_layout->addWidget(labelInfo);

    auto *timeRow = new QHBoxLayout;
    labelCurrentTime = new QLabel(QStringLiteral("0:00"), this);
    labelCurrentTime->setObjectName(QStringLiteral("labelCurrentTime"));
    sliderPosition = new QSlider(Qt::Horizontal, this);
    sliderPosition->setObjectName(QStringLiteral("sliderPosition"));
    sliderPosition->setRange(0, 0);
    sliderPosition->setEnabled(false);
    labelTotalTime = new QLabel(QStringLiteral("0:00"), this);
    labelTotalTime->setObjectName(QStringLiteral("labelTotalTime"));
    timeRow->addWidget(labelCurrentTime);
    timeRow->addWidget(sliderPosition, 1);
    timeRow->addWidget(labelTotalTime);
    m_layout->addLayout(timeRow);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRewind = mediaButton(this, QStyle::SP_MediaSeekBackward,
                               QStringLiteral("Rewind 5 seconds"), "buttonRewind");
    buttonPlayPause =
        mediaButton(this, QStyle::SP_MediaPlay, QStringLiteral("Play or pause"), "buttonPlayPause");
    buttonStop = mediaButton(this, QStyle::SP_MediaStop, QStringLiteral("Stop"), "buttonStop");
    buttonForward = mediaButton(this, QStyle::SP_MediaSeekForward,
                                QStringLiteral("Forward 5 seconds"), "buttonForward");
    for (QPushButton *b : {buttonRewind, buttonPlayPause, buttonStop, buttonForward}) {
        // Without this, Enter in the dialog would press a button by default.
        b->setAutoDefault(false);
        buttonRow->addWidget(b);
    }
    buttonRewind->setEnabled(false);
    buttonStop->setEnabled(false);
    buttonForward->setEnabled(false);
    m_layout->addLayout(buttonRow);

    positionTimer = new QTimer(this);
    positionTimer->setInterval(kTickMs);

    connect(player, &MediaPlayerBackend::mediaStatusChanged, this,
            &MediaPlayerDialog::_handle_media_status);
    connect(player, &MediaPlayerBackend::positionChanged, this,
            &MediaPlayerDialog::_update_position);
    connect(player, &MediaPlayerBackend::durationChanged, this,
            &MediaPlayerDialog::_update_duration);
    connect(player, &MediaPlayerBackend::stateChanged, this, &MediaPlayerDialog::_sync_buttons);
    connect(positionTimer, &QTimer::timeout, this, &MediaPlayerDialog::_tick_position);
    connect(sliderPosition, &QSlider::sliderPressed, this, &MediaPlayerDialog::_on_slider_pressed);
    connect(sliderPosition, &QSlider::sliderReleased, this,
            &MediaPlayerDialog::_on_slider_released);
    connect(sliderPosition, &QSlider::sliderMoved, this, &MediaPlayerDialog::_on_slider_moved);
    connect(buttonRewind, &QPushButton::clicked, this, &MediaPlayerDialog::rewind);
    connect(buttonPlayPause, &QPushButton::clicked, this, &MediaPlayerDialog::toggle_play_pause);
    connect(buttonStop, &QPushButton::clicked, this, &MediaPlayerDialog::stop);
    connect(buttonForward, &QPushButton::clicked, this, &MediaPlayerDialog::forward);
}

// Order matters here: the reset drops the former source, segment and flags before the new bounds
// are set. An end at or before the start is dropped: start 5 s with end 3 s plays from 5 s to the
// end of the file.
Status MediaPlayerDialog::load(const QString &path, const QString &title,
                               std::optional<double> start_time, std::optional<double> end_time)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return makeError(m_kind.missingFile + QStringLiteral("\n\n") + path);
    _reset_player_state(true);
    _pending_start_ms = toMs(start_time);
    _end_ms = toMs(end_time);
    if (_pending_start_ms && _end_ms && *_end_ms <= *_pending_start_ms)
        _end_ms.reset();
    // The time label shows the segment's start before the media has loaded.
    if (_pending_start_ms)
        showPosition(*_pending_start_ms);
    setWindowTitle(title.isEmpty() ? QFileInfo(path).fileName() : title);
    labelInfo->setText(format_display_path(path));
    // Set before the source is given, so a load report sent from within setLocalFile still starts
    // playback.
    _play_requested = true;
    player->setLocalFile(path);
    _sync_buttons();
    return Status::success();
}

void MediaPlayerDialog::showPosition(qint64 ms)
{
    sliderPosition->setValue(int(ms));
    labelCurrentTime->setText(_format_time(ms));
}

// Applies the pending start once per load; _seek_applied stops a later BufferedMedia report from
// seeking again. The start is clamped to a known duration, so a 90 s start in a 60 s file goes to
// 60 s.
void MediaPlayerDialog::_handle_media_status(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
        if (_pending_start_ms && !_seek_applied) {
            qint64 target = *_pending_start_ms;
            const qint64 duration = player->duration();
            if (duration > 0)
                target = std::min(target, duration);
            player->setPosition(target);
            showPosition(target);
            // Keeps _tick_position from showing a time before the seek target.
            _last_reported_position = target;
            _seek_applied = true;
        }
        if (_play_requested) {
            _play_requested = false;
            // Play is deferred until this handler returns, and skipped if the media was cleared in
            // between, for example by closing the window.
            QTimer::singleShot(0, this, [this] {
                if (player->mediaStatus() != QMediaPlayer::NoMedia)
                    player->play();
            });
        }
    }
    _sync_buttons();
}

// Enforces the segment end. For example, with end 12000, a report of 12040 pauses and seeks back
// to 12000. The report that follows, 12000, pauses without seeking again, so the loop ends.
void MediaPlayerDialog::_update_position(qint64 ms)
{
    _last_reported_position = ms;
    if (_end_ms && ms >= *_end_ms) {
        // Also when the player has already stopped at the end of the file
        // (the last report can come after it): the window rests paused at
        // the segment's end, not stopped past it.
        if (player->state() != QMediaPlayer::PausedState)
            player->pause();
        if (ms != *_end_ms)
            player->setPosition(*_end_ms);
        _sync_buttons();
        return;
    }
    // While the handle is being dragged, reports do not move it under the pointer.
    if (!_slider_is_pressed)
        showPosition(ms);
}

// An unknown or negative duration gives range 0..0 and disables the slider.
void MediaPlayerDialog::_update_duration(qint64 ms)
{
    const qint64 duration = std::max<qint64>(0, ms);
    sliderPosition->setRange(0, int(duration));
    labelTotalTime->setText(_format_time(duration));
    sliderPosition->setEnabled(duration > 0);
}

// Moves the slider forward by one interval between reports, never past the duration or the segment
// end, and never behind the last report. From slider 3000 it goes to 3100, or to 3150 if the
// player last reported 3150.
void MediaPlayerDialog::_tick_position()
{
    const qint64 duration = player->duration();
    if (_slider_is_pressed || player->state() != QMediaPlayer::PlayingState || duration <= 0)
        return;
    qint64 next = std::min<qint64>(sliderPosition->value() + positionTimer->interval(), duration);
    if (_end_ms)
        next = std::min(next, *_end_ms);
    if (next < _last_reported_position)
        next = _last_reported_position;
    showPosition(next);
}

// All four buttons follow whether media is set. The timer runs only in the playing state, so each
// pause or stop also stops the ticks.
void MediaPlayerDialog::_sync_buttons()
{
    const bool hasMedia = player->mediaStatus() != QMediaPlayer::NoMedia;
    for (QPushButton *b : {buttonRewind, buttonPlayPause, buttonStop, buttonForward})
        b->setEnabled(hasMedia);
    if (player->state() == QMediaPlayer::PlayingState) {
        buttonPlayPause->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
        buttonPlayPause->setToolTip(QStringLiteral("Pause"));
        if (!positionTimer->isActive())
            positionTimer->start();
    } else {
        buttonPlayPause->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        buttonPlayPause->setToolTip(QStringLiteral("Play"));
        positionTimer->stop();
    }
}

void MediaPlayerDialog::_on_slider_pressed()
{
    _slider_is_pressed = true;
}

// The seek happens only on release; moving the slider changes only the time label
// (_on_slider_moved).
void MediaPlayerDialog::_on_slider_released()
{
    _slider_is_pressed = false;
    player->setPosition(sliderPosition->value());
}

void MediaPlayerDialog::_on_slider_moved(int value)
{
    labelCurrentTime->setText(_format_time(value));
}

// Stops the timer before the player, so no tick runs against a stopped player. Every caller shown
// passes true.
void MediaPlayerDialog::_reset_player_state(bool clear_source)
{
    positionTimer->stop();
    player->stop();
    if (clear_source)
        player->setLocalFile(QString());
    _slider_is_pressed = false;
    _last_reported_position = 0;
    _pending_start_ms.reset();
    _end_ms.reset();
    _seek_applied = false;
    _play_requested = false;
    sliderPosition->setValue(0);
    sliderPosition->setRange(0, 0);
    sliderPosition->setEnabled(false);
    labelCurrentTime->setText(QStringLiteral("0:00"));
    labelTotalTime->setText(QStringLiteral("0:00"));
}

// Clamped at the start of the file, not the segment's start: a position of 3 s goes to 0.
void MediaPlayerDialog::rewind()
{
    if (player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    player->setPosition(std::max<qint64>(0, player->position() - kSkipMs));
}

// Clamped to a known duration. A jump past a segment end is pulled back to that end when the
// seek's position report reaches _update_position.
void MediaPlayerDialog::forward()
{
    if (player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    qint64 next = player->position() + kSkipMs;
    if (player->duration() > 0)
        next = std::min(next, player->duration());
    player->setPosition(next);
}

// Play pressed at a segment end resumes there, and the next position report pauses it again.
void MediaPlayerDialog::toggle_play_pause()
{
    if (player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    if (player->state() == QMediaPlayer::PlayingState)
        player->pause();
    else
        player->play();
    _sync_buttons();
}

// _pending_start_ms is kept from load, so it still holds the segment's start here.
void MediaPlayerDialog::stop()
{
    player->stop();
    positionTimer->stop();
    // Stop returns to the segment's start, or to the beginning of the file.
    const qint64 home = _pending_start_ms.value_or(0);
    player->setPosition(home);
    showPosition(home);
    _sync_buttons();
}

// Clearing the source sets NoMedia, so a deferred play from _handle_media_status does not start
// after the window closes.
void MediaPlayerDialog::closeEvent(QCloseEvent *event)
{
    _reset_player_state(true);
    QDialog::closeEvent(event);
}

void MediaPlayerDialog::reject()
{
    // Escape hides the window as closing does; playback must not go on
    // unseen.
    _reset_player_state(true);
    QDialog::reject();
}

} // namespace lexmera
