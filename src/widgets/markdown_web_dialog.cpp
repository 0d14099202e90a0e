// Help dialog. The page itself (Markdown to HTML, table of contents, style
// sheet, MathJax set-up) is built by the engine's markdown_html; this file
// chooses the view, shows the page and handles the fallback.
#include "widgets/markdown_web_dialog.h"

#include "base/get_base_names.h"
#include "base/global.h"
#include "base/markdown_html.h"
#include "widgets/settings_io.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace lexmera {
namespace {

// One reason is shared by all dialogs. Empty means the web view is used; any text makes every
// later dialog start in the basic viewer.
QString &unavailableReason()
{
    static QString reason;
    return reason;
}

bool isMac()
{
#ifdef Q_OS_MACOS
    // Decided at compile time and passed on to helpDefaultCss.
    return true;
#else
    return false;
#endif
}

} // namespace

void MarkdownWebDialog::setWebEngineUnavailable(const QString &loadError)
{
    unavailableReason() = loadError;
}

QWebEngineProfile *MarkdownWebDialog::sharedProfile()
{
    // Built once and parented to the application, so it outlives every dialog. As a named profile
    // it keeps storage and cache on disk between runs. Where no writable path is returned, the
    // profile keeps its own default for that path.
    static QWebEngineProfile *profile = nullptr;
    if (profile)
        return profile;
    profile = new QWebEngineProfile(QStringLiteral("LexmeraMarkdownDocs"), qApp);
    const GetBaseNames paths;
    const Result<QString> storage =
        paths.get_writable_path(QStringLiteral("cache/qtwebengine/storage"));
    if (storage.ok())
        profile->setPersistentStoragePath(*storage);
    const Result<QString> cache =
        paths.get_writable_path(QStringLiteral("cache/qtwebengine/http_cache"));
    if (cache.ok()) {
        profile->setCachePath(*cache);
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    return profile;
}

QString MarkdownWebDialog::get_default_css()
{
    const SettingsClass &fonts = Global::Fonts();
    // The size may be an empty QVariant when the setting is missing and goes to helpDefaultCss as
    // it is.
    const QVariant size = fonts.get(QStringLiteral("comboBoxFontSize"));
    const QString family = fonts.has(QStringLiteral("comboBoxFontType"))
                               ? fonts.toString(QStringLiteral("comboBoxFontType"))
                               : QStringLiteral("Segoe UI");
    return helpDefaultCss(size, family, isMac());
}

MarkdownWebDialog::MarkdownWebDialog(const QString &title, const QString &markdownPath,
                                     QWidget *parent, const QString &styleSheet)
    : QDialog(parent), m_styleSheet(styleSheet.isEmpty() ? get_default_css() : styleSheet)
{
    setWindowTitle(title);
    resize(980, 720);
    m_layout = new QVBoxLayout(this);

    // A reason set before construction skips the web view entirely.
    if (!unavailableReason().isEmpty()) {
        report(QStringLiteral("Qt WebEngine is unavailable. Falling back to the basic help "
                              "viewer. Import error: ") +
               unavailableReason());
        makeBasicViewer();
    } else {
        m_webView = new QWebEngineView(this);
        m_page = new QWebEnginePage(sharedProfile(), m_webView);
        m_webView->setPage(m_page);
        m_layout->addWidget(m_webView, 1);
        // Both failure signals lead to fallBack. Using `this` as the context object disconnects
        // the lambdas when the dialog is destroyed.
        connect(m_webView, &QWebEngineView::loadFinished, this, [this](bool ok) {
            if (!ok)
                fallBack(QStringLiteral("Qt WebEngine could not load the help page content."));
        });
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    fallBack(QStringLiteral("Qt WebEngine render process terminated "
                                            "unexpectedly. Status: %1, exit code: %2.")
                                 .arg(static_cast<int>(status))
                                 .arg(exitCode));
                });
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    m_layout->addLayout(buttons);
    // Escape closes the window as it closes every other window of the program.
    // QDialog's own handling never sees it while the web view has the focus:
    // the view hands the key to its page, which keeps it.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);

    // Loaded last because load_markdown chooses between m_browser and m_webView, so the viewer
    // must already exist.
    load_markdown(markdownPath);
}

