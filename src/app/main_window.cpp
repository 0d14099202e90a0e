// Main window construction, post-show set-up and the reporting surfaces
// (progress bar, time label, status line and log, message boxes).
#include "app/main_window.h"

#include "app/connections.h"
#include "base/api_key_store.h"
#include "base/global.h"
#include "base/status_text.h"
#include "manager/bundled_resource_sync.h"
#include "manager/ui/widget_corpus_manager.h"
#include "search/ui/corpus_list_viewer.h"
#include "tools/chatai/ui/chatai.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/collocate/ui/collocate.h"
#include "tools/file/ui/file.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/ngram/ui/ngram.h"
#include "tools/plot/ui/plot.h"
#include "tools/word/ui/wordlist.h"
#include "tools/wordcloud/ui/wordcloud_tool.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialog_geometry.h"
#include "widgets/elided_label.h"
#include "widgets/focus_return.h"
#include "widgets/message_box_parent.h"
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace lexmera {

namespace {

using ToolFactory = std::function<ToolWidget *(QWidget *parent)>;

// The tools in tab order, each made with the main window as parent.
const std::vector<std::pair<QString, ToolFactory>> &toolFactories()
{
    // Built once, on the first call, and kept for the process; the order of the pairs is the tab
    // order, the order of toolLabels and the order in which import_tools adds the tabs, and each
    // label becomes the tool's registry key and tab text.
    static const std::vector<std::pair<QString, ToolFactory>> factories = {
        {QStringLiteral("KWIC"), [](QWidget *p) { return new Kwic(p); }},
        {QStringLiteral("Plot"), [](QWidget *p) { return new Plot(p); }},
        {QStringLiteral("File View"), [](QWidget *p) { return new File(p); }},
        {QStringLiteral("Cluster"), [](QWidget *p) { return new Cluster(p); }},
        {QStringLiteral("N-Gram"), [](QWidget *p) { return new Ngram(p); }},
        {QStringLiteral("Collocate"), [](QWidget *p) { return new Collocate(p); }},
        {QStringLiteral("Word"), [](QWidget *p) { return new Wordlist(p); }},
        {QStringLiteral("Keyword"), [](QWidget *p) { return new Keywordlist(p); }},
        // The word cloud's masks and colour-map previews come from the
        // window's resource tree.
        {QStringLiteral("Wordcloud"),
         [](QWidget *p) {
             // When the parent is not a MainWindow, qobject_cast yields null and the Wordcloud
             // gets a default GetBaseNames instead of the window's.
             auto *window = qobject_cast<MainWindow *>(p);
             return new Wordcloud(p, QString(), window ? window->getBaseNames : GetBaseNames());
         }},
        {QStringLiteral("ChatAI"), [](QWidget *p) { return new ChatAI(p); }},
    };
    return factories;
}

// The per-user folders whose failure ends the start-up.
const QStringList &requiredPerUserFolders()
{
    // initialize_writable_resources walks these in this order and stops at the first folder whose
    // path cannot be found or made.
    static const QStringList folders = {
        QStringLiteral("corpora/default"), QStringLiteral("corpora/user"),
        QStringLiteral("ai_models/default"), QStringLiteral("ai_models/user")};
    return folders;
}

} // namespace

const QStringList &MainWindow::toolLabels()
{
    // Computed once from toolFactories, so the labels always match the factories in count and
    // order.
    static const QStringList labels = [] {
        QStringList result;
        for (const auto &factory : toolFactories())
            result.append(factory.first);
        return result;
    }();
    return labels;
}

MainWindow::MainWindow(QApplication *application, GetBaseNames baseNames)
    : QMainWindow(nullptr), getBaseNames(std::move(baseNames)), app(application)
{
    // The font size becomes text once per process, as the Fonts page writes it.
    static bool fontSizeAsText = false;
    // The static flag makes this write happen only for the first window of the process; a later
    // MainWindow leaves Global::Fonts as it is.
    if (!fontSizeAsText) {
        fontSizeAsText = true;
        Global::Fonts().set(QStringLiteral("comboBoxFontSize"),
                            QString::number(Global::fontSize()));
    }

    // setupUi must come first: it creates splitter, verticalLayoutFiles and verticalLayoutTabs,
    // which the steps below use.
    setupUi();
    // Every dialog of the program opens inside its screen, wherever it is made.
    keepDialogsOnScreen(this);
    // And every window that closes hands the keyboard focus back to its own.
    returnKeyboardFocusOnClose(this);

    splitter->setSizes({175, 575});
    // Stretch 0 for the files column and 2 for the tabs column: extra width goes to the tabs only,
    // and the files column keeps its 175.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 2);

    statusWidget = new ElidedLabel;
    statusWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusWidget->setIndent(10);
    statusTimeWidget = new QLabel;
    statusTimeWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusTimeWidget->setIndent(10);
    // Both labels sit at the right of the status bar, the status line before the time label.
    statusBar()->addPermanentWidget(statusWidget);
    statusBar()->addPermanentWidget(statusTimeWidget);

    // A key the credential store refuses is named once in the status line.
    setApiKeyWarningHandler([this](const QString &message) {
        updateStatusMessage(QStringLiteral("WARNING: ") + message);
    });

    updateStatusMessage(QStringLiteral("%1 (version %2)")
                            .arg(Global::About().toString(QStringLiteral("APP_NAME")),
                                 Global::Version().toString(QStringLiteral("APP_VERSION"))));

    // The target pane's signalRawFiles carries a bool that enables or disables every tab but
    // "Word" and "Keyword" through set_active_tabs.
    tarCorpusViewer = new CorpusListViewer(QStringLiteral("Target"));
    refCorpusViewer = new CorpusListViewer(QStringLiteral("Reference"));
    connect(tarCorpusViewer, &CorpusListViewer::signalRawFiles, this, &MainWindow::set_active_tabs);

    splitterCorporaView = new WebGripSplitter(Qt::Vertical);
    splitterCorporaView->setHandleWidth(16);
    splitterCorporaView->addWidget(tarCorpusViewer);
    splitterCorporaView->addWidget(refCorpusViewer);
    // The target pane cannot be collapsed; the reference pane can.
    splitterCorporaView->setCollapsible(0, false);
    splitterCorporaView->setCollapsible(1, true);

    auto *footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("Progress")));
    mainProgress = new QProgressBar;
    mainProgress->setTextVisible(true);
    // Range 0..100 matches setProgress, which also puts the range back after a busy phase.
    mainProgress->setRange(0, 100);
    mainProgress->setValue(0);
    footer->addWidget(mainProgress);
    footer->addStretch();
    verticalLayoutFiles->addWidget(splitterCorporaView);
    verticalLayoutFiles->addLayout(footer);

    // The tab widget starts empty; showPostViewActions fills it through import_tools.
    tabWidgetTools = new QTabWidget;
    tabWidgetTools->setObjectName(QStringLiteral("tabWidgetTools"));
    verticalLayoutTabs->addWidget(tabWidgetTools);

    // Geometry is set once the layouts hold their widgets; the corpora splitter then gives the
    // target pane 575 and the reference pane 175.
    applyInitialGeometry();
    splitterCorporaView->setSizes({575, 175});

    // The spinner keeps turning until showPostViewActions stops it after a successful set-up.
    spinner = new BusySpinner(this);
    spinner->setLineLength(20);
    spinner->setInnerRadius(20);
    spinner->start();

    // Without an application pointer no pending events are processed here.
    if (app)
        app->processEvents();
}

