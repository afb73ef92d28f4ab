/*
 * Stamps each callback with the stream's connect count and runs it later only if that count still
 * stands.
 */
#include "protocol/stream/ConnectionWords.h"

#include <utility>

void CConnectionWords::Queue(std::function<void()> fnTell)
{
    m_kWaiting.push_back({m_rkStream.GetConnectCount(), std::move(fnTell)});
}

void CConnectionWords::TellWaiting()
{
    std::deque<SWord> kWaiting;
    kWaiting.swap(m_kWaiting);
    for (SWord& rkWord : kWaiting)
    {
        // The count is read again for each word, because a told handler may connect and so outdate
        // the rest of the batch.
        if (rkWord.uConnect == m_rkStream.GetConnectCount())
            rkWord.fnTell();
    }
}
