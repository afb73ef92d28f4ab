// Arbitrary server bytes in the game stream's receive buffer in the game phase: the per-frame loop, its dispatch
// table and the headers it reads and discards or reports.
#include "fuzz/support/FuzzNetStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::FuzzNetStream stream;
    stream.SetGamePhase();
    stream.FeedInTwoParts(data, size);
    return 0;
}