void MainWindow::setupUi()
{
    setObjectName(QStringLiteral("MainWindow"));
    resize(618, 432);
    setMinimumSize(100, 100);
    setAutoFillBackground(true);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *centralLayout = new QHBoxLayout(central);

    splitter = new WebGripSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(16);
    auto *filesColumn = new QWidget;
    verticalLayoutFiles = new QVBoxLayout(filesColumn);
    verticalLayoutFiles->setObjectName(QStringLiteral("verticalLayoutFiles"));
    verticalLayoutFiles->setContentsMargins(0, 0, 0, 0);
    auto *tabsColumn = new QWidget;
    verticalLayoutTabs = new QVBoxLayout(tabsColumn);
    verticalLayoutTabs->setObjectName(QStringLiteral("verticalLayoutTabs"));
    verticalLayoutTabs->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(filesColumn);
    splitter->addWidget(tabsColumn);
    centralLayout->addWidget(splitter);
    setCentralWidget(central);

    setupMenus();

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setAutoFillBackground(false);
}

void MainWindow::applyInitialGeometry()
{
#ifdef Q_OS_MACOS
    center(this, this, 0.8, 0.8);
#else
    // With displayAtHD the window is at most 1920 by 1080 and centred on the available area: an
    // area of 2560 by 1440 at (0, 0) gives 1920 by 1080 at (320, 180); an area of 1366 by 768 is
    // filled whole.
    if (Global::General().toBool(QStringLiteral("displayAtHD"))) {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            const int width = std::min(1920, area.width());
            const int height = std::min(1080, area.height());
            resize(width, height);
            move(area.left() + (area.width() - width) / 2,
                 area.top() + (area.height() - height) / 2);
        }
    } else {
        center(this, this);
    }
