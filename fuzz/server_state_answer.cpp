// Arbitrary bytes as the answer of a channel-state server: header, count (any sign and size) and records.
#include "protocol/serverstate/ServerStateChecker.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CServerStateChecker checker;
    checker.AddChannel(1, "127.0.0.1", 13000);
    checker.AddChannel(2, "127.0.0.1", 40000);
    checker.Initialize();
    checker.AddChannel(1, "127.0.0.1", 13000);
    // In two pieces, as an answer split across polls.
    const size_t half = size / 2;
    if (checker.PushAnswerBytes(data, int(half)))
        for (int i = 0; i < 4; ++i)
            checker.ReadAnswer();
    if (checker.PushAnswerBytes(data + half, int(size - half)))
        for (int i = 0; i < 64; ++i)
            checker.ReadAnswer();
    return 0;
}
