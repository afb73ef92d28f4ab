// The minimap's frame update (the dots of the characters, the party members' marks and the server targets' pins)
// and the question which character lies under a minimap point.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/timer/Timer.h"
#include "world/background/PythonBackground.h"

#include <algorithm>
#include <cmath>

namespace
{
// World units to minimap pixels at scale 1.
constexpr float c_fPixelPerUnit = 0.005f;

// False both when the background singleton does not exist and when it exists without a map, so
// Update needs only this one test.
bool IsMapCreated()
{
    const CPythonBackground* c_pBackground = CPythonBackground::InstancePtr();
    return c_pBackground && c_pBackground->IsMapCreated();
}

// Null when there is no manager, so callers test one pointer. Update stops without a main
// character, while GetInfo goes on.
CInstanceBase* MainInstance()
{
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    return pManager ? pManager->GetMainInstancePtr() : nullptr;
}
} // namespace

// Scales the offset from the centre to pixels and writes the mark's top left corner, so that the
// mark's middle lies on the position. At scale 2, a point 1,000 units right of the centre gives dx
// = 1000 * 0.005 * 2 = 10 pixels. The outputs stay untouched when it returns false.
bool CPythonMiniMap::__PlaceDot(float fx, float fy, float* pfDotX, float* pfDotY) const
{
    const float dx = (fx - m_fCenterX) * c_fPixelPerUnit * m_fScale;
    const float dy = (fy - m_fCenterY) * c_fPixelPerUnit * m_fScale;
    // Written so that NaN falls outside too.
    if (!(std::fabs(dx) < m_fMiniMapRadius && std::fabs(dy) < m_fMiniMapRadius))
        return false;
    // The square test above lets the corners through: with a radius of 64, dx = dy = 50 passes it,
    // but the length of about 70.7 fails here.
    if (!(std::sqrt(dx * dx + dy * dy) < m_fMiniMapRadius))
        return false;
    *pfDotX = (m_fWidth - float(m_WhiteMark.GetWidth())) * 0.5f + dx + m_fScreenX;
    *pfDotY = (m_fHeight - float(m_WhiteMark.GetHeight())) * 0.5f + dy + m_fScreenY;
    return true;
}

// Sorts one character into at most one dot list. The kinds are tested in order and the first match
// wins; a character of none of these kinds gets no dot.
void CPythonMiniMap::__AddCharacterDot(CInstanceBase& rInstance, const CInstanceBase* c_pMainInstance)
{
    TPixelPosition kPosition;
    rInstance.GetPixelPosition(&kPosition);
    SMarkPosition kMark;
    if (!__PlaceDot(kPosition.x, kPosition.y, &kMark.m_fX, &kMark.m_fY))
        return;

    if (rInstance.IsPC())
    {
        // The main character gets no dot of its own, and neither does an invisible player. Only
        // players are tested for invisibility here.
        if (rInstance.IsAffect(CInstanceBase::AFFECT_INVISIBILITY) || &rInstance == c_pMainInstance)
            return;
        kMark.m_eNameColor = rInstance.GetNameColorIndex();
        if (kMark.m_eNameColor == CInstanceBase::NAMECOLOR_PARTY)
            m_akMarkList[MARK_PARTY].push_back(kMark);
        else
            m_akMarkList[MARK_OTHER_PC].push_back(kMark);
    }
    else if (rInstance.IsNPC())
    {
        kMark.m_eNameColor = CInstanceBase::NAMECOLOR_NORMAL_NPC;
        m_akMarkList[MARK_NPC].push_back(kMark);
    }
    else if (rInstance.IsEnemy())
    {
        kMark.m_eNameColor = CInstanceBase::NAMECOLOR_NORMAL_MOB;
        m_akMarkList[MARK_MONSTER].push_back(kMark);
    }
    else if (rInstance.IsWarp())
    {
        kMark.m_eNameColor = CInstanceBase::NAMECOLOR_WARP;
        m_akMarkList[MARK_WARP].push_back(kMark);
    }
}