#endif
}

void MainWindow::showEvent(QShowEvent *event)
{
#ifdef Q_OS_MACOS
    // On macOS the window takes 80% of its screen at every show.
    center(this, this, 0.8, 0.8);
#endif
    QMainWindow::showEvent(event);
}

bool MainWindow::showPostViewActions()
{
    clean_close = false;
    // The tools must exist before Connections is made, as its constructor wires every tab of the
    // registry.
    import_tools();

    for (const auto &entry : tools) {
        connect(entry.second, &ToolWidget::signalProgress, this, &MainWindow::setProgress);
        connect(entry.second, &ToolWidget::signalTime, this, &MainWindow::setTime);
    }
    // The registry is a member of this window and the window is the parent of Connections, so the
    // registry outlives it.
    connections = new Connections(
        tools, tabWidgetTools, tarCorpusViewer,
        [this](const QString &text) { updateStatusMessage(text); }, this);

    // Open dialogs accept the extensions of Global.Files.validExtensions; the save dialog offers
    // only ".txt".
    loadFileIOGUI = std::make_unique<FileIOGUI>(
        Global::Files().toStringList(QStringLiteral("validExtensions")), this);
    saveFileIOGUI = std::make_unique<FileIOGUI>(QStringList{QStringLiteral(".txt")}, this);

    const Status folders = initialize_writable_resources();
    // On failure the box is shown and false is returned before the managers are made; the spinner
    // is not stopped.
    if (!folders) {
        QMessageBox::warning(this, QStringLiteral("Warning"), folders.error().message);
        return false;
    }

    setupCorpusManager();
    setupAIModelManager();
    connectCorpusRoleChanges();
    scheduleSettingsRestore();

    statusTimeWidget->setText(QStringLiteral("Ready"));
    spinner->stop();
    takeKeyboardFocusAtStart(this);

    // The start-up update check; test runs switch it off in their environment.
    if (qgetenv("LEXMERA_UPDATE_CHECK_ON_STARTUP") != "0")
        QTimer::singleShot(1000, this, &MainWindow::checkForUpdatesOnStartup);

    // A click outside any tab gives index -1, which show_api_warning_message turns into the
    // current tab.
    connect(tabWidgetTools->tabBar(), &QTabBar::tabBarClicked, this,
            [this](int index) { show_api_warning_message(index); });
    return true;
}

void MainWindow::import_tools()
{
    tools.clear();
    for (const auto &factory : toolFactories()) {
        add_tool_to_tools(factory.first, factory.second(this));
        // Right after KWIC, the first factory, the style sheet is applied with false because no
        // corpus manager exists yet; with one tab, the tab loop in applyGlobalSettings touches
        // only KWIC.
        if (factory.first == QLatin1String("KWIC"))
            applyGlobalSettings(false);
    }
    setProgress(0);
    statusTimeWidget->setText(QStringLiteral("Ready"));
}

void MainWindow::add_tool_to_tools(const QString &label, ToolWidget *tool)
{
    tools.insert(label, tool);
    // Each tool gets the address of the same registry, so it also sees the tools added after it.
    tool->setToolRegistry(&tools);
    tabWidgetTools->addTab(tool, label);
    if (app)
        app->processEvents();
}

