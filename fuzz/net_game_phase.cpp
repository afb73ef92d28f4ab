// Arbitrary server bytes in the game stream's receive buffer in the game phase: the per-frame loop, its dispatch
// table and the headers it reads and discards or reports.
#include "features/guild/PythonGuild.h"
#include "features/messenger/PythonMessenger.h"
#include "fuzz/support/FuzzNetStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The guild receivers write into these; without them they only parse.
    CPythonGuild guild;
    CPythonMessenger messenger;
    fuzzsupport::FuzzNetStream stream;
    stream.SetGamePhase();
    stream.FeedInTwoParts(data, size);
    return 0;
}
