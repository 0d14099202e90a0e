// AudioMediaDialog: the KWIC tab's audio player window for a hit's audio file,
// whole or bounded by its timed segment (MediaPlayerDialog). Interface thread.
#pragma once

#include "tools/kwic/ui/media/media_player_dialog.h"

namespace lexmera {

class AudioMediaDialog : public MediaPlayerDialog
{
    Q_OBJECT
public:
    // BACKEND (taken over; tests) or, when null, the Qt Multimedia player.
    explicit AudioMediaDialog(QWidget *parent = nullptr, MediaPlayerBackend *backend = nullptr);

    // Loads PATH and starts playing it from START_TIME to END_TIME (seconds;
    // absent: from the beginning, to the end). Fails with "Could not find
    // audio file:", a blank line and the path when PATH names no file.
    Status load_audio(const QString &path, const QString &title = QString(),
                      std::optional<double> start_time = std::nullopt,
                      std::optional<double> end_time = std::nullopt)
    {
        return load(path, title, start_time, end_time);
    }
    void rewind_audio() { rewind(); }
    void stop_audio() { stop(); }
    void forward_audio() { forward(); }
};

} // namespace lexmera
