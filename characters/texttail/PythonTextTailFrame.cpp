// The tails' frame: distances, what is shown, screen positions, layout and chat expiry, drawing and picking.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/texttail/PythonTextTail.h"
#include "characters/texttail/TextTailColor.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/timer/Timer.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "graphics/screen/Screen.h"
#include "graphics/text/GraphicTextInstance.h"
#include "graphics/text/TextBatch.h"

#include <cmath>

namespace
{
constexpr UINT c_uArabicCodePage = 1256;
// Screen pixels between a speaker's text and the name line above it: chat text at y 300 puts the
// name at y 283.
constexpr float c_fChatNameOffset = 17.0f;
constexpr float c_fOwnerLineHeight = 15.0f;
constexpr float c_fItemGap = 5.0f;

int TextWidth(const CGraphicTextInstance* pText)
{
    int iWidth = 0, iHeight = 0;
    pText->GetTextSize(&iWidth, &iHeight);
    return iWidth;
}

// The stored box is relative to (x, y), so the position is added to each edge before comparing.
// The tests are inclusive: boxes that merely touch count as overlapping.
bool Overlaps(const CPythonTextTail::STextTail& r, const CPythonTextTail::STextTail& s)
{
    return r.x + r.xStart <= s.x + s.xEnd && s.x + s.xStart <= r.x + r.xEnd && r.y + r.yStart <= s.y + s.yEnd &&
           s.y + s.yStart <= r.y + r.yEnd;
}

void PlaceText(CGraphicTextInstance* pText, float fx, float fy, float fz)
{
    pText->SetPosition(fx, fy, fz);
    pText->Update();
}
} // namespace

// Run this before ShowAllTextTail and UpdateShowingTextTail, which read the distances stored here
// for the range cut-off and the depth choice. Without a main character it returns at once and the
// old distances stay.
void CPythonTextTail::UpdateAllTextTail()
{
    CInstanceBase* pMain = CInstanceBase::__GetMainInstancePtr();
    if (!pMain)
        return;

    TPixelPosition kPlayer;
    pMain->GetPixelPosition(&kPlayer);

    for (const TTextTailMap* pMap : {&m_CharacterTextTailMap, &m_ItemTextTailMap, &m_ChatTailMap})
    {
        for (const auto& [dwVirtualID, pTextTail] : *pMap)
        {
            if (!pTextTail->pOwner)
                continue;
            const D3DXVECTOR3& c_rkPos = pTextTail->pOwner->GetPosition();
            const float dx = c_rkPos.x - kPlayer.x;
            // The owner's y has the opposite sign to the pixel position's: an owner at y -500 and
            // a player at y 500 are at the same place, and dy comes out as 500 - 500 = 0.
            const float dy = -c_rkPos.y - kPlayer.y;
            pTextTail->fDistanceFromPlayer = std::sqrt(dx * dx + dy * dy);
        }
    }

    // ShowCharacterTextTail makes no distance test, so a speaker's name can be listed here even
    // beyond c_fShowDistance. A later HideAllTextTail takes it off again.
    for (const auto& [dwVirtualID, pTextTail] : m_ChatTailMap)
        if (pTextTail->bNameFlag)
            ShowCharacterTextTail(dwVirtualID);
}

// Works on the distances from the last UpdateAllTextTail. The limit is strict, so a tail at
// exactly 3500 is left out.
void CPythonTextTail::ShowAllTextTail()
{
    for (const auto& [dwVirtualID, pTextTail] : m_CharacterTextTailMap)
        if (pTextTail->fDistanceFromPlayer < c_fShowDistance)
            ShowCharacterTextTail(dwVirtualID);
    for (const auto& [dwVirtualID, pTextTail] : m_ItemTextTailMap)
        if (pTextTail->fDistanceFromPlayer < c_fShowDistance)
            ShowItemTextTail(dwVirtualID);
}

void CPythonTextTail::ShowCharacterTextTail(DWORD dwVirtualID)
{
    auto it = m_CharacterTextTailMap.find(dwVirtualID);
    if (it == m_CharacterTextTailMap.end())
        return;
    STextTail* pTextTail = it->second;
    // isShowing keeps the call repeatable: a tail already listed is not added again, which would
    // have it arranged and drawn twice in a frame.
    if (pTextTail->isShowing || !pTextTail->pOwner || !pTextTail->pOwner->IsShow())
        return;

    // A missing manager counts the same as a missing instance, and the name stays off the list.
    IAbstractCharacterManager* pManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pInstance = pManager ? pManager->GetInstancePtr(dwVirtualID) : nullptr;
    // Dead characters and hidden players show no name.
    if (!pInstance || pInstance->IsAnchoredObject() || !pInstance->CanPickInstance())
        return;

    pTextTail->isShowing = true;
    m_CharacterTextTailList.push_back(pTextTail);
}

