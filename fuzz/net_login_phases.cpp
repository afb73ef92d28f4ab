// Arbitrary server bytes in the game stream's receive buffer in the login, select or loading phase (the first byte
// chooses): the slot records, challenges, create/delete/rename results, the main character's forms and all points.
#include "fuzz/support/FuzzNetStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzzsupport::FuzzNetStream stream;
    switch (data[0] % 3)
    {
    case 0:
        stream.SetLoginPhase(); // refused login: the next step drops the connection, then the phase procedure runs
        stream.OnProcess();
        break;
    case 1:
        stream.SetSelectPhase();
        break;
    default:
        stream.SetLoadingPhase();
        break;
    }
    stream.FeedInTwoParts(data + 1, size - 1);
    return 0;
}
