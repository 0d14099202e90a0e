// The video player window.
#include "tools/kwic/ui/media/media_video_dialog.h"

#include "tools/kwic/ui/media/media_player_backend.h"

#include <QVBoxLayout>
#include <QVideoWidget>

namespace lexmera {

// Kind's last field, true, marks this as the video window; its title, 960x720 size and texts are
// the only other differences from the audio window.
VideoMediaDialog::VideoMediaDialog(QWidget *parent, MediaPlayerBackend *backend)
    : MediaPlayerDialog(Kind{QStringLiteral("Video Player"), QSize(960, 720),
                             QStringLiteral("No video loaded."),
                             QStringLiteral("Could not find video file:"), true},
                        parent, backend),
      videoWidget(new QVideoWidget(this))
{
    videoWidget->setObjectName(QStringLiteral("videoWidget"));
    // Index 1 of the base layout, with stretch factor 1, so the video area takes the spare height.
    mainLayout()->insertWidget(1, videoWidget, 1);
    // Frames from the backend, given or Qt Multimedia, are drawn into videoWidget.
    player->setVideoOutput(videoWidget);
}

} // namespace lexmera