// Unlike the character version, this tests neither the owner nor its visibility; being registered
// and not yet listed is enough.
void CPythonTextTail::ShowItemTextTail(DWORD dwVirtualID)
{
    auto it = m_ItemTextTailMap.find(dwVirtualID);
    if (it == m_ItemTextTailMap.end() || it->second->isShowing)
        return;
    it->second->isShowing = true;
    m_ItemTextTailList.push_back(it->second);
}

void CPythonTextTail::HideAllTextTail()
{
    // The flags must be reset along with the lists. A tail that left its list with isShowing still
    // set would be refused by the Show calls. Chat tails have no showing list and are not touched.
    for (STextTail* pTextTail : m_CharacterTextTailList)
        pTextTail->isShowing = false;
    for (STextTail* pTextTail : m_ItemTextTailList)
        pTextTail->isShowing = false;
    m_CharacterTextTailList.clear();
    m_ItemTextTailList.clear();
}

// Projects the owner's position, raised by fHeight, to the screen. A tail without an owner keeps
// its last x, y and z. This also discards any shift that the layout step gave an item's y in the
// previous frame.
void CPythonTextTail::__UpdateScreenPosition(STextTail* pTextTail)
{
    if (!pTextTail->pOwner)
        return;

    CScreen::Identity();
    const D3DXVECTOR3& c_rkPos = pTextTail->pOwner->GetPosition();
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    CScreen::ProjectPosition(c_rkPos.x, c_rkPos.y, c_rkPos.z + pTextTail->fHeight, &fx, &fy, &fz);
    // Whole pixels, rounded down: 412.7 becomes 412 and -0.3 becomes -1.
    pTextTail->x = std::floor(fx);
    pTextTail->y = std::floor(fy);
    // Near tails draw flat on top; far ones take a depth so that nearer world geometry hides them.
    if (pTextTail->fDistanceFromPlayer < c_fFlatDepthDistance)
        pTextTail->z = 0.0f;
    else
        pTextTail->z = 10.0f - CGraphicBase::GetOrtho2DDepth() * fz;
}

void CPythonTextTail::UpdateShowingTextTail()
{
    for (STextTail* pTextTail : m_ItemTextTailList)
        __UpdateScreenPosition(pTextTail);

    // Chat tails are projected before the character names because the loop below reads their y; in
    // the other order a name would follow the chat text's position from the previous frame.
    for (const auto& [dwVirtualID, pTextTail] : m_ChatTailMap)
        __UpdateScreenPosition(pTextTail);

    for (STextTail* pTextTail : m_CharacterTextTailList)
    {
        __UpdateScreenPosition(pTextTail);
        auto itChat = m_ChatTailMap.find(pTextTail->dwVirtualID);
        // Only y is taken from the chat tail; x and z stay as projected for the name itself.
        if (itChat != m_ChatTailMap.end() && itChat->second->bNameFlag)
            pTextTail->y = itChat->second->y - c_fChatNameOffset;
    }
}

// Moves the record's own y, so tails arranged later are tested against the shifted place. The list
// order therefore decides which item gives way.
void CPythonTextTail::__ArrangeItemTextTail(STextTail* pTextTail)
{
    // Pushed below whatever it overlaps, rescanning after each move, at most c_iMaxItemMoves times.
    int iMoves = 0;
    auto it = m_ItemTextTailList.begin();
    // The cap guarantees an end in a crowded pile; a tail that reaches it is drawn where it then
    // stands, even if it still overlaps another.
    while (it != m_ItemTextTailList.end() && iMoves < c_iMaxItemMoves)
    {
        const STextTail* pOther = *it;
        if (pOther != pTextTail && Overlaps(*pTextTail, *pOther))
        {
            // With the other tail at y 95 and its yEnd 15, this one goes to 95 + 15 + 5 = 115.
            // Only y changes, so names stack in a column.
            pTextTail->y = pOther->y + pOther->yEnd + c_fItemGap;
            ++iMoves;
            // The new place may cover a tail that was already passed, so the scan starts again
            // from the front.
            it = m_ItemTextTailList.begin();
            continue;
        }
        ++it;
    }

    CGraphicTextInstance* pName = pTextTail->pTextInstance;
    if (pTextTail->pOwnerTextInstance)
    {
        // The owner's line takes the tail's own y and pushes the item name 15 pixels down.
        PlaceText(pTextTail->pOwnerTextInstance, pTextTail->x, pTextTail->y, pTextTail->z);
        pName->SetPosition(pTextTail->x, pTextTail->y + c_fOwnerLineHeight, pTextTail->z);
    }
    else
    {
        pName->SetPosition(pTextTail->x, pTextTail->y, pTextTail->z);
    }
    // The alpha is fixed at 1, whatever Color holds. The colour is set before Update so that the
    // update works with it.
    pName->SetColorRGBA(pTextTail->Color.r, pTextTail->Color.g, pTextTail->Color.b, 1.0f);
    pName->Update();
}

