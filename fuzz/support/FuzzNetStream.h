#pragma once
// The game stream fed from fuzz input without a socket: the bytes arrive in two parts (so packets also arrive split)
// and frames run until each part is taken or a packet waits for the rest.
#include "protocol/stream/PythonNetworkStream.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzzsupport
{
class FuzzNetStream final : public CPythonNetworkStream
{
public:
    using CPythonNetworkStream::OnProcess;
    bool Feed(const uint8_t* data, size_t size) { return PushRecvData(data, int(size)); }
    // The input names the address of a server move: no connection leaves the machine for it.
    bool ConnectToMovedServer(DWORD, WORD) override { return false; }

    // fnStep runs one frame.
    template <typename TStep>
    void FeedInTwoParts(const uint8_t* data, size_t size, TStep&& fnStep)
    {
        const size_t half = size / 2;
        for (const auto& [from, count] : {std::pair{size_t(0), half}, std::pair{half, size - half}})
        {
            if (!Feed(data + from, count))
                return;
            int left = GetRecvBufferSize();
            for (int i = 0; i < 4096 && GetRecvBufferSize() > 0; ++i)
            {
                fnStep();
                if (GetRecvBufferSize() == left && i > 8)
                    break; // waiting for the rest of a packet
                left = GetRecvBufferSize();
            }
        }
    }
    void FeedInTwoParts(const uint8_t* data, size_t size)
    {
        FeedInTwoParts(data, size, [this] { OnProcess(); });
    }
};
} // namespace fuzzsupport