// Rebuilds the dot lists from nothing on each call, then moves the party marks and the target
// pins. The centre is set first, because __PlaceDot and __UpdateTargetPin measure from it.
void CPythonMiniMap::Update(float fCenterX, float fCenterY)
{
    if (!IsMapCreated())
        return;
    // SetCenterPosition looks up nine terrain textures again, so it is skipped while the centre
    // stands still. NaN differs from everything, itself included, so the finite tests are what
    // keep it out; the previous centre then stays in use.
    if ((fCenterX != m_fCenterX || fCenterY != m_fCenterY) && std::isfinite(fCenterX) && std::isfinite(fCenterY))
        SetCenterPosition(fCenterX, fCenterY);

    // Cleared before the return below, so that no dots of an earlier frame remain when the main
    // character is gone.
    for (TMarkPositionVector& rList : m_akMarkList)
        rList.clear();
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    const CInstanceBase* c_pMainInstance = MainInstance();
    if (!pManager || !c_pMainInstance)
        return;

    pManager->ForEachInstance([&](CInstanceBase* pInstance) { __AddCharacterDot(*pInstance, c_pMainInstance); });

    // Read once, so that all marks of this frame are moved to the same moment.
    const DWORD dwNow = GetRunningMSec();
    for (auto& [dwID, rMark] : m_PositionMarkMap)
    {
        // Unsigned differences stay right across the clock's wrap.
        const DWORD dwDuration = rMark.m_dwEndTime - rMark.m_dwStartTime;
        const DWORD dwElapsed = dwNow - rMark.m_dwStartTime;
        // A zero duration counts as arrived, which also avoids dividing by zero. With a duration
        // of 1000, 250 ms after the start t is 0.25; from the end on it stays 1.
        const float t = dwDuration == 0 || dwElapsed >= dwDuration ? 1.0f : float(dwElapsed) / float(dwDuration);
        // The result is stored in the mark and not just drawn, because MovePositionMark starts the
        // next move from it. It is therefore computed for marks outside the circle too.
        rMark.m_fCurX = rMark.m_fOldX + (rMark.m_fNewX - rMark.m_fOldX) * t;
        rMark.m_fCurY = rMark.m_fOldY + (rMark.m_fNewY - rMark.m_fOldY) * t;
        SMarkPosition kMark;
        kMark.m_eNameColor = CInstanceBase::NAMECOLOR_PARTY;
        if (__PlaceDot(rMark.m_fCurX, rMark.m_fCurY, &kMark.m_fX, &kMark.m_fY))
            m_akMarkList[MARK_PARTY].push_back(kMark);
    }

    for (SAtlasMarkInfo& rInfo : m_AtlasWayPointInfoVector)
        if (rInfo.m_byType == TYPE_TARGET)
            __UpdateTargetPin(rInfo);
}

// Follows the target's character if it has one, then computes the pin. The pin is never dropped
// for distance as a dot is: a far target is held on the rim in its direction.
void CPythonMiniMap::__UpdateTargetPin(SAtlasMarkInfo& rInfo)
{
    // A VID of 0 means a target tied to no character. When the VID finds no character, the pin
    // keeps using the position already stored in the mark.
    if (rInfo.m_dwChrVID)
    {
        CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
        if (CInstanceBase* pInstance = pManager ? pManager->GetInstancePtr(rInfo.m_dwChrVID) : nullptr)
        {
            TPixelPosition kPosition;
            pInstance->GetPixelPosition(&kPosition);
            // Must come before the offsets below, which read the mark's m_fX and m_fY.
            __UpdateWayPoint(rInfo, kPosition.x, kPosition.y);
        }
    }

    const float dx = (rInfo.m_fX - m_fCenterX) * c_fPixelPerUnit * m_fScale;
    const float dy = (rInfo.m_fY - m_fCenterY) * c_fPixelPerUnit * m_fScale;
    const float fLength = std::sqrt(dx * dx + dy * dy);
    const float fMiddleX = (m_fWidth - float(m_WhiteMark.GetWidth())) * 0.5f + m_fScreenX;
    const float fMiddleY = (m_fHeight - float(m_WhiteMark.GetHeight())) * 0.5f + m_fScreenY;
    // Dividing by the length leaves only the direction, and this branch cannot divide by zero
    // since the length is at least 55. For dx = 110 and dy = 0 the pin lies 55 + 2 = 57 pixels
    // right of the middle.
    if (fLength >= c_fTargetRimRadius)
    {
        rInfo.m_fMiniMapX = dx / fLength * c_fTargetRimRadius + fMiddleX + 2.0f;
        rInfo.m_fMiniMapY = dy / fLength * c_fTargetRimRadius + fMiddleY + 2.0f;
    }
    else
    {
        rInfo.m_fMiniMapX = fMiddleX + dx;
        rInfo.m_fMiniMapY = fMiddleY + dy;
    }
}

