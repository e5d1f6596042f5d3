#include "core/threads/WorkerThread.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QtCore/qtsan_impl.h>

#include <algorithm>

namespace {

// Waits on the condition with the mutex held. The Qt library unlocks and
// relocks the mutex inside wait() without telling ThreadSanitizer (only the
// inline mutex operations in Qt's headers do), so the release and the
// acquire are announced here; without ThreadSanitizer these calls are empty.
void WaitLocked(QWaitCondition& condition, QMutex& mutex)
{
    QtTsan::mutexPreUnlock(&mutex, 0);
    QtTsan::mutexPostUnlock(&mutex, 0);
    condition.wait(&mutex);
    QtTsan::mutexPreLock(&mutex, 0);
    QtTsan::mutexPostLock(&mutex, 0, 0);
}

} // namespace

QThread_created::QThread_created(std::function<void()> function)
    : m_function(std::move(function))
{ }

QThread_created::~QThread_created() = default;

void QThread_created::run()
{
    m_function();
    m_returned.store(true, std::memory_order_release);
}

void QThread_created::Join()
{
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
    // Pairs with the store at the end of run(): wait() has already ordered
    // it, but through a mutex inside the Qt library that sanitizers cannot
    // see.
    m_returned.load(std::memory_order_acquire);
}

CWorkerThread::CWorkerThread(int priorityClass, int threadCount)
    : m_threads(static_cast<std::size_t>(std::max(threadCount, 1)), nullptr)
    , m_priority(priorityClass < 2 ? QThread::NormalPriority : QThread::LowPriority)
{ }

CWorkerThread::~CWorkerThread()
{
    Stop();
    for (QThread_created* thread : m_threads)
        delete thread;
}

void CWorkerThread::StartThread(int index, JobData* job, std::function<void()> body)
{
    job->owner = this;
    auto* thread = new QThread_created(std::move(body));
    m_threads[static_cast<std::size_t>(index)] = thread;
    thread->start(m_priority);
}

void CWorkerThread::Start()
{
    JobData* job = InitThread(0);
    if (!job)
        return;
    StartThread(0, job, [job] { thread_func_first(job); });
}

void CWorkerThread::thread_func_first(JobData* job)
{
    CWorkerThread* pool = job->owner;
    if (!pool)
        return;
    if (!pool->Prepare()) {
        QMutexLocker lock(&pool->m_mutex);
        pool->m_stop.store(true, std::memory_order_release);
        return;
    }
    for (int i = 1; i < pool->ThreadCount(); ++i) {
        QMutexLocker lock(&pool->m_mutex);
        if (pool->IsStopping())
            break;
        JobData* other = pool->InitThread(i);
        if (other)
            pool->StartThread(i, other, [other] { RunJobLoop(other); });
    }
    RunJobLoop(job);
}

void CWorkerThread::RunJobLoop(JobData* job)
{
    CWorkerThread* pool = job->owner;
    while (!pool->IsStopping()) {
        {
            QMutexLocker lock(&pool->m_mutex);
            while (!pool->IsStopping() && !job->GetJob())
                WaitLocked(pool->m_wake, pool->m_mutex);
        }
        if (pool->IsStopping())
            break;
        job->DoJob();
    }
}

void CWorkerThread::Stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop.store(true, std::memory_order_release);
        m_wake.wakeAll();
    }
    // Thread 0 starts the others; once it has ended, the list is complete.
    for (QThread_created* thread : m_threads) {
        if (thread)
            thread->Join();
    }
}
