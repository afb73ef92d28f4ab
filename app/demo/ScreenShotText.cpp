/*
 * Records the texts and windows drawn in a frame and writes those of the last finished frame
 * beside a screenshot. The render listeners fill s_kDrawingTexts, CaptureNamePlaces notes during
 * the world's capture where names belong, and CaptureFrameText labels the texts and hands the
 * record over to s_kDrawnTexts, which WriteScreenShotText puts out. What names, bubbles and chat
 * lines say is taken from the game's own data where it is found, not from the drawn text.
 */
#include "app/demo/ScreenShotText.h"

#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/texttail/ChatLineScene.h"
#include "characters/texttail/PythonTextTail.h"
#include "characters/texttail/TextTailColor.h"
#include "features/chat/PythonChat.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/text/CodePage1258.h"
#include "graphics/text/GraphicTextInstance.h"
#include "graphics/text/TextMask.h"
#include "graphics/text/TextTag.h"
#include "platform/CodePage.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "ui/graphic/ScreenShotScene.h"
#include "ui/window/Layer.h"
#include "ui/window/Window.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace demo
{
namespace
{
constexpr UINT c_uArabicCodePage = 1256;

struct SDrawnText
{
    const CGraphicTextInstance* pInstance = nullptr; // while its frame is drawn only
    std::string strKind = "text";
    std::string strOwner = "-";
    // The place in the frame's drawing order, counted together with the covers.
    int iOrder = 0;
    STextMaskFont kFont;
    std::u16string strSays;
    bool isMultiLine = false;
    bool isOutline = false;
    float fLimitWidth = 0.0f;
    float fLimitFrom = 0.0f;
    float fStartX = 0.0f;
    float fStartY = 0.0f;
    std::string strPlace; // a name's: where the game puts it and in which colour, " at <x> <y> slot ..."
};

// Where the game puts a character's name: the pixels from the point its name tail follows to that point over the
// character's own position, and the colour its kind of character names take.
struct SNamePlace
{
    float fShiftX = 0.0f;
    float fShiftY = 0.0f;
    const char* c_szType = "other";
    bool hasSlot = false; // the colour is chosen against the main character: none before it is made
    UINT uSlot = 0;
    DWORD dwColor = 0;
};
// Keyed by virtual ID and rebuilt at each capture of the world.
std::map<DWORD, SNamePlace> s_kNamePlaces;

// The box of a drawn window, which can hide texts with a lower order number.
struct SCover
{
    int iOrder = 0;
    RECT kBox{};
};

struct SFrameTexts
{
    std::vector<SDrawnText> kTexts;
    std::vector<SCover> kCovers;
    // The last number given out; it is raised before use, so the first text or window of a frame
    // gets 1.
    int iOrder = 0;
};

SFrameTexts s_kDrawingTexts;
SFrameTexts s_kDrawnTexts;

// The characters a string of the default code page draws: its tags left out; stars for a secret one.
bool VisibleText(const std::string& c_rstrValue, bool isSecret, std::u16string* pText)
{
    const UINT uCodePage = GetDefaultCodePage();
    // Right to left and text that switches code pages are laid out otherwise: not recorded.
    if (uCodePage == c_uArabicCodePage ||
        FindCodePageTag(c_rstrValue.data(), c_rstrValue.data() + c_rstrValue.size()) !=
            c_rstrValue.data() + c_rstrValue.size())
        return false;
    // One unit is reserved for each input byte, then the string is cut to the count returned; a
    // failed conversion leaves it empty. On the early return above, *pText keeps its old value,
    // which the labelling functions rely on when they ignore the result.
    std::u16string wide(c_rstrValue.size(), u'\0');
    const int iCount =
        ConvertToWide(uCodePage, 0, c_rstrValue.data(), int(c_rstrValue.size()), wide.data(), int(wide.size()));
    wide.resize(size_t(std::max(iCount, 0)));
    *pText = isSecret ? std::u16string(wide.size(), u'*') : TaggedTextToVisibleString(wide.data(), int(wide.size()));
    return true;
}

// Texts that are left out return before the counter is raised and so take no order number. The
// colour's top byte is its alpha: 0x7FFFFFFF gives 127 and is skipped, 0x80FFFFFF gives 128 and is
// kept.
void OnText(const CGraphicTextInstance& c_rText, float fStartX, float fStartY, const RECT* pClipRect)
{
    const CGraphicText* pFont = c_rText.GetTextPointer();
    // A clipped text (a scrolled board) shows only part of its lines, and a faint one (fading out) hardly any light.
    if (pClipRect || !pFont || (c_rText.GetColor() >> 24) < 0x80)
        return;
    SDrawnText kText;
    if (!VisibleText(c_rText.GetValueStringReference(), c_rText.IsSecret(), &kText.strSays))
        return;
    kText.pInstance = &c_rText;
    kText.iOrder = ++s_kDrawingTexts.iOrder;
    const CGraphicFontTexture* pFontTexture = pFont->GetFontTexturePointer();
    kText.kFont = {pFontTexture->GetFontName(), pFontTexture->GetFontSize(), pFontTexture->IsItalic(),
                   GetDefaultCodePage()};
    kText.isMultiLine = c_rText.IsMultiLine();
    kText.isOutline = c_rText.IsOutline();
    kText.fLimitWidth = c_rText.GetLimitWidth();
    // How far the drawn start lies from the instance's own x: a text placed at 100 but drawn from
    // 80 gives -20.
    kText.fLimitFrom = fStartX - c_rText.GetPositionX();
    kText.fStartX = fStartX;
    kText.fStartY = fStartY;
    s_kDrawingTexts.kTexts.push_back(std::move(kText));
}

// typeid compares the exact class, so windows of classes derived from CWindow or CLayer still
// count as covers. A box without area takes no order number.
void OnWindow(const UI::CWindow& c_rWindow)
{
    // A plain window or a layer draws nothing of its own (a script may, with the text it draws listed in turn).
    if (typeid(c_rWindow) == typeid(UI::CWindow) || typeid(c_rWindow) == typeid(UI::CLayer))
        return;
    const RECT& c_rBox = c_rWindow.GetRect();
    if (c_rBox.left < c_rBox.right && c_rBox.top < c_rBox.bottom)
        s_kDrawingTexts.kCovers.push_back({++s_kDrawingTexts.iOrder, c_rBox});
}

// Two digits a byte, so "Ab" becomes 4162 and a text with spaces stays one word of its line. An
// empty text becomes "-", which keeps the field in place.
std::string Hex(const std::string& c_rstrBytes)
{
    static constexpr char c_szDigits[] = "0123456789abcdef";
    std::string strHex;
    // Read as unsigned, since a byte from 0x80 up could be negative as a plain char and index
    // before the digits.
    for (unsigned char c : c_rstrBytes)
    {
        strHex += c_szDigits[c >> 4];
        strHex += c_szDigits[c & 15];
    }
    return strHex.empty() ? "-" : strHex;
}

std::string ToUtf8(const std::u16string& c_rText)
{
    // No UTF-16 unit makes more than three bytes.
    std::string strOut(c_rText.size() * 3, '\0');
    // A surrogate pair takes four bytes for its two units, within the six reserved for them. The
    // string is then cut to what was written, or to nothing on failure.
    const int iCount = ConvertToMultiByte(CP_UTF8, 0, c_rText.data(), int(c_rText.size()), strOut.data(),
                                          int(strOut.size()), nullptr, nullptr);
    strOut.resize(size_t(std::max(iCount, 0)));
    return strOut;
}

// The first test that holds decides, so a character that passes several is named by the earliest.
// The results are literals, which lets SNamePlace keep the bare pointer.
const char* CharacterType(const CInstanceBase& c_rCharacter)
{
    if (c_rCharacter.IsPC())
        return "pc";
    if (c_rCharacter.IsNPC())
        return "npc";
    if (c_rCharacter.IsEnemy())
        return "mob";
    return "other";
}

// Names and bubbles: their owners, and a name says its character's own name.
void LabelTextTails(std::vector<SDrawnText>& rTexts)
{
    const CPythonTextTail* pTails = CPythonTextTail::InstancePtr();
    if (!pTails)
        return;
    // Maps each tail's text instance to its owner, to be matched with the addresses OnText noted.
    // A bubble is found only through a character whose name tail is in the showing list.
    std::map<const CGraphicTextInstance*, std::pair<const char*, DWORD>> kOwners;
    for (const CPythonTextTail::STextTail* pTail : pTails->GetCharacterShowingList())
    {
        kOwners[pTail->pTextInstance] = {"name", pTail->dwVirtualID};
        if (const CPythonTextTail::STextTail* pChat = pTails->FindChatTail(pTail->dwVirtualID))
            kOwners[pChat->pTextInstance] = {"bubble", pTail->dwVirtualID};
    }
    CPythonCharacterManager* pCharacters = CPythonCharacterManager::InstancePtr();
    for (SDrawnText& rText : rTexts)
    {
        // A text that belongs to no tail keeps its kind "text" and owner "-".
        auto it = kOwners.find(rText.pInstance);
        if (it == kOwners.end())
            continue;
        rText.strKind = it->second.first;
        rText.strOwner = std::to_string(it->second.second);
        // A bubble says the line its chat packet brought.
        if (const std::string* pLine = FindSceneChatLine(it->second.second); pLine && rText.strKind == "bubble")
            VisibleText(*pLine, false, &rText.strSays);
        CInstanceBase* pCharacter = pCharacters ? pCharacters->GetInstancePtr(it->second.second) : nullptr;
        if (rText.strKind != "name" || !pCharacter)
            continue;
        // If the name cannot be recorded, strSays stays what the drawn instance held.
        VisibleText(pCharacter->GetNameString(), false, &rText.strSays);
        const auto itPlace = s_kNamePlaces.find(it->second.second);
        if (itPlace == s_kNamePlaces.end())
            continue;
        const SNamePlace& c_rPlace = itPlace->second;
        char szPlace[128];
        // The drawn start moved by the shift is where the name would start if its tail followed
        // the game's position: a start of 200.00 with a shift of -4.50 is written as 195.50.
        std::snprintf(szPlace, sizeof(szPlace), " at %.2f %.2f type %s", double(rText.fStartX + c_rPlace.fShiftX),
                      double(rText.fStartY + c_rPlace.fShiftY), c_rPlace.c_szType);
        rText.strPlace = szPlace;
        if (c_rPlace.hasSlot)
        {
            // The buffer can be used again because strPlace already holds a copy. The mask drops
            // the alpha, so the colour is six digits.
            std::snprintf(szPlace, sizeof(szPlace), " slot %u colour %06x", c_rPlace.uSlot,
                          unsigned(c_rPlace.dwColor & 0xFFFFFF));
            rText.strPlace += szPlace;
        }
    }
}

// The chat window's lines: each says the line the chat was given.
void LabelChatLines(std::vector<SDrawnText>& rTexts)
{
    const CPythonChat* pChat = CPythonChat::InstancePtr();
    if (!pChat)
        return;
    // The map points at the history's own instances and strings, so it holds only while the chat
    // is unchanged, as it is within this call.
    std::map<const CGraphicTextInstance*, const std::string*> kLines;
    for (const CPythonChat::SChatLine* pLine : pChat->GetHistory())
        kLines[&pLine->Instance] = &pLine->strChat;
    for (SDrawnText& rText : rTexts)
    {
        const auto it = kLines.find(rText.pInstance);
        if (it == kLines.end())
            continue;
        rText.strKind = "chat";
        VisibleText(*it->second, false, &rText.strSays);
    }
}

// The account's characters as the login gave them: what the character select should name.
void WriteSlots(FILE* fp)
{
    const CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
    if (!pStream)
        return;
    // Slots without a name, or with one that cannot be recorded, are left out; the others keep
    // their own numbers, so gaps may appear.
    for (UINT uSlot = 0; uSlot < CPythonNetworkStream::PLAYER_PER_ACCOUNT; ++uSlot)
    {
        std::u16string strName;
        if (!VisibleText(
                pStream->GetAccountCharacterSlotDataString(uSlot, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_NAME),
                false, &strName) ||
            strName.empty())
            continue;
        std::fprintf(fp, "slot %u name %s level %u\n", uSlot, Hex(ToUtf8(strName)).c_str(),
                     unsigned(pStream->GetAccountCharacterSlotDataInteger(
                         uSlot, CPythonNetworkStream::ACCOUNT_CHARACTER_SLOT_LEVEL)));
    }
}
} // namespace

// Starts from empty records in both cases. Without the listeners no text or cover is added, so
// turning recording off also drops what was kept.
void RecordScreenShotTextIfAsked(bool bAsked)
{
    s_kDrawingTexts = {};
    s_kDrawnTexts = {};
    s_kNamePlaces.clear();
    CGraphicTextInstance::SetRenderListener(bAsked ? CGraphicTextInstance::TRenderListener(OnText) : nullptr);
    UI::CWindow::SetRenderListener(bAsked ? UI::CWindow::TRenderListener(OnWindow) : nullptr);
}

// Has to run inside the view scope that CaptureWorldScene opens, since the points are projected
// with the game's view.
void CaptureNamePlaces()
{
    // Cleared before the early return, so that no place of an earlier frame outlives its character
    // or the managers.
    s_kNamePlaces.clear();
    const CPythonTextTail* pTails = CPythonTextTail::InstancePtr();
    CPythonCharacterManager* pCharacters = CPythonCharacterManager::InstancePtr();
    if (!pTails || !pCharacters)
        return;
    for (const CPythonTextTail::STextTail* pTail : pTails->GetCharacterShowingList())
    {
        CInstanceBase* pCharacter = pCharacters->GetInstancePtr(pTail->dwVirtualID);
        if (!pCharacter || !pTail->pOwner)
            continue;
        // The name's point over the character where the game holds it, against the point its tail follows.
        const TPixelPosition& c_rkPixel = pCharacter->GetPixelPositionRef();
        const D3DXVECTOR3& c_rkFollowed = pTail->pOwner->GetPosition();
        // The game's y runs opposite to the world's, hence the minus; the followed point is
        // already in world coordinates. Both points get the same height, so the shift is zero when
        // the tail follows the character's true position.
        const D3DXVECTOR3 v3Game =
            ProjectScenePoint(D3DXVECTOR3(c_rkPixel.x, -c_rkPixel.y, c_rkPixel.z + pTail->fHeight));
        const D3DXVECTOR3 v3Followed =
            ProjectScenePoint(D3DXVECTOR3(c_rkFollowed.x, c_rkFollowed.y, c_rkFollowed.z + pTail->fHeight));
        // The remaining members keep their defaults, so hasSlot stays false unless there is a main
        // character.
        SNamePlace kPlace{v3Game.x - v3Followed.x, v3Game.y - v3Followed.y, CharacterType(*pCharacter)};
        if (pCharacters->GetMainInstancePtr())
        {
            kPlace.hasSlot = true;
            kPlace.uSlot = pCharacter->GetNameColorIndex();
            kPlace.dwColor = TextTailColorToDWORD(CInstanceBase::GetIndexedNameColor(kPlace.uSlot));
        }
        s_kNamePlaces[pTail->dwVirtualID] = kPlace;
    }
}

void CaptureFrameText()
{
    // Both labelling steps find texts by instance address, so they come before the pointers are
    // cleared. The instances may be gone by the time a screenshot is written.
    LabelTextTails(s_kDrawingTexts.kTexts);
    LabelChatLines(s_kDrawingTexts.kTexts);
    for (SDrawnText& rText : s_kDrawingTexts.kTexts)
        rText.pInstance = nullptr;
    s_kDrawnTexts = std::move(s_kDrawingTexts);
    // Moving copies the plain counter and does not reset it; this assignment is what starts the
    // next frame's numbers at 1 again.
    s_kDrawingTexts = {};
}

void WriteScreenShotText(const std::string& c_rstrShotPath, unsigned uWidth, unsigned uHeight)
{
    const std::string strPath = GetBesideScreenShotPath(c_rstrShotPath, ".text");
    FILE* fp = std::fopen(strPath.c_str(), "w");
    if (!fp)
    {
        TraceError("Cannot write the screenshot's texts: %s", strPath.c_str());
        return;
    }
    std::fprintf(fp, "VESK text 1\nsize %u %u\n", uWidth, uHeight);
    for (const SDrawnText& c_rText : s_kDrawnTexts.kTexts)
    {
        // A text that says nothing, or for which no mask can be made, gets no line, so the order
        // numbers in the file may have gaps.
        STextMask kMask;
        if (c_rText.strSays.empty() || !MakeTextMask(c_rText.kFont, c_rText.strSays, c_rText.isMultiLine,
                                                     c_rText.fLimitWidth, c_rText.fLimitFrom, &kMask))
            continue;
        // One left:top:width group for each glyph, joined by commas, such as "0:2:7,8:2:6" for two
        // glyphs.
        std::string strGlyphs;
        for (size_t i = 0; i < kMask.kGlyphLeft.size(); ++i)
        {
            if (i)
                strGlyphs += ',';
            strGlyphs += std::to_string(kMask.kGlyphLeft[i]) + ":" + std::to_string(kMask.kGlyphTop[i]) + ":" +
                         std::to_string(kMask.kGlyphWidth[i]);
        }
        // One digit for each entry of the mask, '1' where the text covers it.
        std::string strCovered(kMask.kCovered.size(), '0');
        for (size_t i = 0; i < kMask.kCovered.size(); ++i)
            strCovered[i] = kMask.kCovered[i] ? '1' : '0';
        // Empty fields are written as "-" so that the words of a line keep their positions.
        // strPlace is either empty or begins with its own space, which is why no space stands
        // before the last %s.
        std::fprintf(fp, "text %s %s order %d pen %.2f %.2f outline %d font %d says %s glyphs %s mask %d %d %s%s\n",
                     c_rText.strKind.c_str(), c_rText.strOwner.c_str(), c_rText.iOrder, double(c_rText.fStartX),
                     double(c_rText.fStartY), c_rText.isOutline ? 1 : 0, c_rText.kFont.iSize,
                     Hex(ToUtf8(c_rText.strSays)).c_str(), strGlyphs.empty() ? "-" : strGlyphs.c_str(), kMask.iWidth,
                     kMask.iHeight, strCovered.empty() ? "-" : strCovered.c_str(), c_rText.strPlace.c_str());
    }
    // Covers come after all texts in the file, so only the order numbers tell what lies on top: a
    // cover numbered 5 was drawn after a text numbered 3.
    for (const SCover& c_rCover : s_kDrawnTexts.kCovers)
        std::fprintf(fp, "cover %d box %d %d %d %d\n", c_rCover.iOrder, int(c_rCover.kBox.left), int(c_rCover.kBox.top),
                     int(c_rCover.kBox.right), int(c_rCover.kBox.bottom));
    WriteSlots(fp);
    std::fputs("end\n", fp);
    // Buffered output may reach the disk only here, so a write error can first show up when the
    // file is closed.
    if (std::fclose(fp) != 0)
        TraceError("Cannot write the screenshot's texts: %s", strPath.c_str());
}
} // namespace demo
