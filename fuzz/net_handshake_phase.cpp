// Arbitrary server bytes in the game stream's receive buffer while it is in the handshake phase: framing, the
// connection-level receivers (key agreement with junk keys included) and the phase changes they cause.
#include "protocol/stream/PythonNetworkStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
class FuzzStream final : public CPythonNetworkStream
{
public:
    using CPythonNetworkStream::OnProcess;
    bool Feed(const uint8_t* data, size_t size) { return PushRecvData(data, int(size)); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStream stream;
    stream.SetPacketSequenceMode(true);
    stream.SetHandShakePhase();
    // Fed in two parts, so packets also arrive split.
    const size_t half = size / 2;
    for (const auto& [from, count] : {std::pair{size_t(0), half}, std::pair{half, size - half}})
    {
        if (!stream.Feed(data + from, count))
            return 0;
        int left = stream.GetRecvBufferSize();
        for (int i = 0; i < 4096 && stream.GetRecvBufferSize() > 0; ++i)
        {
            if (!stream.OnProcess() || stream.GetPhaseName() != "HandShake")
                stream.SetHandShakePhase();
            if (stream.GetRecvBufferSize() == left && i > 8)
                break; // waiting for the rest of a packet
            left = stream.GetRecvBufferSize();
        }
    }
    return 0;
}
