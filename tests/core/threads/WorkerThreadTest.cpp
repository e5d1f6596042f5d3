// The worker pool; also run under ThreadSanitizer (label "threads").

#include "core/threads/WorkerThread.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QMutexLocker>
#include <QSemaphore>

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace {

using ostrel::test::ReturnsWithin;
using ostrel::test::WaitUntil;

// A pool whose jobs are numbers; each job records which thread did it.
class NumberPool : public CWorkerThread {
public:
    struct Worker : JobData {
        bool GetJob() override { return static_cast<NumberPool*>(owner)->Take(job); }
        void DoJob() override { static_cast<NumberPool*>(owner)->Done(job); }
        int job = 0;
    };

    // The base may raise the thread count (0 becomes 1), so m_workers is sized from ThreadCount()
    // and not from the argument. Start() comes last because new threads may call the overrides at
    // once, and those use the members below. InitThread hands out addresses into m_workers, so it
    // must not be resized afterwards.
    NumberPool(int threads, bool prepareSucceeds = true, int priorityClass = 2)
        : CWorkerThread(priorityClass, threads)
        , m_workers(static_cast<std::size_t>(ThreadCount()))
        , m_prepareSucceeds(prepareSucceeds)
    {
        Start();
    }

    // Stops the threads while the queue, the results and the overrides still exist; the base
    // destructor would run after they are gone.
    ~NumberPool() override { Stop(); }

    void Add(int job)
    {
        QMutexLocker lock(&Mutex());
        m_queue.push_back(job);
        WakeCondition().wakeOne();
    }

    // Waits until `count` jobs have been done.
    void WaitForDone(int count) { m_done.acquire(count); }

    std::map<int, int> DoneCounts()
    {
        QMutexLocker lock(&m_resultMutex);
        return m_doneCounts;
    }

    std::set<Qt::HANDLE> Threads()
    {
        QMutexLocker lock(&m_resultMutex);
        return m_threads;
    }

    int PrepareCalls() const { return m_prepareCalls.load(); }

protected:
    JobData* InitThread(int index) override { return &m_workers[static_cast<std::size_t>(index)]; }
    bool Prepare() override
    {
        ++m_prepareCalls;
        return m_prepareSucceeds;
    }

private:
    // Takes no lock itself, so the queue stays consistent only if GetJob is called with Mutex()
    // held, the lock under which Add pushes.
    bool Take(int& job)
    {
        if (m_queue.empty())
            return false;
        job = m_queue.front();
        m_queue.pop_front();
        return true;
    }

    void Done(int job)
    {
        {
            // The result is recorded before the semaphore is released, so once WaitForDone(n)
            // returns, at least n jobs show up in DoneCounts() and Threads().
            QMutexLocker lock(&m_resultMutex);
            ++m_doneCounts[job];
            m_threads.insert(QThread::currentThreadId());
        }
        m_done.release();
    }

    std::vector<Worker> m_workers;
    std::deque<int> m_queue;
    bool m_prepareSucceeds;
    std::atomic<int> m_prepareCalls { 0 };
    QSemaphore m_done;
    QMutex m_resultMutex;
    std::map<int, int> m_doneCounts;
    std::set<Qt::HANDLE> m_threads;
};

TEST(WorkerThread, EveryJobIsDoneExactlyOnce)
{
    NumberPool pool(4);
    EXPECT_EQ(pool.ThreadCount(), 4);
    EXPECT_EQ(pool.Priority(), QThread::LowPriority);
    for (int i = 0; i < 2000; ++i)
        pool.Add(i);
    pool.WaitForDone(2000);
    const auto counts = pool.DoneCounts();
    ASSERT_EQ(counts.size(), 2000u);
    for (const auto& [job, count] : counts)
        EXPECT_EQ(count, 1) << job;
    EXPECT_EQ(pool.PrepareCalls(), 1);
    EXPECT_FALSE(pool.Threads().contains(QThread::currentThreadId()));
}

TEST(WorkerThread, OneQueuedJobIsDoneByOneThread)
{
    NumberPool pool(8);
    pool.Add(42);
    pool.WaitForDone(1);
    pool.Stop();
    EXPECT_EQ(pool.DoneCounts(), (std::map<int, int> { { 42, 1 } }));
    EXPECT_EQ(pool.Threads().size(), 1u);
}

TEST(WorkerThread, APoolOfOneDoesAllTheWorkOnOneThread)
{
    // Zero threads are asked for to check the lower limit. Priority class 1 maps to normal
    // priority, while the default 2 maps to low.
    NumberPool pool(0, true, 1);
    EXPECT_EQ(pool.ThreadCount(), 1) << "at least one thread";
    EXPECT_EQ(pool.Priority(), QThread::NormalPriority);
    for (int i = 0; i < 100; ++i)
        pool.Add(i);
    pool.WaitForDone(100);
    EXPECT_EQ(pool.Threads().size(), 1u);
}

TEST(WorkerThread, StopOnAnIdlePoolReturnsAndCanBeRepeated)
{
    NumberPool pool(4);
    pool.Add(1);
    pool.WaitForDone(1);
    pool.Stop();
    EXPECT_TRUE(pool.IsStopping());
    pool.Stop();
}

TEST(WorkerThread, JobsQueuedAfterStopAreNeverDone)
{
    NumberPool pool(3);
    pool.Stop();
    pool.Add(7);
    // That something does not happen cannot be waited for, so this allows 20 ms in which a thread
    // still running would take the job.
    QThread::msleep(20);
    EXPECT_TRUE(pool.DoneCounts().empty());
}

TEST(WorkerThread, AFailedPrepareStopsThePoolBeforeAnyWork)
{
    NumberPool pool(4, false);
    pool.Add(1);
    pool.Stop();
    EXPECT_TRUE(pool.DoneCounts().empty());
    EXPECT_EQ(pool.PrepareCalls(), 1);
    EXPECT_TRUE(pool.IsStopping());
}

TEST(WorkerThread, StopRightAfterStartJoinsEveryThread)
{
    // The job may or may not be taken before the pool goes, so nothing is expected of it; the test
    // passes when all 50 destructors return.
    for (int round = 0; round < 50; ++round) {
        NumberPool pool(4);
        pool.Add(round);
    }
}

// Job objects that never find work, owned outside the pool, so that the
// base destructor alone may stop it.
std::atomic<int> g_waitingWorkers { 0 };

struct IdleWorker : CWorkerThread::JobData {
    bool GetJob() override
    {
        ++g_waitingWorkers;
        return false;
    }
    void DoJob() override { }
};

// Unlike NumberPool it has no destructor calling Stop(), which leaves the stopping to the base
// class. It holds a reference to the workers, so their vector must outlive the pool and keep its
// size.
class IdlePool : public CWorkerThread {
public:
    explicit IdlePool(std::vector<IdleWorker>& workers)
        : CWorkerThread(2, static_cast<int>(workers.size()))
        , m_workers(workers)
    {
        Start();
    }

protected:
    JobData* InitThread(int index) override { return &m_workers[static_cast<std::size_t>(index)]; }

private:
    std::vector<IdleWorker>& m_workers;
};

TEST(WorkerThread, TheDestructorStopsWaitingThreads)
{
    // Shared with the thread that destroys the pool, which a failing test
    // leaves behind.
    auto workers = std::make_shared<std::vector<IdleWorker>>(3);
    auto pool = std::make_shared<IdlePool>(*workers);
    // Once every thread waits for work, none will call into the pool's
    // subclass again; only then may the subclass go before the base.
    ASSERT_TRUE(WaitUntil([] { return g_waitingWorkers.load() >= 3; }));
    // The counter rises inside GetJob, so the last thread may still be on its way to waiting.
    // Taking the mutex once holds the test back until that thread has let go of it.
    pool->Mutex().lock();
    pool->Mutex().unlock();
    // Moving the pool into the lambda leaves no reference here, so reset() can run the destructor
    // inside the timed call. The copy of workers keeps the job objects alive until then.
    EXPECT_TRUE(ReturnsWithin([workers, pool = std::move(pool)]() mutable { pool.reset(); }))
        << "the destructor still waits for its threads";
}

} // namespace
