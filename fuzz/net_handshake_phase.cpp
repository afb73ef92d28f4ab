// Arbitrary server bytes in the game stream's receive buffer while it is in the handshake phase: framing, the
// connection-level receivers (key agreement with junk keys included) and the phase changes they cause.
#include "fuzz/support/FuzzNetStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::FuzzNetStream stream;
    stream.SetPacketSequenceMode(true);
    stream.SetHandShakePhase();
    stream.FeedInTwoParts(data, size,
                          [&stream]
                          {
                              if (!stream.OnProcess() || stream.GetPhaseName() != "HandShake")
                                  stream.SetHandShakePhase();
                          });
    return 0;
}