// Places each part around the tail's x without writing to the record, so running it twice gives
// the same layout. All text widths are halved as integers.
void CPythonTextTail::__ArrangeCharacterTextTail(STextTail* pTextTail)
{
    const float x = pTextTail->x;
    const float y = pTextTail->y;
    const float z = pTextTail->z;
    const bool isArabic = GetDefaultCodePage() == c_uArabicCodePage;
    const int iHalfName = TextWidth(pTextTail->pTextInstance) / 2;

    // The mark and the guild name are placed only as a pair; Render makes the same test.
    if (pTextTail->pMarkInstance && pTextTail->pGuildNameTextInstance)
    {
        const int iMarkWidth = pTextTail->pMarkInstance->GetWidth();
        // A mark 16 wide gives 8 + 1.5 = 9.5, cut to 9. With a guild name 60 wide, the mark goes
        // to x - 39 and the guild name to x + 9.
        const int k = int(float(iMarkWidth / 2) + 1.5f);
        const int iGuildWidth = TextWidth(pTextTail->pGuildNameTextInstance);
        pTextTail->pMarkInstance->SetPosition(x - float(iGuildWidth / 2) - float(k), y - 26.0f);
        PlaceText(pTextTail->pGuildNameTextInstance, x + float(k), y - 15.0f, z);
    }

    const float fNameOffset = pTextTail->pTitleTextInstance ? 8.0f : 4.0f;

    // Stays 0 without a title; the level's place below depends on it.
    int iTitleWidth = 0;
    if (CGraphicTextInstance* pTitle = pTextTail->pTitleTextInstance)
    {
        iTitleWidth = TextWidth(pTitle);
        float fx = x - float(iHalfName);
        // For a half name of 40 and a title of 30, the title goes to x - 40, or to x - 74 under
        // the Arabic code page.
        if (isArabic)
            fx = x - float(iHalfName) - float(iTitleWidth) - 4.0f;
        PlaceText(pTitle, fx, y, z);
    }

    if (CGraphicTextInstance* pLevel = pTextTail->pLevelTextInstance)
    {
        const int iLevelWidth = TextWidth(pLevel);
        // For a half name of 40, a title of 30 and a level of 20: x - 70 with a title (Arabic x -
        // 98), x - 40 without one (Arabic x - 64).
        float fx = 0.0f;
        if (pTextTail->pTitleTextInstance)
            fx = isArabic ? x - float(iHalfName) - float(iLevelWidth) - float(iTitleWidth) - 8.0f
                          : x - float(iHalfName) - float(iTitleWidth);
        else
            fx = isArabic ? x - float(iHalfName) - float(iLevelWidth) - 4.0f : x - float(iHalfName);
        PlaceText(pLevel, fx, y, z);
    }

    pTextTail->pTextInstance->SetColorRGBA(pTextTail->Color.r, pTextTail->Color.g, pTextTail->Color.b, 1.0f);
    PlaceText(pTextTail->pTextInstance, x + fNameOffset, y, z);
}

// The comparison is strict: with a living time of 5000, a text is kept at age 5000 and goes at
// 5001. A start 100 ms before the wrap and a clock now at 50 give an age of 150.
bool CPythonTextTail::__IsExpired(const STextTail& c_rkTextTail, DWORD dwNow) const
{
    // Unsigned age: the clock's wrap at 2^32 ms neither keeps a bubble nor drops it early.
    return DWORD(dwNow - c_rkTextTail.dwStartTime) > c_rkTextTail.dwLivingTime;
}

