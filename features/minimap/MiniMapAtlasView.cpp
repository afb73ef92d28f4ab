// The atlas on screen: placing the player mark and the guild areas, drawing the picture with its marks, and what
// lies under a point of it.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/guild/PythonGuild.h"
#include "features/minimap/MiniMapImages.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/timer/Timer.h"
#include "graphics/state/StateManager.h"

#include <cmath>

namespace
{
// Null when there is no character manager, so callers have one pointer to test instead of two.
CInstanceBase* MainInstance()
{
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    return pManager ? pManager->GetMainInstancePtr() : nullptr;
}

// The D3DXCOLOR conversion packs the four float channels into one 32-bit ARGB value, the form
// GetAtlasInfo hands out.
DWORD IndexedColor(UINT uIndex)
{
    return DWORD(CInstanceBase::GetIndexedNameColor(uIndex));
}
} // namespace

// Without a main character the player mark keeps its last position and rotation; the guild areas
// are placed either way.
void CPythonMiniMap::UpdateAtlas()
{
    if (CInstanceBase* pMainInstance = MainInstance())
    {
        TPixelPosition kPosition;
        pMainInstance->GetPixelPosition(&kPosition);
        float fAtlasX = 0.0f, fAtlasY = 0.0f;
        __PositionToAtlasPosition(kPosition.x, kPosition.y, &fAtlasX, &fAtlasY);
        // SetPosition takes the upper left corner, so half the mark's size is taken off: a mark 16
        // pixels wide for atlas x 100 starts at 92.
        m_AtlasPlayerMark.SetPosition(fAtlasX - float(m_AtlasPlayerMark.GetWidth()) * 0.5f,
                                      fAtlasY - float(m_AtlasPlayerMark.GetHeight()) * 0.5f);
        // The minimap's arrow uses the same conversion, so both marks turn alike.
        m_AtlasPlayerMark.SetRotation(PlayerMarkRotation(pMainInstance->GetRotation()));
    }
    for (SGuildAreaInfo& rArea : m_GuildAreaInfoVector)
        __PlaceGuildArea(rArea);
}

void CPythonMiniMap::RenderAtlas(float fScreenX, float fScreenY)
{
    // STATEMANAGER below needs the state manager to exist, hence the test before the first use.
    if (!m_bAtlasShow || !CStateManager::InstancePtr())
        return;
    // A position that is not finite leaves the last good one in place. GetAtlasInfo subtracts the
    // same stored position, so what is picked matches what was last drawn.
    if (std::isfinite(fScreenX) && std::isfinite(fScreenY))
    {
        m_fAtlasScreenX = fScreenX;
        m_fAtlasScreenY = fScreenY;
    }

    // Everything below is drawn in picture pixels, moved to where the picture is.
    D3DXMATRIX matPicture;
    D3DXMatrixTranslation(&matPicture, m_fAtlasScreenX, m_fAtlasScreenY, 0.0f);
    STATEMANAGER.SaveTransform(D3DTS_WORLD, &matPicture);

    // The picture starts at 0, 0 because the world matrix already moves it; adding the screen
    // position here would move it twice.
    m_AtlasImageInstance.SetPosition(0.0f, 0.0f);
    m_AtlasImageInstance.Render();

    // The white mark is one shared image that the minimap's dots recolour too, so its colour is
    // set before each list. A mark's position is used as the upper left corner of the image, not
    // as its middle.
    const auto RenderMarks = [this](const TAtlasMarkInfoVector& c_rMarks, UINT uColor)
    {
        const D3DXCOLOR& c_rColor = CInstanceBase::GetIndexedNameColor(uColor);
        m_WhiteMark.SetDiffuseColor(c_rColor.r, c_rColor.g, c_rColor.b, c_rColor.a);
        for (const SAtlasMarkInfo& c_rInfo : c_rMarks)
        {
            m_WhiteMark.SetPosition(c_rInfo.m_fScreenX, c_rInfo.m_fScreenY);
            m_WhiteMark.Render();
        }
    };
    RenderMarks(m_AtlasNPCInfoVector, CInstanceBase::NAMECOLOR_NORMAL_NPC);
    RenderMarks(m_AtlasWarpInfoVector, CInstanceBase::NAMECOLOR_WARP);

    // A way point at zero or below on either axis is not drawn, and GetAtlasInfo applies the same
    // rule when picking. Targets get the small animation, other way points the large one.
    for (const SAtlasMarkInfo& c_rInfo : m_AtlasWayPointInfoVector)
        if (c_rInfo.m_fScreenX > 0.0f && c_rInfo.m_fScreenY > 0.0f)
            __RenderWayPoint(c_rInfo, c_rInfo.m_byType == TYPE_TARGET);

    // The player mark blinks every half second.
    if ((GetRunningMSec() / 500) % 2 == 1)
        m_AtlasPlayerMark.Render();

    // The flag stands in the middle of the area's drawn rectangle: edges at 40 and 100 put it at
    // 70.
    for (const SGuildAreaInfo& c_rArea : m_GuildAreaInfoVector)
        minimapimages::RenderCentred(m_GuildAreaFlagImageInstance, (c_rArea.fsxRender + c_rArea.fexRender) * 0.5f,
                                     (c_rArea.fsyRender + c_rArea.feyRender) * 0.5f);

    // Pairs with the SaveTransform above; without it, whatever is drawn next would be shifted by
    // the atlas position.
    STATEMANAGER.RestoreTransform(D3DTS_WORLD);
}

