#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <vector>

// A thread that runs one function object.
class QThread_created final : public QThread {
public:
    explicit QThread_created(std::function<void()> function);
    ~QThread_created() override;

    // Waits without a time-out until the function has returned; everything
    // the function did is then visible to the caller.
    void Join();

protected:
    void run() override;

private:
    std::function<void()> m_function;
    // Set last thing on the thread; makes the end of the function visible
    // to tools that cannot see inside QThread::wait.
    std::atomic<bool> m_returned { false };
};

// A pool of N worker threads that share one job queue (kept by the
// subclass), one mutex and one wait condition. The subclass gives each
// thread a job object that takes work from its queue (GetJob, under the
// mutex) and does it (DoJob, without the mutex).
//
// The subclass calls Start at the end of its constructor and Stop at the
// start of its destructor, before it destroys anything a job may touch.
// Stop may be called more than once; the destructor runs it too, so a pool
// is never destroyed with threads running.
//
// Producers queue work by locking Mutex(), adding to their queue, calling
// WakeCondition().wakeOne() and unlocking.
class CWorkerThread {
public:
    struct JobData {
        JobData() = default;
        JobData(const JobData&) = delete;
        JobData& operator=(const JobData&) = delete;
        virtual ~JobData() = default;

        // Takes one unit of work into the job object; false when there is
        // none. Called with the pool's mutex held.
        virtual bool GetJob() = 0;
        // Does the unit taken by the last GetJob, without the mutex.
        virtual void DoJob() = 0;

        CWorkerThread* owner = nullptr;
    };

    // Priority class below 2 runs the threads at normal priority, else at
    // low priority. At least one thread.
    CWorkerThread(int priorityClass, int threadCount);
    virtual ~CWorkerThread();

    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // Sets the stop flag, wakes every thread and waits until all have
    // ended. A job taken but not yet started is not done.
    void Stop();

    bool IsStopping() const { return m_stop.load(std::memory_order_acquire); }

    QMutex& Mutex() { return m_mutex; }
    QWaitCondition& WakeCondition() { return m_wake; }

    int ThreadCount() const { return static_cast<int>(m_threads.size()); }
    QThread::Priority Priority() const { return m_priority; }

protected:
    // Starts thread 0, which prepares and then starts the others.
    void Start();

    // The job object of thread `index` (0 to N-1); it belongs to the
    // subclass and must live as long as the pool.
    virtual JobData* InitThread(int index) = 0;

    // Runs once on thread 0 before any other thread starts; false stops
    // the pool before it does any work.
    virtual bool Prepare() { return true; }

private:
    static void thread_func_first(JobData* job);
    static void RunJobLoop(JobData* job);
    void StartThread(int index, JobData* job, std::function<void()> body);

    std::atomic<bool> m_stop { false };
    QMutex m_mutex;
    QWaitCondition m_wake;
    // Entry i runs job object i. Thread 0 fills entries 1 to N-1 under the
    // mutex; Stop reads them only after thread 0 has ended.
    std::vector<QThread_created*> m_threads;
    QThread::Priority m_priority;
};
