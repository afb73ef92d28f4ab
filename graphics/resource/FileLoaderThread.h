#pragma once
// Queues for reading files in the background: requests in, completed reads out, each under its own lock. Nothing
// starts a worker for them, so requests wait and nothing completes unless ServeOne is called.
#include "foundation/file/MappedFile.h"
#include "platform/Types.h"

#include <deque>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

class CFileLoaderThread
{
public:
    struct TData
    {
        std::string stFileName;
        CMappedFile File;
        const void* pvBuf = nullptr;
        DWORD dwSize = 0;
    };

    CFileLoaderThread() = default;
    ~CFileLoaderThread() { Destroy(); }
    CFileLoaderThread(const CFileLoaderThread&) = delete;
    CFileLoaderThread& operator=(const CFileLoaderThread&) = delete;

    // Queues the name and signals a worker; without the worker's semaphore the signal fails and is logged.
    void Request(const std::string& c_rstFileName);
    // The oldest completed read, or null.
    std::unique_ptr<TData> Fetch();
    // What a worker does for one request: reads it through the pack manager and completes it. False when none waits.
    bool ServeOne();
    void Destroy();

    size_t GetPendingCount();

private:
    std::mutex m_requestLock;
    std::deque<std::unique_ptr<TData>> m_requestQueue;
    std::mutex m_completeLock;
    std::deque<std::unique_ptr<TData>> m_completeQueue;
    std::unique_ptr<std::counting_semaphore<>> m_pSemaphore; // never made: no worker waits on it
};

// The one loader queue of the program.
CFileLoaderThread& GetFileLoaderThread();
