/*
 * Deciphers an address file in a zero-padded copy and extracts the text that its leading length
 * word measures.
 */
#include "app/locale/LocaleAddr.h"

#include "foundation/lzo/Tea.h"
#include "foundation/settings/AppValues.h"

#include <array>
#include <cstring>
#include <vector>

bool DecodeLocaleAddr(std::span<const BYTE> data, std::string* pstrText)
{
    // Whole blocks are deciphered; a short last block reads as zeros.
    const size_t rounded = (data.size() + 7) & ~size_t(7);
    // Empty input rounds to 0 and is refused, and the upper bound keeps the size within the DWORD
    // passed below; 13 bytes round to 16.
    if (rounded < 8 || rounded > 0xFFFFFFF8u)
        return false;
    std::vector<BYTE> buffer(rounded, 0);
    std::memcpy(buffer.data(), data.data(), data.size());
    const std::array<DWORD, 4> key = chosen::GetLocaleAddrKey();
    TEA_Decrypt(buffer.data(), buffer.data(), key.data(), DWORD(rounded));

    const uint64_t length =
        uint64_t(buffer[0]) | uint64_t(buffer[1]) << 8 | uint64_t(buffer[2]) << 16 | uint64_t(buffer[3]) << 24;
    // The length word takes 4 bytes itself, so 16 deciphered bytes hold at most 12 of text.
    if (length > rounded - 4)
        return false;
    pstrText->assign(reinterpret_cast<const char*>(buffer.data() + 4), size_t(length));
    return true;
}