// The frame comes from the running clock alone, so way points of the same kind animate in step and
// no state is kept for each.
void CPythonMiniMap::__RenderWayPoint(const SAtlasMarkInfo& c_rInfo, bool bMini)
{
    // One frame lasts 67 ms, about 15 a second: at 1000 ms the frame number is 14, which the
    // modulo below folds into the picture array.
    const DWORD dwFrame = GetRunningMSec() / 67;
    CGraphicExpandedImageInstance& rImage = bMini ? m_MiniWayPointGraphicImageInstances[dwFrame % c_uMiniWayPointCount]
                                                  : m_WayPointGraphicImageInstances[dwFrame % c_uWayPointCount];
    const D3DXCOLOR& c_rColor = CInstanceBase::GetIndexedNameColor(CInstanceBase::NAMECOLOR_WAYPOINT);
    rImage.SetDiffuseColor(c_rColor.r, c_rColor.g, c_rColor.b, c_rColor.a);
    minimapimages::RenderCentred(rImage, c_rInfo.m_fScreenX, c_rInfo.m_fScreenY);
}

// Gives the first mark of the list that is hit, so the list's order decides between overlapping
// marks. The pointer leads into the caller's vector and holds only until that vector changes.
const CPythonMiniMap::SAtlasMarkInfo* CPythonMiniMap::__PickMark(const TAtlasMarkInfoVector& c_rMarks, float fwx,
                                                                 float fwy, float fe, float fh, bool bOnPictureOnly)
{
    // The left and upper reach is half the right one.
    for (const SAtlasMarkInfo& c_rInfo : c_rMarks)
    {
        // Written as a negation, the test also skips a position that is not a number.
        if (bOnPictureOnly && !(c_rInfo.m_fScreenX > 0.0f && c_rInfo.m_fScreenY > 0.0f))
            continue;
        if (c_rInfo.m_fX - fe / 2.0f < fwx && fwx < c_rInfo.m_fX + fe && c_rInfo.m_fY - fe / 2.0f < fwy &&
            fwy < c_rInfo.m_fY + fh)
            return &c_rInfo;
    }
    return nullptr;
}

