/*
 * Keeps one process-wide key behind a function-local static and lends it out by reference, so a
 * reference taken earlier shows the words of a later draw or reset.
 */
#include "protocol/stream/ClientKey.h"

#include "foundation/locale/LocaleService.h"

#include <crypto++/osrng.h>

namespace
{
TClientKey& Key()
{
    static TClientKey s_key{};
    return s_key;
}
} // namespace

const TClientKey& GetClientKey()
{
    return Key();
}

void DrawClientKey()
{
    if (LocaleService_IsQuor())
        return;
    CryptoPP::OS_GenerateRandomBlock(false, reinterpret_cast<CryptoPP::byte*>(Key().data()), sizeof(TClientKey));
}

namespace client_key
{
void Reset()
{
    Key().fill(0);
}
} // namespace client_key
