// YouTubeMediaDialog: plays a timed segment of a web video, either in an
// embedded web view made at the first embedded play, or in the system web
// browser. The play address keeps only the video id and the segment's
// bounds. Only HTTPS addresses of the video service's own hosts (youtu.be,
// youtube.com, www.youtube.com or a subdomain of one) are ever loaded into
// the embedded view; any other web address goes to the system browser, and
// an address that is not HTTP or HTTPS is neither loaded nor opened. Hiding
// or closing the window stops playback. Interface thread.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lexmera {

// What the window needs of its web view; the real one is a Qt WebEngine view,
// tests give a recorder.
class SegmentWebView
{
public:
    virtual ~SegmentWebView() = default;
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
};

class YouTubeMediaDialog : public QDialog
{
    Q_OBJECT
public:
    explicit YouTubeMediaDialog(QWidget *parent = nullptr);
    ~YouTubeMediaDialog() override;

    QLabel *labelInfo;
    QPushButton *buttonOpenInBrowser;

    // Where a segment went.
    enum class Outcome { Embedded, Browser, Refused };

    // Plays the segment in the window; an address the embedded view may not
    // load goes to the system browser instead. Refused: no play address.
    Outcome play_segment(const QString &url, std::optional<double> start_time,
                         std::optional<double> end_time);
    // Opens the segment in the system browser; the window is not shown.
    Outcome open_segment_in_browser(const QString &url, std::optional<double> start_time,
                                    std::optional<double> end_time);
    // Opens the current play address in the system browser (nothing without
    // one).
    void open_in_browser();

    // The video id of URL, or empty text.
    static QString _extract_video_id(const QString &url);
    // The watch address of the segment, "https://www.youtube.com/watch?v=ID&
    // t=Ss&end=E&autoplay=1" (start and end cut to whole seconds, the start
    // at least 0, the end at least the start, "end" left out without an end
    // time); without an id URL itself when it is an HTTP or HTTPS address;
    // otherwise empty text.
    static QString _build_play_url(const QString &url, std::optional<double> start_time,
                                   std::optional<double> end_time);
    // Whether the embedded view may load PLAY_URL.
    static bool is_embeddable(const QString &play_url);

    QString currentPlayUrl() const { return _current_play_url; }
    bool webEngineReady() const { return _webengine_ready; }
    SegmentWebView *view() const { return _view.get(); }

    // Makes the web view of every later window (tests); empty restores the Qt
    // WebEngine view.
    using ViewFactory = std::function<std::unique_ptr<SegmentWebView>(QWidget *parent)>;
    static void setViewFactory(ViewFactory factory);

protected:
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _ensure_webengine_view();
    void _stop_playback();

    QVBoxLayout *m_layout;
    std::unique_ptr<SegmentWebView> _view;
    bool _webengine_ready = false;
    bool m_blank = false; // the view shows the blank page
    QString _current_play_url;
};

} // namespace lexmera
