// The Qt Multimedia player behind the media windows.
#include "tools/kwic/ui/media/media_player_backend.h"

#include <QMediaContent>
#include <QUrl>
#include <QVideoWidget>

namespace lexmera {

QtMediaPlayerBackend::QtMediaPlayerBackend(QObject *parent, bool video)
    : MediaPlayerBackend(parent),
      m_player(new QMediaPlayer(this, video ? QMediaPlayer::VideoSurface : QMediaPlayer::Flags()))
{
    // Reports often enough that a segment end stops within a few tens of
    // milliseconds instead of up to the default second late.
    m_player->setNotifyInterval(50);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            &MediaPlayerBackend::mediaStatusChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaPlayerBackend::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaPlayerBackend::durationChanged);
    connect(m_player, &QMediaPlayer::stateChanged, this, &MediaPlayerBackend::stateChanged);
}

void QtMediaPlayerBackend::setLocalFile(const QString &path)
{
    m_player->setMedia(path.isEmpty() ? QMediaContent() : QMediaContent(QUrl::fromLocalFile(path)));
}

void QtMediaPlayerBackend::setVideoOutput(QVideoWidget *widget)
{
    m_player->setVideoOutput(widget);
}

} // namespace lexmera
