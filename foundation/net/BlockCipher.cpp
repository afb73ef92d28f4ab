/*
 * Creates the cipher object that the settings' session table assigns to an index. Each case wraps
 * one Crypto++ algorithm in BlockCipherDetail, so the caller sees only the common
 * BlockCipherAlgorithm interface and owns the new object.
 */
#include "foundation/net/BlockCipher.h"

#include "foundation/net/BlockCipherDetail.h"
#include "foundation/settings/NetValues.h"

#include <crypto++/blowfish.h>
#include <crypto++/camellia.h>
#include <crypto++/cast.h>
#include <crypto++/des.h>
#include <crypto++/idea.h>
#include <crypto++/mars.h>
#include <crypto++/rc5.h>
#include <crypto++/rc6.h>
#include <crypto++/seed.h>
#include <crypto++/serpent.h>
#include <crypto++/shacal2.h>
#include <crypto++/tea.h>
#include <crypto++/twofish.h>

std::unique_ptr<BlockCipherAlgorithm> CreateBlockCipher(size_t index)
{
    using namespace CryptoPP;
    const auto table = chosen::GetSessionCipherTable();
    // An index past the end wraps round: with a table of n entries, index n picks entry 0 again.
    // The table must hold at least one entry, as the modulo divides by its size.
    switch (table[index % table.size()])
    {
    case chosen::SESSION_CIPHER_TWOFISH:
        return std::make_unique<BlockCipherDetail<Twofish>>();
    case chosen::SESSION_CIPHER_RC6:
        return std::make_unique<BlockCipherDetail<RC6>>();
    case chosen::SESSION_CIPHER_MARS:
        return std::make_unique<BlockCipherDetail<MARS>>();
    case chosen::SESSION_CIPHER_SERPENT:
        return std::make_unique<BlockCipherDetail<Serpent>>();
    case chosen::SESSION_CIPHER_CAST256:
        return std::make_unique<BlockCipherDetail<CAST256>>();
    case chosen::SESSION_CIPHER_IDEA:
        return std::make_unique<BlockCipherDetail<IDEA>>();
    case chosen::SESSION_CIPHER_DES_EDE2:
        return std::make_unique<BlockCipherDetail<DES_EDE2>>();
    case chosen::SESSION_CIPHER_CAMELLIA:
        return std::make_unique<BlockCipherDetail<Camellia>>();
    case chosen::SESSION_CIPHER_SEED:
        return std::make_unique<BlockCipherDetail<SEED>>();
    case chosen::SESSION_CIPHER_RC5:
        return std::make_unique<BlockCipherDetail<RC5>>();
    case chosen::SESSION_CIPHER_BLOWFISH:
        return std::make_unique<BlockCipherDetail<Blowfish>>();
    // Crypto++ has XTEA as a separate class, so this is not the cipher behind the TEA_ functions
    // of foundation/lzo.
    case chosen::SESSION_CIPHER_TEA:
        return std::make_unique<BlockCipherDetail<TEA>>();
    // Block sizes differ between the cases: 32 bytes here, 16 for Twofish, 8 for IDEA.
    case chosen::SESSION_CIPHER_SHACAL2:
        return std::make_unique<BlockCipherDetail<SHACAL2>>();
    default: // the settings admit no other id
        return nullptr;
    }
}
