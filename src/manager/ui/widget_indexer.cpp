// Index control of a corpus row; see widget_indexer.h.
#include "manager/ui/widget_indexer.h"

#include "corpus/corpus_indexer.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/circle_progress_widget.h"
#include "manager/ui/thread_keeper.h"
#include "widgets/svg_icon.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace lexmera {

namespace {

constexpr unsigned long kWaitMs = 3000;

} // namespace

WidgetIndexer::WidgetIndexer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->setAlignment(Qt::AlignCenter);

    m_startButton = new QPushButton(this);
    m_startButton->setIcon(
        get_icon_from_svg_with_color(interfaceIconPath(QStringLiteral("check-to-slot-solid.svg"))));
    m_startButton->setIconSize(QSize(24, 24));
    m_startButton->setToolTip(QStringLiteral("Create indexes for this corpus."));
    m_startButton->setFixedWidth(40);
    m_startButton->setFocusPolicy(Qt::NoFocus);

    m_ring = new CircleProgressWidget(this);

    m_stopButton = new QPushButton(this);
    m_stopButton->setIcon(
        get_icon_from_svg_with_color(interfaceIconPath(QStringLiteral("circle-xmark-solid.svg"))));
    m_stopButton->setIconSize(QSize(24, 24));
    m_stopButton->setToolTip(QStringLiteral("Stop the current indexing task."));
    m_stopButton->setFixedWidth(40);
    m_stopButton->setFocusPolicy(Qt::NoFocus);

    for (QWidget *part : {static_cast<QWidget *>(m_startButton), static_cast<QWidget *>(m_ring),
                          static_cast<QWidget *>(m_stopButton)}) {
        part->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(part);
    }
    layout->addStretch();
    m_ring->hide();
    m_stopButton->hide();

    connect(m_startButton, &QPushButton::clicked, this, [this] {
        emit clicked();
        start_indexing();
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stop_indexing(false); });
}

WidgetIndexer::~WidgetIndexer()
{
    if (isRunning())
        stop_indexing(true);
    releaseThread();
}

bool WidgetIndexer::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void WidgetIndexer::set_corpus_path(const QString &path)
{
    if (isRunning())
        stop_indexing(true);
    m_corpusPath = path;
}

void WidgetIndexer::start_indexing()
{
    if (m_corpusPath.isEmpty() || isRunning())
        return;
    releaseThread(); // a finished run whose thread is not deleted yet
    m_ring->update_progress(0);
    emit signalStatus(QStringLiteral("Starting corpus indexing..."));

    auto *indexer = new CorpusIndexer(m_corpusPath);
    auto *thread = new QThread(this);
    indexer->moveToThread(thread);
    connect(thread, &QThread::started, indexer, &CorpusIndexer::run);
    connect(indexer, &CorpusIndexer::signalProgress, this, &WidgetIndexer::update_progress);
    connect(indexer, &CorpusIndexer::signalStatus, this, &WidgetIndexer::signalStatus);
    connect(indexer, &CorpusIndexer::signalWarning, this, &WidgetIndexer::signalWarning);
    connect(indexer, &CorpusIndexer::signalFinished, this, &WidgetIndexer::indexing_finished);
    // Direct: the thread must be able to end while the interface thread
    // waits for it (a stop with waiting).
    connect(indexer, &CorpusIndexer::signalFinished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        if (m_thread == thread)
            releaseThread();
    });
    m_thread = thread;
    m_indexer = indexer;
    thread->start();
    m_ring->show();
    m_stopButton->show();
    adjustSize();
}

void WidgetIndexer::stop_indexing(bool wait_for_thread)
{
    if (m_indexer)
        m_indexer->stop();
    if (wait_for_thread && m_thread)
        m_thread->wait(kWaitMs);
    m_ring->hide();
    m_stopButton->hide();
    adjustSize();
}

void WidgetIndexer::update_progress(int value)
{
    m_ring->update_progress(value);
}

void WidgetIndexer::indexing_finished()
{
    m_ring->update_progress(100);
    QTimer::singleShot(1000, this, [this] { clean_up(true); });
}

void WidgetIndexer::clean_up(bool emit_signal)
{
    m_ring->hide();
    m_stopButton->hide();
    if (emit_signal)
        emit signalFinished();
    adjustSize();
}

void WidgetIndexer::closeEvent(QCloseEvent *event)
{
    stop_indexing(true);
    QWidget::closeEvent(event);
}

void WidgetIndexer::releaseThread()
{
    if (!m_thread && !m_indexer)
        return;
    QThread *thread = m_thread;
    QObject *indexer = m_indexer;
    m_thread = nullptr;
    m_indexer = nullptr;
    if (thread) {
        disconnect(thread, nullptr, this, nullptr);
        ThreadKeeper::instance().adopt(thread, indexer);
    } else if (indexer) {
        indexer->deleteLater();
    }
}

} // namespace lexmera
