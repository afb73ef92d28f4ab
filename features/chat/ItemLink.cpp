/*
 * Takes a colon-separated item link apart, looks its item up in the item table and builds
 * coloured, bracketed link text with the item's name. The numbers are read and printed afresh, so
 * the result carries normalized digits, not the input's own characters. One capacity bounds the
 * inner link, another the whole result.
 */
#include "features/chat/ItemLink.h"

#include "actors/item/ItemManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr size_t c_uLinkBufferSize = 256;
constexpr size_t c_uResultBufferSize = 1024;
constexpr size_t c_uMinPieceCount = 6;
constexpr size_t c_uAttributeStart = 6;

// Empty pieces are dropped and later ones move up: "item::5" gives "item" and "5". Text without a
// colon gives no pieces at all.
std::vector<std::string_view> SplitPieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    if (text.find(':') == std::string_view::npos)
        return pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(':', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The capacity counts a closing zero, as a char buffer would, so 256 leaves room for 255
// characters; the excess is cut.
void AppendCut(std::string& rstrOut, const char* c_szText, size_t uCapacity)
{
    const size_t uRoom = uCapacity - 1 > rstrOut.size() ? uCapacity - 1 - rstrOut.size() : 0;
    rstrOut.append(c_szText, std::min(std::strlen(c_szText), uRoom));
}
} // namespace

namespace chatlink
{
DWORD ReadHex(std::string_view piece)
{
    DWORD dwValue = 0;
    DWORD dwPlace = 1;
    // For "1f" the f adds 15 and the 1 adds 16, giving 31. After eight digits the place has
    // wrapped to 0, so digits further left add nothing, though they must still be hexadecimal.
    for (auto it = piece.rbegin(); it != piece.rend(); ++it)
    {
        const char c = *it;
        DWORD dwDigit = 0;
        if (c >= '0' && c <= '9')
            dwDigit = DWORD(c - '0');
        else if (c >= 'a' && c <= 'f')
            dwDigit = DWORD(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            dwDigit = DWORD(c - 'A' + 10);
        else
            return 0xFFFFFFFF;
        dwValue += dwDigit * dwPlace; // unsigned: wraps
        dwPlace *= 16;
    }
    return dwValue;
}

int ReadDecimal(std::string_view piece)
{
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool isNegative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        isNegative = piece[i++] == '-';
    constexpr int64_t c_iMax = std::numeric_limits<int64_t>::max();
    int64_t iValue = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
    {
        const int iDigit = piece[i] - '0';
        // Tested before multiplying, because signed overflow is undefined.
        if (iValue > (c_iMax - iDigit) / 10)
        {
            iValue = isNegative ? std::numeric_limits<int64_t>::min() : c_iMax;
            // The minimum already carries its sign and has no positive counterpart, so it must not
            // be negated below.
            isNegative = false;
            break;
        }
        iValue = iValue * 10 + iDigit;
    }
    if (isNegative)
        iValue = -iValue;
    // Keeps the low 32 bits: 4294967297 gives 1, the saturated maximum -1 and the saturated
    // minimum 0.
    return int(uint32_t(uint64_t(iValue)));
}
} // namespace chatlink

std::string GetLinkFromHyperlink(std::string_view hyperlink)
{
    const std::vector<std::string_view> pieces = SplitPieces(hyperlink);
    if (pieces.size() < c_uMinPieceCount || pieces[0] != "item")
        return {};

    CItemManager* pManager = CItemManager::InstancePtr();
    CItemData* pItemData = nullptr;
    if (!pManager || !pManager->GetItemDataPointer(chatlink::ReadHex(pieces[1]), &pItemData) || !pItemData)
        return {};

    char szPart[64];
    // At most 49 characters: "item:", five values of up to eight digits and four colons, so szPart
    // holds it whole.
    std::snprintf(szPart, sizeof(szPart), "item:%x:%x:%x:%x:%x", chatlink::ReadHex(pieces[1]),
                  chatlink::ReadHex(pieces[2]), chatlink::ReadHex(pieces[3]), chatlink::ReadHex(pieces[4]),
                  chatlink::ReadHex(pieces[5]));
    std::string strLink;
    AppendCut(strLink, szPart, c_uLinkBufferSize);

    // Attributes need one full type and value pair, hence eight pieces; the loop skips a type left
    // without a value.
    const bool isAttribute = pieces.size() >= c_uAttributeStart + 2;
    if (isAttribute)
    {
        for (size_t i = c_uAttributeStart; i + 1 < pieces.size(); i += 2)
        {
            std::snprintf(szPart, sizeof(szPart), ":%x:%d", chatlink::ReadHex(pieces[i]),
                          chatlink::ReadDecimal(pieces[i + 1]));
            AppendCut(strLink, szPart, c_uLinkBufferSize);
        }
    }

    std::string strResult = isAttribute ? "|cffffc700|H" : "|cfff1e6c0|H";
    strResult += strLink;
    strResult += "|h[";
    strResult += pItemData->GetName();
    strResult += "]|h|r";
    if (strResult.size() > c_uResultBufferSize - 1)
        strResult.resize(c_uResultBufferSize - 1);
    return strResult;
}