void CPythonTextTail::ArrangeTextTail()
{
    // Read once, so that all chat tails are judged against the same moment.
    const DWORD dwNow = CurrentMillisecond();

    for (STextTail* pTextTail : m_ItemTextTailList)
        __ArrangeItemTextTail(pTextTail);

    for (STextTail* pTextTail : m_CharacterTextTailList)
        __ArrangeCharacterTextTail(pTextTail);

    for (auto it = m_ChatTailMap.begin(); it != m_ChatTailMap.end();)
    {
        STextTail* pTextTail = it->second;
        if (__IsExpired(*pTextTail, dwNow))
        {
            // The Show calls list only character and item tails, so a chat record needs no removal
            // from the showing lists. erase then hands back the next iterator, since the erased
            // one can't be advanced.
            __DeleteTextTail(pTextTail);
            it = m_ChatTailMap.erase(it);
            continue;
        }
        // Here the colour's own alpha is kept, unlike for names and items.
        pTextTail->pTextInstance->SetColor(TextTailColorToDWORD(pTextTail->Color));
        PlaceText(pTextTail->pTextInstance, pTextTail->x, pTextTail->y, pTextTail->z);
        ++it;
    }
}

void CPythonTextTail::Render()
{
    // Everything in one batch, in this order: overlapping tails stay drawn over one another as they are.
    CTextBatch batch;
    for (STextTail* pTextTail : m_CharacterTextTailList)
    {
        pTextTail->pTextInstance->Render();
        if (pTextTail->pMarkInstance && pTextTail->pGuildNameTextInstance)
        {
            // The mark is an image rather than text, so the batch is suspended while it draws and
            // resumed before the guild name.
            CTextBatch::Suspend();
            pTextTail->pMarkInstance->Render();
            CTextBatch::Resume();
            pTextTail->pGuildNameTextInstance->Render();
        }
        if (pTextTail->pTitleTextInstance)
            pTextTail->pTitleTextInstance->Render();
        if (pTextTail->pLevelTextInstance)
            pTextTail->pLevelTextInstance->Render();
    }

    CGraphicFontTexture* pFont = ms_pFont ? ms_pFont->GetFontTexturePointer() : nullptr;
    for (STextTail* pTextTail : m_ItemTextTailList)
    {
        const float sx = pTextTail->x + pTextTail->xStart;
        const float sy = pTextTail->y + pTextTail->yStart;
        const float ex = pTextTail->x + pTextTail->xEnd;
        const float ey = pTextTail->y + pTextTail->yEnd;
        // An opaque black outline, then a black fill at 0.3 alpha, then the text over both. The
        // diffuse colour has to be set before each append.
        CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 1.0f);
        CTextBatch::AppendBox2d(pFont, sx, sy, ex, ey, pTextTail->z);
        CScreen::SetDiffuseColor(0.0f, 0.0f, 0.0f, 0.3f);
        CTextBatch::AppendBar2d(pFont, sx, sy, ex, ey, pTextTail->z);
        pTextTail->pTextInstance->Render();
        if (pTextTail->pOwnerTextInstance)
            pTextTail->pOwnerTextInstance->Render();
    }

    // A chat text whose owner is hidden is skipped here, but ArrangeTextTail still places it and
    // lets it expire.
    for (const auto& [dwVirtualID, pTextTail] : m_ChatTailMap)
        if (pTextTail->pOwner && pTextTail->pOwner->IsShow())
            pTextTail->pTextInstance->Render();
}

int CPythonTextTail::Pick(int ixMouse, int iyMouse)
{
    // Every item tail at its last projected position: the ground items pick each update, whatever order the
    // scripts run the show and hide steps in.
    const float fx = float(ixMouse);
    const float fy = float(iyMouse);
    // The map runs in ascending VID order, so where boxes overlap the lowest VID wins. Box edges
    // count as hits.
    for (const auto& [dwVirtualID, pTextTail] : m_ItemTextTailMap)
    {
        if (pTextTail->x + pTextTail->xStart <= fx && fx <= pTextTail->x + pTextTail->xEnd &&
            pTextTail->y + pTextTail->yStart <= fy && fy <= pTextTail->y + pTextTail->yEnd)
        {
            // A hit also selects the item's name, so picking is more than a query.
            SelectItemName(dwVirtualID);
            return int(dwVirtualID);
        }
    }
    return -1;
}
