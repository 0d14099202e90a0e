// What a search worker reported through its signals during a run, for the
// worker tests.
#pragma once

#include "search/worker_kit.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace lexmera::testing {

struct WorkerSignals
{
    QStringList warnings;
    QList<int> progress;
    QStringList times; // the labels of signalTime
    int finished = 0;

    // Records WORKER's signals into this object, which must outlive the run
    // and stay where it is while the worker runs.
    void follow(SearchWorker &worker)
    {
        QObject::connect(&worker, &SearchWorker::signalWarning,
                         [this](const QString &w) { warnings << w; });
        QObject::connect(&worker, &SearchWorker::signalProgress, [this](int v) { progress << v; });
        QObject::connect(&worker, &SearchWorker::signalTime,
                         [this](const QString &label, double) { times << label; });
        QObject::connect(&worker, &SearchWorker::signalFinished, [this] { ++finished; });
    }
};

} // namespace lexmera::testing
