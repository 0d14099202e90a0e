// MarkdownWebDialog: shows a help document of the resource tree (Markdown)
// as a formatted page with a table of contents and MathJax formulas in a Qt
// WebEngine view, and falls back once to a QTextBrowser when the web engine
// is unavailable, fails to load the page or its render process ends. Escape
// closes it, also while the page has the keyboard focus. Every problem is
// reported as a "WARNING: " line in the status log of the nearest ancestor
// offering updateStatusMessage, else to the diagnostic log.
// Interface thread only.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;
class QVBoxLayout;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace lexmera {

class MarkdownWebDialog : public QDialog
{
    Q_OBJECT
public:
    // Builds the dialog (980 x 720 until the caller sizes it) and loads the
    // file. An empty style sheet means the default one for the interface font.
    MarkdownWebDialog(const QString &title, const QString &markdownPath, QWidget *parent = nullptr,
                      const QString &styleSheet = QString());

    // Builds the page from a Markdown file and shows it in the current view.
    void load_markdown(const QString &markdownPath);

    // The default style sheet for the interface font of Global.Fonts.
    static QString get_default_css();

    // The profile every help dialog shares ("LexmeraMarkdownDocs", owned by
    // the application, storage under the per-user cache folder).
    static QWebEngineProfile *sharedProfile();

    // Treats the web engine as unavailable with this load error (empty text:
    // available again). For tests and for systems where it cannot start.
    static void setWebEngineUnavailable(const QString &loadError);

    bool usesBasicViewer() const { return m_browser != nullptr; }
    bool hasFallenBack() const { return m_fellBack; }
    QWebEngineView *webView() const { return m_webView; }
    QWebEnginePage *webPage() const { return m_page; }
    QTextBrowser *basicViewer() const { return m_browser; }
    QString lastHtml() const { return m_html; }

private:
    void makeBasicViewer();
    void showInBasicViewer();
    void fallBack(const QString &reason);
    void report(const QString &warning);

    QVBoxLayout *m_layout = nullptr;
    QWebEngineView *m_webView = nullptr;
    QWebEnginePage *m_page = nullptr;
    QTextBrowser *m_browser = nullptr;
    bool m_fellBack = false;
    QString m_styleSheet;
    QString m_html;
    QString m_markdown;
    QString m_folder;
};

} // namespace lexmera