// Turns the screen point back into a world position and looks for a character near it, the main
// character first. The outputs are written only when it returns true.
bool CPythonMiniMap::GetInfo(float fScreenX, float fScreenY, std::string& rstrName, float* pfPosX, float* pfPosY,
                             DWORD* pdwTextColor)
{
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    CInstanceBase* pMainInstance = MainInstance();
    if (!pManager || !std::isfinite(fScreenX) || !std::isfinite(fScreenY))
        return false;

    const float dx = fScreenX - m_fScreenX - m_fWidth * 0.5f;
    const float dy = fScreenY - m_fScreenY - m_fHeight * 0.5f;
    if (!(std::sqrt(dx * dx + dy * dy) <= m_fMiniMapRadius))
        return false;
    // Undoes __PlaceDot's scaling, 200 being 1 / 0.005, so the two must change together. At scale
    // 2, 10 pixels right of the middle is 10 / 2 * 200 = 1,000 units. The scale is held at 0.5 or
    // more, so it can divide.
    const float fWorldX = dx / m_fScale * 200.0f + m_fCenterX;
    const float fWorldY = dy / m_fScale * 200.0f + m_fCenterY;

    const auto Give = [&](CInstanceBase& rInstance, const TPixelPosition& c_rPosition)
    {
        rstrName = rInstance.GetNameString();
        *pfPosX = c_rPosition.x;
        *pfPosY = c_rPosition.y;
        *pdwTextColor = DWORD(rInstance.GetNameColor());
    };

    // Without a main character the others are still looked at.
    if (pMainInstance)
    {
        TPixelPosition kMainPosition;
        pMainInstance->GetPixelPosition(&kMainPosition);
        // Dividing by the scale keeps the reach at 6 pixels on the screen at any zoom: 1200 *
        // 0.005 = 6. The other characters' 600 below gives 3 pixels.
        const float fMainReach = 1200.0f / m_fScale;
        if (std::fabs(kMainPosition.x - fWorldX) < fMainReach && std::fabs(kMainPosition.y - fWorldY) < fMainReach)
        {
            Give(*pMainInstance, kMainPosition);
            return true;
        }
    }
    // Below scale 1 only the main character can be found.
    if (m_fScale < 1.0f)
        return false;

    const float fReach = 600.0f / m_fScale;
    bool bFound = false;
    pManager->ForEachInstance(
        [&](CInstanceBase* pInstance)
        {
            // The callback cannot end the walk, so once one is found the rest are passed over. The
            // first match in the manager's order wins, not the nearest.
            if (bFound || pInstance == pMainInstance || pInstance->IsAffect(CInstanceBase::AFFECT_INVISIBILITY))
                return;
            // Between scale 1 and 2, monsters and players are left out, and the other kinds can
            // still be found.
            if (m_fScale < 2.0f && (pInstance->IsEnemy() || pInstance->IsPC()))
                return;
            TPixelPosition kPosition;
            pInstance->GetPixelPosition(&kPosition);
            if (std::fabs(kPosition.x - fWorldX) < fReach && std::fabs(kPosition.y - fWorldY) < fReach)
            {
                Give(*pInstance, kPosition);
                bFound = true;
            }
        });
    return bFound;
}