Status MainWindow::initialize_writable_resources()
{
    for (const QString &folder : requiredPerUserFolders()) {
        const Result<QString> path = getBaseNames.get_application_support_path(folder);
        if (!path)
            return makeError(perUserFoldersFailedMessage(), path.error().text());
        // mkpath also returns true for a folder that already exists, so a later start passes here.
        if (!QDir().mkpath(*path))
            return makeError(perUserFoldersFailedMessage(), *path);
    }
    const Result<QString> cache = getBaseNames.get_writable_path(QStringLiteral("cache"));
    // A missing cache folder only adds a warning to the status line; start-up goes on.
    if (!cache)
        updateStatusMessage(QStringLiteral("WARNING: ") + cache.error().text());

    // The resource tree's demo corpora, catalogues and model-list caches.
    const Result<QString> corpora =
        getBaseNames.get_application_support_path(QStringLiteral("corpora/default"));
    // The AI resources sync into the whole "ai_models" folder, not into "ai_models/default"; a
    // path that cannot be found skips its sync without a message.
    const Result<QString> aiModels =
        getBaseNames.get_application_support_path(QStringLiteral("ai_models"));
    QStringList syncWarnings;
    if (corpora)
        syncWarnings << sync_bundled_demo_corpora(
                            getBaseNames.get_resource_path(QStringLiteral("corpora/default")),
                            *corpora)
                            .warning;
    if (aiModels)
        syncWarnings << sync_bundled_ai_resources(
                            getBaseNames.get_resource_path(QStringLiteral("ai_models")), *aiModels)
                            .warning;
    for (const QString &warning : qAsConst(syncWarnings)) {
        if (!warning.isEmpty())
            updateStatusMessage(QStringLiteral("WARNING: ") + warning);
    }
    // Sync warnings never fail the set-up; empty ones are dropped.
    return Status::success();
}

QString MainWindow::build_font_stylesheet() const
{
    QStringList declarations;
    // With family Sans, size 11 and bold on, the result is "font-family: 'Sans'; font-size: 11pt;
    // font-weight: bold".
    declarations << QStringLiteral("font-family: '%1'")
                        .arg(Global::Fonts().toString(QStringLiteral("comboBoxFontType")))
                 << QStringLiteral("font-size: %1pt").arg(Global::fontSize());
    if (Global::Fonts().toBool(QStringLiteral("checkBoxFontBold")))
        declarations << QStringLiteral("font-weight: bold");
    return declarations.join(QStringLiteral("; "));
}

void MainWindow::applyGlobalSettings(bool update_corpus_manager)
{
    // -1 when there are no tabs, and then no tab is restored.
    const int current = tabWidgetTools->currentIndex();
    setStyleSheet(build_font_stylesheet());
    if (update_corpus_manager && corpusManager)
        corpusManager->setStyleSheet(build_font_stylesheet());
    for (int i = 0; i < tabWidgetTools->count(); ++i)
        tabWidgetTools->setCurrentIndex(i);
    if (current >= 0)
        tabWidgetTools->setCurrentIndex(current);

    // The KWIC concordance takes the interface font and renders its last
    // result again; every Advanced Search dialog takes the font's style sheet,
    // and every search bar sizes itself a turn later, once the style applies.
    if (auto *kwic = qobject_cast<Kwic *>(tools.value(QStringLiteral("KWIC")))) {
        // The qobject_cast gives null when no KWIC tool is registered, and the KWIC step is
        // skipped.
        kwic->kwicViewer()->updateSizing(
            Global::Fonts().toString(QStringLiteral("comboBoxFontType")), Global::fontSize());
        if (kwic->results)
            kwic->refresh_results();
    }
    for (const auto &entry : tools) {
        if (SearchBar *bar = entry.second->searchBar()) {
            if (bar->dialogAdvancedSearch)
                bar->dialogAdvancedSearch->setStyleSheet(build_font_stylesheet());
        }
    }
    // A zero-delay timer runs the sizing after control returns to the event loop, once the new
    // style sheets are in effect.
    QTimer::singleShot(0, this, [this] {
        for (const auto &entry : tools) {
            if (SearchBar *bar = entry.second->searchBar())
                bar->updateSizing();
        }
    });
}

