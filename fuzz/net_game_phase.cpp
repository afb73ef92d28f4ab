// Arbitrary server bytes in the game stream's receive buffer in the game phase: the per-frame loop, its dispatch
// table and the headers it reads and discards or reports.
#include "features/exchange/PythonExchange.h"
#include "features/shop/PythonShop.h"
#include "fuzz/support/FuzzNetStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shop and exchange receivers only walk their records when there is a store to fill.
    CPythonShop shop;
    CPythonExchange exchange;
    fuzzsupport::FuzzNetStream stream;
    stream.SetGamePhase();
    stream.FeedInTwoParts(data, size);
    return 0;
}
