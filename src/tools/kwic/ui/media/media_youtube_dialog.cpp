// The web-video segment window.
#include "tools/kwic/ui/media/media_youtube_dialog.h"

#include "widgets/system_browser.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>

namespace lexmera {

namespace {

// Each host is matched through isHostOf, so it also covers its subdomains; kWatchHost is the host
// of every play address built from an id.
const QString kShortHost = QStringLiteral("youtu.be");
const QString kMainDomain = QStringLiteral("youtube.com");
const QString kWatchHost = QStringLiteral("www.youtube.com");

// HOST is DOMAIN or one of its subdomains; "notyoutube.com" is neither.
bool isHostOf(const QString &host, const QString &domain)
{
    // The dot before DOMAIN makes the suffix match stop at a label boundary: "m.youtube.com"
    // passes, while a host that only ends in the same letters does not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

// Only http or https with a non-empty host counts, so a file:, about: or relative address makes
// _build_play_url return empty text.
bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

qint64 wholeSeconds(double seconds)
{
    // trunc cuts toward zero, so 12.9 gives 12 and -0.5 gives 0; NaN or infinity gives 0 rather
    // than an undefined conversion to an integer.
    return std::isfinite(seconds) ? qint64(std::trunc(seconds)) : 0;
}

// The default SegmentWebView: the dialog's unique_ptr owns this wrapper, while the QWebEngineView
// itself belongs to the Qt parent passed in.
class WebEngineSegmentView : public SegmentWebView
{
public:
    explicit WebEngineSegmentView(QWidget *parent) : m_view(new QWebEngineView(parent)) {}
    QWidget *widget() override { return m_view; }
    void load(const QUrl &url) override { m_view->load(url); }

private:
    QWebEngineView *m_view; // owned by its parent
};

// A function-local static, so one factory is shared by every window; it starts empty, which
// selects WebEngineSegmentView.
YouTubeMediaDialog::ViewFactory &viewFactory()
{
    static YouTubeMediaDialog::ViewFactory factory;
    return factory;
}

} // namespace

void YouTubeMediaDialog::setViewFactory(ViewFactory factory)
{
    // Only views made after this call are affected; a window that already built its view keeps it.
    viewFactory() = std::move(factory);
}

// The info label and a disabled button make up the whole window until the first embedded play
// replaces the label with the web view.
YouTubeMediaDialog::YouTubeMediaDialog(QWidget *parent)
    : QDialog(parent), labelInfo(new QLabel(QStringLiteral("Loading media player..."), this)),
      buttonOpenInBrowser(new QPushButton(QStringLiteral("Open in Browser"), this))
{
    setWindowTitle(QStringLiteral("Media Player"));
    resize(960, 540);
    m_layout = new QVBoxLayout(this);
    // No margins or spacing, so the web view fills the window; the label gets its own 10-pixel
    // margins instead.
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    labelInfo->setWordWrap(true);
    labelInfo->setContentsMargins(10, 10, 10, 10);
    buttonOpenInBrowser->setObjectName(QStringLiteral("buttonOpenInBrowser"));
    buttonOpenInBrowser->setEnabled(false);
    // With autoDefault off, pressing Enter in the dialog does not open the browser.
    buttonOpenInBrowser->setAutoDefault(false);
    m_layout->addWidget(labelInfo);
    m_layout->addWidget(buttonOpenInBrowser);
    connect(buttonOpenInBrowser, &QPushButton::clicked, this, &YouTubeMediaDialog::open_in_browser);
}

YouTubeMediaDialog::~YouTubeMediaDialog() = default;

QString YouTubeMediaDialog::_extract_video_id(const QString &address)
{
    const QUrl url(address.trimmed());
    const QString host = url.host().toLower();
    const QString path = url.path();
    if (isHostOf(host, kShortHost)) {
        QString id = path;
        // Leading and trailing slashes are stripped, so "youtu.be//ID/" gives "ID"; a bare
        // "youtu.be" gives empty text.
        while (id.startsWith(QLatin1Char('/')))
            id.remove(0, 1);
        while (id.endsWith(QLatin1Char('/')))
            id.chop(1);
        return id;
    }
    if (isHostOf(host, kMainDomain)) {
        if (path.startsWith(QLatin1String("/watch"))) {
            const QUrlQuery query(url);
            const QStringList values =
                query.allQueryItemValues(QStringLiteral("v"), QUrl::FullyDecoded);
            // The first decoded "v" value; with none, value(0) returns empty text.
            return values.value(0);
        }
        if (path.startsWith(QLatin1String("/embed/")))
            return path.mid(7).section(QLatin1Char('/'), 0, 0);
    }
    // Any other host, or another path on the main domain, has no id.
    return QString();
}

QString YouTubeMediaDialog::_build_play_url(const QString &address,
                                            std::optional<double> start_time,
                                            std::optional<double> end_time)
{
    const QString id = _extract_video_id(address);
    // Without an id the address is passed on unchanged if it is a web address. With one, start
    // 12.7 and end 30.2 give t=12s and end=30; a start of -3 becomes 0, and an end of 5 after a
    // start of 12 becomes 12.
    if (id.isEmpty()) {
        const QUrl url(address.trimmed());
        return isWebAddress(url) ? url.toString() : QString();
    }
    const qint64 start = std::max<qint64>(0, start_time ? wholeSeconds(*start_time) : 0);
    QUrlQuery query;
    // The id is percent-encoded first, so characters such as & or # in it cannot add or cut query
    // items.
    query.addQueryItem(QStringLiteral("v"), QString::fromLatin1(QUrl::toPercentEncoding(id)));
    query.addQueryItem(QStringLiteral("t"), QStringLiteral("%1s").arg(start));
    if (end_time)
        query.addQueryItem(QStringLiteral("end"),
                           QString::number(std::max(start, wholeSeconds(*end_time))));
    query.addQueryItem(QStringLiteral("autoplay"), QStringLiteral("1"));
    // The address is rebuilt from parts, so nothing of the given address but the id and the bounds
    // reaches the play address.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(kWatchHost);
    url.setPath(QStringLiteral("/watch"));
    url.setQuery(query);
    return url.toString();
}

bool YouTubeMediaDialog::is_embeddable(const QString &play_url)
{
    // Scheme and lowercased host are both checked; an http address of the service goes to the
    // system browser.
    const QUrl url(play_url);
    const QString host = url.host().toLower();
    return url.isValid() && url.scheme().toLower() == QLatin1String("https") &&
           (isHostOf(host, kShortHost) || isHostOf(host, kMainDomain));
}

YouTubeMediaDialog::Outcome YouTubeMediaDialog::play_segment(const QString &url,
                                                             std::optional<double> start_time,
                                                             std::optional<double> end_time)
{
    const QString playUrl = _build_play_url(url, start_time, end_time);
    // A refused address changes nothing: the current play address, button and view stay as they
    // were.
    if (playUrl.isEmpty())
        return Outcome::Refused;
    if (!is_embeddable(playUrl))
        return open_segment_in_browser(url, start_time, end_time);
    _ensure_webengine_view();
    _current_play_url = playUrl;
    buttonOpenInBrowser->setEnabled(true);
    _view->load(QUrl(playUrl));
    // Cleared so that the next hide or close loads the blank page again.
    m_blank = false;
    return Outcome::Embedded;
}

YouTubeMediaDialog::Outcome
YouTubeMediaDialog::open_segment_in_browser(const QString &url, std::optional<double> start_time,
                                            std::optional<double> end_time)
{
    const QString playUrl = _build_play_url(url, start_time, end_time);
    if (playUrl.isEmpty())
        return Outcome::Refused;
    // Stored before opening, so the button can reopen the same address later.
    _current_play_url = playUrl;
    buttonOpenInBrowser->setEnabled(true);
    openInSystemBrowser(playUrl);
    return Outcome::Browser;
}

void YouTubeMediaDialog::open_in_browser()
{
    if (!_current_play_url.isEmpty())
        openInSystemBrowser(_current_play_url);
}

void YouTubeMediaDialog::_ensure_webengine_view()
{
    // The view is made once per window; later plays reuse it.
    if (_webengine_ready)
        return;
    // The label is taken out of the layout and hidden, not deleted, so labelInfo stays valid.
    m_layout->removeWidget(labelInfo);
    labelInfo->hide();
    _view = viewFactory() ? viewFactory()(this)
                          : std::unique_ptr<SegmentWebView>(new WebEngineSegmentView(this));
    m_layout->addWidget(_view->widget(), 1);
    _webengine_ready = true;
}

void YouTubeMediaDialog::_stop_playback()
{
    // Closing hides the window too: one blank page is enough.
    if (_view && !m_blank) {
        // Loading the blank page stops the playing video; without a view nothing has played, so
        // there is nothing to stop.
        _view->load(QUrl(QStringLiteral("about:blank")));
        m_blank = true;
    }
}

void YouTubeMediaDialog::hideEvent(QHideEvent *event)
{
    // Playback stops before the base class handles the hide.
    _stop_playback();
    QDialog::hideEvent(event);
}

void YouTubeMediaDialog::closeEvent(QCloseEvent *event)
{
    _stop_playback();
    QDialog::closeEvent(event);
}

} // namespace lexmera
