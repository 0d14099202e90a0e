// Test helper: holds a KWIC search of a tab inside the store of its hits, for
// as long as a test needs, without timing. The hold takes the corpus's write
// lock on a connection of its own before the search starts, so the search
// shows its first page but cannot begin to store; attach() then connects to
// the search's worker and gives the lock back. The worker stops in its own
// thread at the time report of its hit insert ("Time taken (kwic insert
// loop):"): its hits are written but not committed, and it holds the
// corpus's write lock. release() (and the destructor) lets it go on.
#pragma once

#include "corpus/store/connection.h"
#include "tools/kwic/engine/searcher_kwic.h"
#include "tools/kwic/ui/kwic.h"

#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace lexmera {
namespace kwic_ui_test {

class KwicStoreHold
{
public:
    // Takes the write lock of CORPUS; call before the search starts.
    explicit KwicStoreHold(const QString &corpus)
    {
        auto db = connect_with_busy_timeout(corpus);
        EXPECT_TRUE(db.ok());
        if (db.ok() && db->exec(QStringLiteral("BEGIN IMMEDIATE")).ok())
            m_lock.emplace(std::move(*db));
        EXPECT_TRUE(m_lock.has_value()) << "the hold could not lock the corpus";
    }
    ~KwicStoreHold()
    {
        release();
        unlock();
    }
    KwicStoreHold(const KwicStoreHold &) = delete;
    KwicStoreHold &operator=(const KwicStoreHold &) = delete;

    // Right after TAB started its search: the worker is held at its store.
    void attach(Kwic &tab)
    {
        auto *worker = qobject_cast<SearcherKwic *>(tab.obj.data());
        EXPECT_NE(worker, nullptr) << "the tab runs no KWIC worker";
        if (worker) {
            std::shared_ptr<State> state = m_state;
            QObject::connect(
                worker, &SearcherKwic::signalTime, worker,
                [state](const QString &label, double) {
                    if (label != QLatin1String("Time taken (kwic insert loop):"))
                        return;
                    state->held.store(true);
                    state->gate.acquire();
                },
                Qt::DirectConnection);
        }
        unlock();
    }

    // Waits until the worker is held.
    bool waitUntilHeld(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return m_state->held.load(); }, ms);
    }

    void release()
    {
        if (!m_state->released.exchange(true))
            m_state->gate.release();
    }

private:
    void unlock()
    {
        if (m_lock) {
            m_lock->exec(QStringLiteral("ROLLBACK"));
            m_lock.reset();
        }
    }

    struct State
    {
        QSemaphore gate;
        std::atomic<bool> held{false};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::optional<SqliteDb> m_lock;
};

} // namespace kwic_ui_test
} // namespace lexmera
