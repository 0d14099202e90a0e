// The player behind the audio and video windows: a small interface over Qt
// Multimedia's QMediaPlayer, so that the windows' segment logic runs the same
// against the real player and against a scripted one in tests. The real one
// (QtMediaPlayerBackend) forwards every call and signal. Interface thread.
#pragma once

#include <QMediaPlayer>
#include <QObject>

class QVideoWidget;

namespace lexmera {

class MediaPlayerBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A local file as the media source; an empty path clears the media.
    virtual void setLocalFile(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual QMediaPlayer::State state() const = 0;
    virtual QMediaPlayer::MediaStatus mediaStatus() const = 0;
    // Where the video frames go (video window only).
    virtual void setVideoOutput(QVideoWidget *widget) { Q_UNUSED(widget) }

signals:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void stateChanged(QMediaPlayer::State state);
};

class QtMediaPlayerBackend : public MediaPlayerBackend
{
    Q_OBJECT
public:
    explicit QtMediaPlayerBackend(QObject *parent = nullptr, bool video = false);

    void setLocalFile(const QString &path) override;
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    QMediaPlayer::State state() const override { return m_player->state(); }
    QMediaPlayer::MediaStatus mediaStatus() const override { return m_player->mediaStatus(); }
    void setVideoOutput(QVideoWidget *widget) override;

    QMediaPlayer *player() const { return m_player; }

private:
    QMediaPlayer *m_player;
};

} // namespace lexmera
