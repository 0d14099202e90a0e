// VideoMediaDialog: the KWIC tab's video player window for a hit's video file,
// whole or bounded by its timed segment, with the video area above the
// position row (MediaPlayerDialog). Interface thread.
#pragma once

#include "tools/kwic/ui/media/media_player_dialog.h"

class QVideoWidget;

namespace lexmera {

class VideoMediaDialog : public MediaPlayerDialog
{
    Q_OBJECT
public:
    // BACKEND (taken over; tests) or, when null, the Qt Multimedia player.
    explicit VideoMediaDialog(QWidget *parent = nullptr, MediaPlayerBackend *backend = nullptr);

    QVideoWidget *videoWidget;

    // As AudioMediaDialog::load_audio, with "Could not find video file:".
    Status load_video(const QString &path, const QString &title = QString(),
                      std::optional<double> start_time = std::nullopt,
                      std::optional<double> end_time = std::nullopt)
    {
        return load(path, title, start_time, end_time);
    }
    void rewind_video() { rewind(); }
    void stop_video() { stop(); }
    void forward_video() { forward(); }
};

} // namespace lexmera
