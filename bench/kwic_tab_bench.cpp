// The "kwic-tab" subcommand: drives the real KWIC tab offscreen on a corpus
// and prints, as "name: value" lines, the hits and the seconds from Start to
// the first page shown, to the next page and to a deep page shown, to the
// first page after a preset change, to "All hits" shown (for results of at
// most 50,000 hits), the longest stall of the interface thread while a
// worker runs, and peak memory.
//   lexmera-bench kwic-tab DB TERM [--sort KEYS] [--page-size N]
// KEYS as for "kwic": "R1,R2,R3", or "freq:R1,R2,R3" for the frequency order.
#include "bench_figures.h"

#include "search/ui/advanced_search_settings.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "widgets/pagination_controller.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace lexmera::bench {

namespace {

// Slot key of the "kwic" subcommand (R1, L2, R0) as a sort-level label.
QString levelLabel(const QString &key)
{
    if (key == QLatin1String("R0"))
        return QStringLiteral("C");
    if (key.size() == 2 && (key[0] == QLatin1Char('R') || key[0] == QLatin1Char('L')))
        return QString(key[1]) + key[0];
    return key;
}

// Measures the longest gap between turns of the event loop while a run goes.
class StallMeter : public QObject
{
public:
    explicit StallMeter(Kwic &tab) : m_tab(tab)
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    double longest() const { return m_longest; }

private:
    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e9;
        if (m_running && m_tab.isSearchRunning())
            m_longest = std::max(m_longest, now - m_last);
        m_running = m_tab.isSearchRunning();
        m_last = now;
    }
    Kwic &m_tab;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0.0;
    double m_longest = 0.0;
    bool m_running = false;
};

bool idle(Kwic &tab)
{
    return !tab.isSearchRunning() && tab.startButton()->isEnabled();
}

// Runs ACTION and returns the seconds until the tab is idle again.
template <class F> double timed(QApplication &app, Kwic &tab, F action)
{
    Stopwatch watch;
    action();
    while (!idle(tab))
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);
    return watch.seconds();
}

} // namespace

int runKwicTab(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(2);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lexmera-bench kwic-tab DB TERM [--sort KEYS] "
                             "[--page-size N]\n");
        return 2;
    }
    const QString db = args.takeFirst();
    const std::optional<QString> term = resolveBenchTerm(db, args.takeFirst());
    if (!term) {
        std::fprintf(stderr, "the term cannot be resolved in this corpus\n");
        return 1;
    }
    QString sort = QStringLiteral("R1,R2,R3");
    int pageSize = 100;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--sort"))
            sort = args[i + 1];
        else if (args[i] == QLatin1String("--page-size"))
            pageSize = args[i + 1].toInt();
    }
    SettingsClass &controllers = kwic_settings::Controllers();
    const bool freq = sort.startsWith(QLatin1String("freq:"));
    const QStringList keys = sort.mid(freq ? 5 : 0).split(QLatin1Char(','));
    controllers.set(QStringLiteral("comboBoxSortStyle"),
                    freq ? QStringLiteral("Order by freq") : QStringLiteral("Order by value"));
    controllers.set(QStringLiteral("comboBoxSortOption"), QStringLiteral("Custom"));
    for (int i = 0; i < 3; ++i)
        controllers.set(QStringLiteral("comboBoxSort%1").arg(i + 1), levelLabel(keys.value(i)));
    controllers.set(QStringLiteral("spinBoxContextSize"), 5);
    kwic_settings::Preferences().set(QStringLiteral("comboBoxPageSize"),
                                     QStringLiteral("%1 hits").arg(pageSize));

    Kwic tab(nullptr);
    tab.resize(1280, 700);
    tab.setupInterface();
    tab.show();
    tab.setCorpusPath(db);
    tab.set_format_and_list_types();
    tab.kwicController()->comboBoxSearchTerm->setEditText(*term);
    StallMeter stalls(tab);
    kwic::Viewer *viewer = tab.kwicViewer();

    const double first = timed(app, tab, [&] { tab.kwicController()->pushButtonStart->click(); });
    const qint64 hits = tab.results ? tab.results->hit_count : 0;
    std::printf("term: %s\n", qPrintable(*term));
    std::printf("hits: %lld\n", static_cast<long long>(hits));
    std::printf("first page seconds: %.3f\n", first);
    const double next = timed(app, tab, [&] { viewer->paginationController->showNextPage(); });
    std::printf("next page seconds: %.3f\n", next);
    const int deepStart = std::max<qint64>(1, hits - pageSize + 1);
    const double deep = timed(app, tab, [&] { tab.fetchPage(deepStart, pageSize); });
    std::printf("deep page seconds: %.3f (from row %d)\n", deep, deepStart);
    const double preset = timed(app, tab, [&] {
        tab.kwicController()
            ->findChild<QComboBox *>(QStringLiteral("comboBoxSortOption"))
            ->setCurrentText(QStringLiteral("Sort to left"));
    });
    std::printf("first page after a preset change seconds: %.3f\n", preset);
    if (hits <= 50000) {
        const double all = timed(app, tab, [&] {
            viewer->paginationController->comboBoxPageSize->setCurrentText(
                QStringLiteral("All hits"));
        });
        std::printf("all hits shown seconds: %.3f (%d lines)\n", all, int(viewer->rows.size()));
    }
    std::printf("longest interface stall while a worker runs seconds: %.3f\n", stalls.longest());
    std::printf("peak memory MiB: %.1f\n", peakMemoryMiB());
    kwic_settings::module().resetToDefaults();
    return 0;
}

} // namespace lexmera::bench
