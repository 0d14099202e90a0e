// The KWIC tab's media of a hit.
#include "tools/kwic/ui/kwic_media.h"

#include "corpus/tables/media_tables.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_media_lookup.h"
#include "tools/kwic/ui/media/media_audio_dialog.h"
#include "tools/kwic/ui/media/media_image_dialog.h"
#include "tools/kwic/ui/media/media_image_gallery_dialog.h"
#include "tools/kwic/ui/media/media_video_dialog.h"
#include "tools/kwic/ui/media/media_youtube_dialog.h"

namespace lexmera {

namespace {

// Shows, raises and activates WINDOW, making it first when missing.
template <class Window> Window *bringUp(Window *&window, QWidget *owner)
{
    // The pointer is taken by reference, so a newly made window is stored straight into the
    // caller's member and later calls reuse it. The owner widget, here the tab, parents it, so Qt
    // deletes the window with the tab.
    if (!window)
        window = new Window(owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

// Parenting to the tab ties this object's lifetime to the tab's. m_tab supplies the corpus path
// and media flags for every request, and it is where every warning goes.
KwicMedia::KwicMedia(Kwic *tab) : QObject(tab), m_tab(tab) {}

Status KwicMedia::_show_image_asset(const QString &image_path, const QString &image_title)
{
    // The window is shown and raised before the file is loaded. On a load failure it is already on
    // screen, and the caller turns the returned error into a warning.
    return bringUp(image_media_dialog, m_tab)->show_image(image_path, image_title);
}

Status KwicMedia::_show_audio_asset(const QString &audio_path, const QString &audio_title,
                                    std::optional<double> start_time,
                                    std::optional<double> end_time)
{
    return bringUp(audio_media_dialog, m_tab)
        ->load_audio(audio_path, audio_title, start_time, end_time);
}

Status KwicMedia::_show_video_asset(const QString &video_path, const QString &video_title,
                                    std::optional<double> start_time,
                                    std::optional<double> end_time)
{
    return bringUp(video_media_dialog, m_tab)
        ->load_video(video_path, video_title, start_time, end_time);
}

YouTubeMediaDialog *KwicMedia::_ensure_media_player_dialog()
{
    // Unlike the file windows, this one is only made here. openWebSegment shows it only when it
    // plays embedded; the browser path uses it without showing it.
    if (!media_player_dialog)
        media_player_dialog = new YouTubeMediaDialog(m_tab);
    return media_player_dialog;
}

ImageGalleryDialog *KwicMedia::_ensure_image_gallery_dialog()
{
    if (!image_gallery_dialog) {
        image_gallery_dialog = new ImageGalleryDialog(m_tab);
        // The connection is made once, together with the window. Later page updates reuse the
        // window without reconnecting, so each activation opens its image once.
        connect(image_gallery_dialog, &ImageGalleryDialog::imageActivated, this,
                &KwicMedia::openGalleryImage);
    }
    return image_gallery_dialog;
}

void KwicMedia::openGalleryImage(const kwic::GalleryImage &image)
{
    const Status shown = _show_image_asset(image.path, image.title);
    if (!shown)
        m_tab->showWarning(shown.error().text());
}

void KwicMedia::play_media_for_hit(qint64 doc_id, qint64 doc_token_id)
{
    // Checked first, so no database connection is opened while the tab's media are off.
    if (!m_tab->media_enabled)
        return;
    // The lookup opens its own read-only connection. It returns either one choice or a failure
    // whose warning() text is what the user sees.
    const auto choice =
        kwic::choose_media_for_hit(m_tab->corpus_path, m_tab->media_support, doc_id, doc_token_id);
    if (!choice.ok()) {
        m_tab->showWarning(choice.failure.warning());
        return;
    }
    const kwic::MediaChoice &media = *choice.value;
    Status shown;
    switch (media.kind) {
    // Web returns at once, because openWebSegment shows its own warning and returns no Status.
    case kwic::MediaChoice::Kind::Web:
        openWebSegment(media.url, media.start, media.end);
        return;
    case kwic::MediaChoice::Kind::Image:
        shown = _show_image_asset(media.path, media.title);
        break;
    case kwic::MediaChoice::Kind::Audio:
        shown = _show_audio_asset(media.path, media.title, media.start, media.end);
        break;
    case kwic::MediaChoice::Kind::Video:
        shown = _show_video_asset(media.path, media.title, media.start, media.end);
        break;
    }
    if (!shown)
        m_tab->showWarning(shown.error().text());
}

void KwicMedia::openWebSegment(const QString &url, std::optional<double> start,
                               std::optional<double> end)
{
    YouTubeMediaDialog *dialog = _ensure_media_player_dialog();
    // An empty play URL is treated as refused and leads to the non-HTTP(S) warning below; nothing
    // is opened.
    const QString playUrl = YouTubeMediaDialog::_build_play_url(url, start, end);
    YouTubeMediaDialog::Outcome outcome;
    // The browser is used when the setting is on (its default is true) or when the URL cannot be
    // embedded. Only otherwise is the embedded player shown and asked to play.
    if (playUrl.isEmpty())
        outcome = YouTubeMediaDialog::Outcome::Refused;
    else if (kwic_settings::Preferences().toBool(QStringLiteral("checkBoxVideoLinkInBrowser"),
                                                 true) ||
             !YouTubeMediaDialog::is_embeddable(playUrl))
        outcome = dialog->open_segment_in_browser(url, start, end);
    else {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        outcome = dialog->play_segment(url, start, end);
    }
    // The browser path and the embedded player can also report Refused, so one warning covers all
    // three branches.
    if (outcome == YouTubeMediaDialog::Outcome::Refused)
        m_tab->showWarning(
            QStringLiteral("The linked video address is not a web address (HTTP or HTTPS) and "
                           "was not opened:\n\n%1")
                .arg(url));
}

void KwicMedia::hideGallery()
{
    if (image_gallery_dialog)
        image_gallery_dialog->hide();
}

void KwicMedia::update_image_gallery(const QVector<kwic::DisplayRow> &displayed_rows)
{
    // The gallery follows only IAV corpora with images enabled and the setting on. The setting is
    // read on every page, so turning it off hides the gallery at the next page display.
    if (m_tab->media_support != MEDIA_SUPPORT_IAV || !m_tab->iav_supports_images ||
        !kwic_settings::Preferences().toBool(QStringLiteral("checkBoxShowImageGallery"))) {
        hideGallery();
        return;
    }
    // No rows (no hits, a cleared tool): the gallery keeps what it shows.
    if (displayed_rows.isEmpty())
        return;
    // Only each row's document id and file name are passed on. A document appearing on several
    // rows is reduced to one entry per asset by collect_gallery_images.
    QVector<kwic::GalleryRow> rows;
    rows.reserve(displayed_rows.size());
    for (const kwic::DisplayRow &row : displayed_rows)
        rows.append({row.doc_id, row.doc_file_name});
    const auto images = kwic::collect_gallery_images(m_tab->corpus_path, rows);
    if (!images.ok()) {
        // One line per page, never a box: the former images stay.
        emit m_tab->signalStatus(
            QStringLiteral("Could not read the images of this page from the corpus database: %1")
                .arg(images.failure.text));
        return;
    }
    // The window is made only once images were read, so a failing first page never creates it.
    ImageGalleryDialog *gallery = _ensure_image_gallery_dialog();
    gallery->set_images(*images.value, int(displayed_rows.size()), int(displayed_rows.size()));
    gallery->show();
    gallery->raise();
    gallery->activateWindow();
}

} // namespace lexmera
