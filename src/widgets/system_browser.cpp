// System browser seam.
#include "widgets/system_browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace lexmera {

namespace {

BrowserOpener &opener()
{
    // Empty by default; an empty std::function is false, so openInSystemBrowser uses
    // QDesktopServices.
    static BrowserOpener current;
    return current;
}

} // namespace

void setSystemBrowserOpener(BrowserOpener replacement)
{
    opener() = std::move(replacement);
}

bool openInSystemBrowser(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    // A replacement opener receives the normalized URL text, not the raw argument.
    if (opener())
        return opener()(url.toString());
    return QDesktopServices::openUrl(url);
}

} // namespace lexmera