void MarkdownWebDialog::makeBasicViewer()
{
    m_browser = new QTextBrowser(this);
    // The browser follows no link itself. Web links open in the system browser, a fragment on the
    // current page scrolls there, and anything else is loaded as a new source.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            QDesktopServices::openUrl(url);
        } else if (url.hasFragment() &&
                   (url.path().isEmpty() ||
                    url.adjusted(QUrl::RemoveFragment) == m_browser->document()->baseUrl())) {
            m_browser->scrollToAnchor(url.fragment());
        } else {
            m_browser->setSource(url);
        }
    });
    // Index 0 puts the viewer above the button row, also when it is made later by fallBack.
    m_layout->insertWidget(0, m_browser, 1);
}

void MarkdownWebDialog::showInBasicViewer()
{
    if (!m_folder.isEmpty()) {
        m_browser->setSearchPaths({m_folder});
        // The trailing slash makes relative links and images resolve inside the help folder;
        // without it the folder's last name would be read as a file name.
        m_browser->document()->setBaseUrl(QUrl::fromLocalFile(m_folder + QLatin1Char('/')));
    }
    m_browser->setHtml(m_html);
    if (markdownUsesMath(m_markdown)) {
        report(QStringLiteral("Math expressions require Qt WebEngine. Showing the basic help "
                              "viewer without MathJax rendering."));
    }
}

void MarkdownWebDialog::load_markdown(const QString &markdownPath)
{
    const QFileInfo info(markdownPath);
    m_folder = info.absolutePath();
    QFile file(markdownPath);
    // An unreadable file is replaced by a one-line message, so the dialog still shows a page.
    if (!file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("The help document could not be read: %1 (%2)")
                   .arg(markdownPath, file.errorString()));
        m_markdown =
            QStringLiteral("The help document \"%1\" could not be read.").arg(info.fileName());
    } else {
        m_markdown = QString::fromUtf8(file.readAll());
    }

    const Result<QString> body = markdownToHtml(m_markdown);
    if (!body.ok())
        report(body.error().message);
    const QString mathJax = findMathJaxScript(m_folder);
    if (mathJax.isEmpty() && markdownUsesMath(m_markdown)) {
        report(QStringLiteral("MathJax bundle not found under help/resources. Equations will not "
                              "render until the local MathJax files are bundled."));
    }
    // When conversion fails, the raw Markdown is shown HTML-escaped.
    m_html = buildHelpPage(body.ok() ? *body : m_markdown.toHtmlEscaped(), m_styleSheet, mathJax);

    // m_browser exists only in basic mode, so it decides which viewer gets the page. The web view
    // gets the same folder base URL.
    if (m_browser)
        showInBasicViewer();
    else
        m_webView->setHtml(m_html, QUrl::fromLocalFile(m_folder + QLatin1Char('/')));
}

void MarkdownWebDialog::fallBack(const QString &reason)
{
    // m_fellBack stops a second failure signal, such as a failed load after the render process
    // died, from building a second viewer. Without m_webView the dialog is already basic.
    if (m_fellBack || !m_webView)
        return;
    m_fellBack = true;
    report(reason + QStringLiteral(" Falling back to the basic help viewer."));
    // The new viewer is in place before the old view is taken out.
    makeBasicViewer();
    QWebEngineView *old = m_webView;
    m_webView = nullptr;
    m_page = nullptr;
    m_layout->removeWidget(old);
    old->hide();
    // The signal that brought us here may come from the view's own page.
    old->deleteLater();
    showInBasicViewer();
}

void MarkdownWebDialog::report(const QString &warning)
{
    // The warning goes to the status bar when postStatusWarning takes it, and otherwise to the Qt
    // warning log.
    if (!postStatusWarning(this, warning, false))
        qWarning().noquote() << QStringLiteral("WARNING: ") + warning;
}

} // namespace lexmera
