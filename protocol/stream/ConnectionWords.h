#pragma once
// What a connection has to tell the scripts but may not tell yet: a connect that failed inside the call that made it
// (told from the next step, never inside that call, or a handler that retries at once retries inside its own call
// until the script's stack runs out) and what comes of a close by the server (told once the socket is closed, or a
// handler that connects again at once has its new connection closed with the old one). Each word belongs to the
// connect it was queued under; a newer connect drops it untold.
#include "foundation/net/NetworkStream.h"

#include <deque>
#include <functional>

class CConnectionWords
{
public:
    explicit CConnectionWords(const CNetworkStream& c_rkStream) : m_rkStream(c_rkStream) {}

    void Queue(std::function<void()> fnTell);
    // Tells what waited when the telling began, while no newer connect has begun; what a told handler leaves waiting
    // (its own connect that failed at once) is told at the next call.
    void TellWaiting();

private:
    struct SWord
    {
        unsigned uConnect;
        std::function<void()> fnTell;
    };

    const CNetworkStream& m_rkStream;
    std::deque<SWord> m_kWaiting;
};