// The first hit wins, in this order: the player's own character, NPCs, warps, way points, guild
// areas. On a miss the guild ID is 0 and the other outputs keep what the caller put in them.
bool CPythonMiniMap::GetAtlasInfo(float fScreenX, float fScreenY, std::string& rstrName, float* pfPosX, float* pfPosY,
                                  DWORD* pdwTextColor, DWORD* pdwGuildID)
{
    *pdwGuildID = 0;
    // The sizes are divisors below; "not greater than zero" turns away zero, negative values and
    // NaN in one test.
    if (!std::isfinite(fScreenX) || !std::isfinite(fScreenY) || !(m_fAtlasImageSizeX > 0.0f) ||
        !(m_fAtlasImageSizeY > 0.0f) || !(m_fAtlasMaxX > 0.0f) || !(m_fAtlasMaxY > 0.0f))
        return false;

    const float fPictureX = fScreenX - m_fAtlasScreenX, fPictureY = fScreenY - m_fAtlasScreenY;
    // Picture pixels to map units: if 256 pixels cover 25600 units, pixel 64 becomes unit 6400 and
    // the five pixel reach becomes 500 units.
    const float fwx = fPictureX * m_fAtlasMaxX / m_fAtlasImageSizeX;
    const float fwy = fPictureY * m_fAtlasMaxY / m_fAtlasImageSizeY;
    // Five picture pixels in map units.
    const float fe = 5.0f * m_fAtlasMaxX / m_fAtlasImageSizeX;
    const float fh = 5.0f * m_fAtlasMaxY / m_fAtlasImageSizeY;

    if (CInstanceBase* pMainInstance = MainInstance())
    {
        TPixelPosition kPosition;
        pMainInstance->GetPixelPosition(&kPosition);
        // The player's own mark is drawn centred, so its reach is the same on both sides, unlike
        // that of the other marks.
        if (kPosition.x - fe < fwx && fwx < kPosition.x + fe && kPosition.y - fh < fwy && fwy < kPosition.y + fh)
        {
            rstrName = pMainInstance->GetNameString();
            *pfPosX = kPosition.x;
            *pfPosY = kPosition.y;
            *pdwTextColor = DWORD(pMainInstance->GetNameColor());
            return true;
        }
    }

    // The order of the rows is the picking priority. The rows refer to the member vectors without
    // copying them, and only way points must have a place on the picture to be picked.
    const struct
    {
        const TAtlasMarkInfoVector& c_rMarks;
        UINT uColor;
        bool bOnPictureOnly;
    } c_aLists[] = {
        {m_AtlasNPCInfoVector, CInstanceBase::NAMECOLOR_NORMAL_NPC, false},
        {m_AtlasWarpInfoVector, CInstanceBase::NAMECOLOR_WARP, false},
        {m_AtlasWayPointInfoVector, CInstanceBase::NAMECOLOR_WAYPOINT, true},
    };
    for (const auto& c_rList : c_aLists)
        if (const SAtlasMarkInfo* c_pInfo = __PickMark(c_rList.c_rMarks, fwx, fwy, fe, fh, c_rList.bOnPictureOnly))
        {
            rstrName = c_pInfo->m_strText;
            *pfPosX = c_pInfo->m_fX;
            *pfPosY = c_pInfo->m_fY;
            *pdwTextColor = IndexedColor(c_rList.uColor);
            return true;
        }

    // The areas are tested in picture pixels, edges included, because their rectangles are kept
    // for drawing. The position handed out is the area's middle in map units, summed in 64 bits so
    // that adding half the size cannot overflow.
    for (const SGuildAreaInfo& c_rArea : m_GuildAreaInfoVector)
    {
        if (!(c_rArea.fsxRender <= fPictureX && fPictureX <= c_rArea.fexRender && c_rArea.fsyRender <= fPictureY &&
              fPictureY <= c_rArea.feyRender))
            continue;
        // The guild ID is given only when the guild's name is found; otherwise it stays 0 and a
        // fixed text takes the name's place.
        const CPythonGuild* c_pGuild = CPythonGuild::InstancePtr();
        if (c_pGuild && c_pGuild->GetGuildName(c_rArea.dwGuildID, &rstrName))
            *pdwGuildID = c_rArea.dwGuildID;
        else
            rstrName = "empty_guild_area";
        *pfPosX = float(int64_t(c_rArea.lx) + c_rArea.lwidth / 2);
        *pfPosY = float(int64_t(c_rArea.ly) + c_rArea.lheight / 2);
        *pdwTextColor = IndexedColor(CInstanceBase::NAMECOLOR_PARTY);
        return true;
    }
    return false;
}
