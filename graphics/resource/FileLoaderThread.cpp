/*
 * Passes file names from requesters to whoever serves them and hands the read data back through a
 * second queue. ServeOne moves one entry from the first queue to the second, and Fetch takes
 * finished ones in completion order. Ownership travels with the unique pointer, so an entry
 * belongs to one queue or one caller at a time.
 */
#include "graphics/resource/FileLoaderThread.h"

#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"

void CFileLoaderThread::Request(const std::string& c_rstFileName)
{
    auto pData = std::make_unique<TData>();
    pData->stFileName = c_rstFileName;
    {
        std::lock_guard lock(m_requestLock);
        m_requestQueue.push_back(std::move(pData));
    }
    // The entry is already queued, so ServeOne can still serve it after this error.
    if (!m_pSemaphore)
    {
        TraceError("CFileLoaderThread::Request: ReleaseSemaphore error");
        return;
    }
    m_pSemaphore->release();
}

std::unique_ptr<CFileLoaderThread::TData> CFileLoaderThread::Fetch()
{
    std::lock_guard lock(m_completeLock);
    if (m_completeQueue.empty())
        return nullptr;
    std::unique_ptr<TData> pData = std::move(m_completeQueue.front());
    m_completeQueue.pop_front();
    return pData;
}

bool CFileLoaderThread::ServeOne()
{
    std::unique_ptr<TData> pData;
    {
        std::lock_guard lock(m_requestLock);
        if (m_requestQueue.empty())
            return false;
        pData = std::move(m_requestQueue.front());
        m_requestQueue.pop_front();
    }
    // The read runs with no lock held, so a slow file does not block Request or Fetch. A failed
    // read is still completed, with dwSize 0.
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    if (pPackManager && pPackManager->Get(pData->File, pData->stFileName.c_str(), &pData->pvBuf))
        pData->dwSize = pData->File.Size();
    std::lock_guard lock(m_completeLock);
    m_completeQueue.push_back(std::move(pData));
    return true;
}

void CFileLoaderThread::Destroy()
{
    m_pSemaphore.reset();
    {
        std::lock_guard lock(m_requestLock);
        m_requestQueue.clear();
    }
    std::lock_guard lock(m_completeLock);
    m_completeQueue.clear();
}

size_t CFileLoaderThread::GetPendingCount()
{
    std::lock_guard lock(m_requestLock);
    return m_requestQueue.size();
}

CFileLoaderThread& GetFileLoaderThread()
{
    static CFileLoaderThread s_fileLoaderThread;
    return s_fileLoaderThread;
}