void MainWindow::setProgress(double value)
{
    if (value < 0) {
        // A range of 0..0 turns the bar into a busy indicator.
        mainProgress->setRange(0, 0);
        return;
    }
    mainProgress->setRange(0, 100);
    // The fraction is cut off, not rounded: 57.9 shows 57. The range is reset first, so a value
    // after a busy phase is shown again.
    mainProgress->setValue(static_cast<int>(std::trunc(value)));
}

void MainWindow::setTime(const QString &message, double seconds)
{
    statusTimeWidget->setText(formatTimeLabel(message, seconds));
}

void MainWindow::updateStatusMessage(const QString &message)
{
    // A line longer than the label is cut at its end and shown whole as the
    // label's tooltip (and in the log).
    statusWidget->setText(normaliseStatusLine(message));
    // The log keeps the message as given, with its time, and is capped at max_status_log_entries
    // (2000); the label shows the normalised line.
    appendCapped(status_log_entries, formatStatusLogEntry(QDateTime::currentDateTime(), message),
                 max_status_log_entries);
}

void MainWindow::set_active_tabs(bool enabled)
{
    for (int i = 0; i < tabWidgetTools->count(); ++i) {
        const QString label = tabWidgetTools->tabText(i);
        // Tabs are matched by their text, so "Word" and "Keyword" keep their state whatever
        // enabled is.
        if (label != QLatin1String("Word") && label != QLatin1String("Keyword"))
            tabWidgetTools->setTabEnabled(i, enabled);
    }
}

void MainWindow::show_api_warning_message(int index)
{
    if (index < 0)
        index = tabWidgetTools->currentIndex();
    if (index < 0 || tabWidgetTools->tabText(index) != QLatin1String("ChatAI"))
        return;
    if (auto *chat = qobject_cast<ChatAI *>(tools.value(QStringLiteral("ChatAI"))))
        chat->show_api_warning();
    // The tab becomes current after the tool has shown its notice.
    tabWidgetTools->setCurrentIndex(index);
}

void MainWindow::_handle_manager_warning(const QString &message)
{
    updateStatusMessage(QStringLiteral("WARNING: ") + message);
    showErrorWarning(message);
}

namespace {

// A non-modal box on the window the user is in (the corpus manager when the
// message comes from it), so that no modal window blocks it; it takes the
// keyboard focus. The same message while its box is still open brings that
// box forward instead of stacking a second one on it.
void showNonModalBox(QPointer<QMessageBox> &last, QMessageBox::Icon icon, const QString &title,
                     const QString &message, QWidget *origin, const QString &styleSheet = QString())
{
    // The box deletes itself on close and the QPointer then becomes null, so only a box still open
    // with the same text is brought forward; any other message makes a new box, and last then
    // tracks only the newest.
    if (last && last->isVisible() && last->text() == message) {
        last->raise();
        last->activateWindow();
        return;
    }
    // messageBoxParent chooses the window the box stands over, starting from origin.
    auto *box = new QMessageBox(icon, title, message, QMessageBox::Ok, messageBoxParent(origin));
    if (!styleSheet.isEmpty())
        box->setStyleSheet(styleSheet);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    // A window manager need not give a new non-modal window the focus (nor
    // does the X server without one): the box asks for it, so that Return
    // answers it and it stands above the window it belongs to.
    box->raise();
    box->activateWindow();
    last = box;
}

} // namespace

void MainWindow::showErrorWarning(const QString &message)
{
    // The warning box takes the interface-font style sheet; the information box keeps the default
    // style.
    showNonModalBox(m_warningBox, QMessageBox::Warning, QStringLiteral("Warning"), message, this,
                    build_font_stylesheet());
}

void MainWindow::showInfoMessage(const QString &message)
{
    showNonModalBox(m_infoBox, QMessageBox::Information, QStringLiteral("Information"), message,
                    this);
}

void MainWindow::center(QWidget *parent, QWidget *widget, double widthShare, double heightShare)
{
    // The shares are fractions of the screen: 0.8 asks for 80% of its width and height.
    apply_dialog_geometry(parent, widget, widthShare, heightShare);
}

} // namespace lexmera
