// Arbitrary server bytes in the game stream's receive buffer in the login, select or loading phase (the first byte
// chooses): the slot records, challenges, create/delete/rename results, the main character's forms and all points.
#include "protocol/stream/PythonNetworkStream.h"

#include <cstddef>
#include <cstdint>

namespace
{
class FuzzStream final : public CPythonNetworkStream
{
public:
    using CPythonNetworkStream::OnProcess;
    bool Feed(const uint8_t* data, size_t size) { return PushRecvData(data, int(size)); }
    void Enter(uint8_t choice)
    {
        switch (choice % 3)
        {
        case 0:
            SetLoginPhase(); // refused login: the next step drops the connection, then the phase procedure runs
            OnProcess();
            break;
        case 1:
            SetSelectPhase();
            break;
        default:
            SetLoadingPhase();
            break;
        }
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzStream stream;
    stream.Enter(data[0]);
    const size_t half = 1 + (size - 1) / 2;
    for (const auto& [from, count] : {std::pair{size_t(1), half - 1}, std::pair{half, size - half}})
    {
        if (!stream.Feed(data + from, count))
            return 0;
        int left = stream.GetRecvBufferSize();
        for (int i = 0; i < 4096 && stream.GetRecvBufferSize() > 0; ++i)
        {
            stream.OnProcess();
            if (stream.GetRecvBufferSize() == left && i > 8)
                break;
            left = stream.GetRecvBufferSize();
        }
    }
    return 0;
}
