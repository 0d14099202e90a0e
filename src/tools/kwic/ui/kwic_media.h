// The KWIC tab's media of a hit: opens what a double-click on a hit's "▶"
// asks for (the document's image, the timed audio or video segment holding
// the hit, the whole audio or video file, or the timed web-video segment in
// the system browser or the embedded player), and keeps the image gallery in
// step with the page of hits on screen. The five media windows are made on
// first use, owned by the tab and kept for its life. What a hit opens is
// decided by kwic_media_lookup.h; every failure is one warning through the
// tab's queue. Reads the KWIC settings checkBoxVideoLinkInBrowser and
// checkBoxShowImageGallery at each request and each page display.
// Interface thread only.
#pragma once

#include "base/result.h"
#include "tools/kwic/ui/kwic_display_row.h"

#include <QObject>

#include <optional>

namespace lexmera {

class AudioMediaDialog;
class ImageGalleryDialog;
class ImageMediaDialog;
class Kwic;
class VideoMediaDialog;
class YouTubeMediaDialog;

namespace kwic {
struct GalleryImage;
}

class KwicMedia : public QObject
{
    Q_OBJECT
public:
    explicit KwicMedia(Kwic *tab);

    // Null until first use.
    ImageMediaDialog *image_media_dialog = nullptr;
    AudioMediaDialog *audio_media_dialog = nullptr;
    VideoMediaDialog *video_media_dialog = nullptr;
    ImageGalleryDialog *image_gallery_dialog = nullptr;
    YouTubeMediaDialog *media_player_dialog = nullptr;

    // Slot of the viewer's mediaAction: opens the media of the hit whose first
    // token is DOC_TOKEN_ID of document DOC_ID. Nothing while the tab's media
    // are off.
    void play_media_for_hit(qint64 doc_id, qint64 doc_token_id);
    // Slot of the viewer's signalDisplayedRowsChanged.
    void update_image_gallery(const QVector<kwic::DisplayRow> &displayed_rows);
    // Hides the gallery when it exists.
    void hideGallery();

    ImageGalleryDialog *_ensure_image_gallery_dialog();
    YouTubeMediaDialog *_ensure_media_player_dialog();
    // Make the window when missing, show, raise and activate it, then hand it
    // the file; the window's load error is returned.
    Status _show_image_asset(const QString &image_path, const QString &image_title);
    Status _show_audio_asset(const QString &audio_path, const QString &audio_title,
                             std::optional<double> start_time, std::optional<double> end_time);
    Status _show_video_asset(const QString &video_path, const QString &video_title,
                             std::optional<double> start_time, std::optional<double> end_time);

private:
    void openWebSegment(const QString &url, std::optional<double> start, std::optional<double> end);
    void openGalleryImage(const kwic::GalleryImage &image);

    Kwic *m_tab;
};

} // namespace lexmera
