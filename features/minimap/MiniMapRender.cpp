// Drawing the minimap: the block pictures cut to a circle by the filter, the dots, the player's arrow, the targets'
// pins and the camera's direction.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/MiniMapImages.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"
#include "world/background/PythonBackground.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace
{
// A file name as one word of the scene record: forward slashes; a space, a control byte and "%" itself written
// %XX, which the reader undoes.
std::string RecordWord(const std::string& c_rstrName)
{
    std::string strWord;
    for (const char c : c_rstrName)
    {
        // Where char is signed, a byte above 0x7F would be negative and pass the "<= 0x20" test
        // below. As an unsigned value such a byte is copied unchanged.
        const auto by = static_cast<unsigned char>(c);
        if (c == '\\')
            strWord += '/';
        else if (by <= 0x20 || by == 0x7F || c == '%')
        {
            // Room for "%", two hex digits and the closing zero. A space becomes %20, so "my
            // map.dds" is written as my%20map.dds.
            char szEscape[4];
            std::snprintf(szEscape, sizeof(szEscape), "%%%02X", unsigned(by));
            strWord += szEscape;
        }
        else
            strWord += c;
    }
    return strWord;
}

// The dot lists in the order Render draws them, with the scene record's word for each.
constexpr std::pair<CPythonMiniMap::EMarkList, const char*> c_akDotWords[] = {
    {CPythonMiniMap::MARK_MONSTER, "monster"}, {CPythonMiniMap::MARK_OTHER_PC, "player"},
    {CPythonMiniMap::MARK_PARTY, "party"},     {CPythonMiniMap::MARK_NPC, "npc"},
    {CPythonMiniMap::MARK_WARP, "warp"},
};

// Into 0 .. 360; anything not finite gives 0.
float WrapDegree(float fDegree)
{
    // fmod of an infinite value would give NaN, which would then go into the image's rotation.
    if (!std::isfinite(fDegree))
        return 0.0f;
    // fmod keeps the sign of its input: 450 gives 90, but -90 stays -90 and needs the added 360 to
    // become 270.
    const float fWrapped = std::fmod(fDegree, 360.0f);
    return fWrapped < 0.0f ? fWrapped + 360.0f : fWrapped;
}
} // namespace

// The mark turns the opposite way to the character, with half a turn added: a rotation of 0 gives
// 180, 90 gives 90, and 270 gives 270. The extra 360 within 540 changes nothing after wrapping.
float CPythonMiniMap::PlayerMarkRotation(float fCharacterRotation)
{
    return WrapDegree(540.0f - fCharacterRotation);
}

// Describes what Render puts on the screen: one entry for the minimap with its cells and dots,
// then one for the arrow. It adds nothing while the map is not ready, the minimap is hidden or
// there is no main character, the same conditions under which Render draws nothing.
void CPythonMiniMap::ListSceneThings(TSceneThings& rThings) const
{
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    if (!pBackground || !pBackground->IsMapReady() || !m_bShow || !pManager || !pManager->GetMainInstancePtr())
        return;
    SSceneThing kThing;
    kThing.strKind = "minimap";
    kThing.strName = "minimap";
    kThing.fLeft = m_fScreenX;
    kThing.fTop = m_fScreenY;
    kThing.fRight = m_fScreenX + m_fWidth;
    kThing.fBottom = m_fScreenY + m_fHeight;
    kThing.strMore = CellsSceneWords() + DotsSceneWords();
    // The entry is moved into the list, so kThing must not be read after this.
    rThings.push_back(std::move(kThing));
    if (!m_PlayerMark.IsEmpty())
        rThings.push_back(PlayerMarkSceneThing(*pManager->GetMainInstancePtr()));
}

// Each piece begins with a space, so the pieces can be strung together, and the dots' words can
// follow directly.
std::string CPythonMiniMap::CellsSceneWords() const
{
    std::string strWords;
    if (const CGraphicImage* c_pFilter = m_MiniMapFilterGraphicImageInstance.GetGraphicImagePointer())
        strWords += " filter " + RecordWord(c_pFilter->GetFileNameString());
    for (UINT i = 0; i < c_uCellCount; ++i)
    {
        // A cell without a texture or a file name gets no words, although the draw still fills a
        // cell that has no texture with black.
        if (!m_lpMiniMapTexture[i].Get() || m_astrMiniMapFileName[i].empty())
            continue;
        // The cell's corners through the transform the draw uses.
        const float x0 = float(i % 3) - 1.5f, y0 = float(i / 3) - 1.5f;
        // The cells form rows of three around the origin, each one unit wide. Cell 5 is column 2
        // of row 1, so it runs from (0.5, -0.5) to (1.5, 0.5) before the transform.
        D3DXVECTOR3 kTopLeft(x0, y0, 0.0f), kBottomRight(x0 + 1.0f, y0 + 1.0f, 0.0f);
        D3DXVec3TransformCoord(&kTopLeft, &kTopLeft, &m_matWorld);
        D3DXVec3TransformCoord(&kBottomRight, &kBottomRight, &m_matWorld);
        char szBox[96];
        std::snprintf(szBox, sizeof(szBox), " %.2f %.2f %.2f %.2f", double(kTopLeft.x), double(kTopLeft.y),
                      double(kBottomRight.x), double(kBottomRight.y));
        strWords += " cell " + RecordWord(m_astrMiniMapFileName[i]) + szBox;
    }
    return strWords;
}

// Without the white mark's picture no dot can be seen, so none is listed. Each box runs from the
// mark's position to that position plus the picture's size, just as __RenderDot places it.
std::string CPythonMiniMap::DotsSceneWords() const
{
    std::string strWords;
    if (m_WhiteMark.IsEmpty())
        return strWords;
    const float fWidth = float(m_WhiteMark.GetWidth()), fHeight = float(m_WhiteMark.GetHeight());
    for (const auto& [eList, c_szWord] : c_akDotWords)
    {
        // Render asks the same question for each list, so the record names only lists that are
        // drawn at the present scale.
        if (!__IsMarkListDrawn(eList))
            continue;
        for (const SMarkPosition& c_rMark : m_akMarkList[eList])
        {
            char szDot[96];
            std::snprintf(szDot, sizeof(szDot), " dot %s %.2f %.2f %.2f %.2f", c_szWord, double(c_rMark.m_fX),
                          double(c_rMark.m_fY), double(c_rMark.m_fX + fWidth), double(c_rMark.m_fY + fHeight));
            strWords += szDot;
        }
    }
    return strWords;
}

SSceneThing CPythonMiniMap::PlayerMarkSceneThing(CInstanceBase& rMainInstance) const
{
    SSceneThing kThing;
    kThing.strKind = "arrow";
    kThing.strName = "minimap";
    // The arrow is centred in the minimap: with a width of 128 and an arrow of 32, it starts 48
    // pixels from the left edge.
    kThing.fLeft = (m_fWidth - float(m_PlayerMark.GetWidth())) * 0.5f + m_fScreenX;
    kThing.fTop = (m_fHeight - float(m_PlayerMark.GetHeight())) * 0.5f + m_fScreenY;
    kThing.fRight = kThing.fLeft + float(m_PlayerMark.GetWidth());
    kThing.fBottom = kThing.fTop + float(m_PlayerMark.GetHeight());
    // The way the character faces, as the minimap shows the world (east right, the pixel positions' y down): a
    // model faces its -y axis, which its world matrix turns; the world's y is the pixel positions' turned over.
    const D3DXMATRIX& c_rmatPlace = *rMainInstance.GetActorInstancePtr()->GetTransform();
    // The matrix's second row is where the model's y axis ends up. Facing -y negates both parts,
    // and turning y over negates the second one back. An unturned character gives (0, 1), straight
    // down on the map.
    const float fx = -c_rmatPlace._21, fy = c_rmatPlace._22;
    // Dividing by the length takes out any scale in the matrix, so only the direction is left: 3
    // and 4 are written as 60 and 80. A zero or infinite length has no direction, and the word is
    // left out.
    const float fLength = std::sqrt(fx * fx + fy * fy);
    if (fLength > 0.0f && std::isfinite(fLength))
        kThing.strMore = " way " + std::to_string(int(std::lround(100.0f * fx / fLength))) + " " +
                         std::to_string(int(std::lround(100.0f * fy / fLength)));
    return kThing;
}

// What comes later covers what came before: cells, monsters, other players, party, NPCs, warps,
// the arrow, target pins and last the camera's direction. The dot lists must keep the order of
// c_akDotWords, which promises the same one.
void CPythonMiniMap::Render(float fScreenX, float fScreenY)
{
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr();
    CInstanceBase* pMainInstance = pManager ? pManager->GetMainInstancePtr() : nullptr;
    if (!pBackground || !pBackground->IsMapReady() || !m_bShow || !pMainInstance || !CStateManager::InstancePtr())
        return;
    // The transform is worked out again only when the minimap has moved. A position that is not
    // finite is ignored and the last one stays.
    if (std::isfinite(fScreenX) && std::isfinite(fScreenY) && (fScreenX != m_fScreenX || fScreenY != m_fScreenY))
    {
        m_fScreenX = fScreenX;
        m_fScreenY = fScreenY;
        __UpdateTransform();
    }

    __RenderCells();

    if (__IsMarkListDrawn(MARK_MONSTER))
        __RenderDots(m_akMarkList[MARK_MONSTER],
                     CInstanceBase::GetIndexedNameColor(CInstanceBase::NAMECOLOR_NORMAL_MOB));
    // Each player's mark has a name colour of its own, so this list goes dot by dot instead of
    // through __RenderDots.
    if (__IsMarkListDrawn(MARK_OTHER_PC))
        for (const SMarkPosition& c_rMark : m_akMarkList[MARK_OTHER_PC])
            __RenderDot(c_rMark, CInstanceBase::GetIndexedNameColor(c_rMark.m_eNameColor));
    if (__IsMarkListDrawn(MARK_PARTY))
    {
        // Party members pulse between 0.6 and 1.0 of their colour.
        const float fPulse =
            (std::sin(CTimer::InstancePtr() ? CTimer::Instance().GetCurrentSecond() * 6.0f : 0.0f) + 1.0f) / 5.0f +
            0.6f;
        // At 6 radians a second one pulse takes about 1.05 seconds. Without a timer the sine is 0
        // and the factor stays at 0.8. Alpha is not scaled, so the dots darken but do not fade.
        const D3DXCOLOR& c_rParty = CInstanceBase::GetIndexedNameColor(CInstanceBase::NAMECOLOR_PARTY);
        __RenderDots(m_akMarkList[MARK_PARTY],
                     D3DXCOLOR(c_rParty.r * fPulse, c_rParty.g * fPulse, c_rParty.b * fPulse, c_rParty.a));
    }
    if (__IsMarkListDrawn(MARK_NPC))
        __RenderDots(m_akMarkList[MARK_NPC], CInstanceBase::GetIndexedNameColor(CInstanceBase::NAMECOLOR_NORMAL_NPC));
    if (__IsMarkListDrawn(MARK_WARP))
        __RenderDots(m_akMarkList[MARK_WARP], CInstanceBase::GetIndexedNameColor(CInstanceBase::NAMECOLOR_WARP));

    // Only the rotation changes here; the arrow's position is not set in this method.
    m_PlayerMark.SetRotation(PlayerMarkRotation(pMainInstance->GetRotation()));
    m_PlayerMark.Render();

    // The pins come from the atlas's way point list, whose entries carry a minimap position beside
    // the atlas one. A pin at zero or below on either axis is left out.
    for (const SAtlasMarkInfo& c_rInfo : m_AtlasWayPointInfoVector)
        if (c_rInfo.m_byType == TYPE_TARGET && c_rInfo.m_fMiniMapX > 0.0f && c_rInfo.m_fMiniMapY > 0.0f)
            __RenderTargetMark(c_rInfo.m_fMiniMapX, c_rInfo.m_fMiniMapY);

    const CCameraManager* c_pCameras = CCameraManager::InstancePtr();
    const CCamera* c_pCamera = c_pCameras ? c_pCameras->GetCurrentCamera() : nullptr;
    // With no current camera the direction picture is still drawn, unturned.
    m_MiniMapCameraraphicImageInstance.SetRotation(c_pCamera ? c_pCamera->GetRoll() : 0.0f);
    m_MiniMapCameraraphicImageInstance.Render();
}

// NPCs and warps show at any scale, the other lists only from a scale of 2.0 upwards.
// DotsSceneWords relies on this too, so a change here alters the drawing and the record together.
bool CPythonMiniMap::__IsMarkListDrawn(EMarkList eList) const
{
    return eList == MARK_NPC || eList == MARK_WARP || m_fScale >= 2.0f;
}

// The colour is set for each dot because the same white image serves all the lists and the atlas.
// The mark's position is the dot's upper left corner.
void CPythonMiniMap::__RenderDot(const SMarkPosition& c_rMark, const D3DXCOLOR& c_rColor)
{
    m_WhiteMark.SetDiffuseColor(c_rColor.r, c_rColor.g, c_rColor.b, c_rColor.a);
    m_WhiteMark.SetPosition(c_rMark.m_fX, c_rMark.m_fY);
    m_WhiteMark.Render();
}

void CPythonMiniMap::__RenderDots(const TMarkPositionVector& c_rList, const D3DXCOLOR& c_rColor)
{
    for (const SMarkPosition& c_rMark : c_rList)
        __RenderDot(c_rMark, c_rColor);
}

void CPythonMiniMap::__RenderTargetMark(float fx, float fy)
{
    // The two pictures change places every 80 ms: at 100 ms the second one shows, at 160 ms the
    // first again.
    CGraphicExpandedImageInstance& rMark = m_TargetMarkGraphicImageInstances[(GetRunningMSec() / 80) % 2];
    minimapimages::RenderCentred(rMark, fx, fy);
}

// Works in three steps: save and set the device states, draw the cells, then put the states back.
// Each Save call needs its Restore at the end, or the change leaks into whatever is drawn next.
void CPythonMiniMap::__RenderCells()
{
    // Leaving here is possible because no state has been saved yet; a return further down would
    // skip the restores.
    if (m_VertexBuffer.IsEmpty() || m_IndexBuffer.IsEmpty())
        return;
    const CGraphicTexture* c_pFilter = m_MiniMapFilterGraphicImageInstance.IsEmpty()
                                           ? nullptr
                                           : m_MiniMapFilterGraphicImageInstance.GetTexturePointer();

    CStateManager& rState = STATEMANAGER;
    rState.SaveTransform(D3DTS_WORLD, &m_matWorld);
    // This matrix turns the positions made by stage 1 below into coordinates on the filter
    // picture.
    rState.SaveTransform(D3DTS_TEXTURE1, &m_matMiniMapCover);
    rState.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Opaque black, used twice: as the alpha of stage 0 and as the colour of a cell without a
    // picture.
    rState.SaveRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000);
    rState.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    rState.SaveTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // The filter's colour multiplies the picture and its alpha cuts the circle; its coordinates follow the screen.
    rState.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    rState.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rState.SaveTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // The coordinates are made from the vertex positions in camera space, not from the cells' own
    // coordinates. One filter picture therefore spans all the cells instead of repeating in each.
    rState.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    rState.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Beyond the filter's edge the edge pixels carry on; with wrapping, the circle would appear
    // again there.
    rState.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    rState.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    // Ends the texture chain after the filter, whatever an earlier draw left in stage 2.
    rState.SaveTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    rState.SaveVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    rState.SetTexture(1, c_pFilter ? c_pFilter->GetD3DTexture() : nullptr);
    rState.SetStreamSource(0, m_VertexBuffer.GetD3DVertexBuffer(), m_VertexBuffer.GetVertexStride());
    rState.SetIndices(m_IndexBuffer.GetD3DIndexBuffer(), 0);

    for (UINT i = 0; i < c_uCellCount; ++i)
    {
        // An empty cell is opaque black under the filter.
        IDirect3DTexture8* pTexture = m_lpMiniMapTexture[i].Get();
        rState.SetTexture(0, pTexture);
        // Stage 0 takes its colour from this argument alone, so switching it to the texture factor
        // gives black. It has to be set for each cell, since cells with and without a picture can
        // follow each other.
        rState.SetTextureStageState(0, D3DTSS_COLORARG1, pTexture ? D3DTA_TEXTURE : D3DTA_TFACTOR);
        // Each cell owns four vertices and six indices, which make two triangles: cell 2 uses
        // vertices 8 to 11 and indices 12 to 17. The buffers must be filled in the same cell order
        // as the textures.
        rState.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, i * 4, 4, i * 6, 2);
    }

    // Unbinds the last cell's picture and the filter, so that later draws do not sample them by
    // accident.
    rState.SetTexture(0, nullptr);
    rState.SetTexture(1, nullptr);
    rState.RestoreVertexShader();
    rState.RestoreTextureStageState(2, D3DTSS_COLOROP);
    // This list must match the stage 1 states saved above, one for one; a state added there has to
    // be added here too.
    for (D3DTEXTURESTAGESTATETYPE eType :
         {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_TEXCOORDINDEX,
          D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_ADDRESSU, D3DTSS_ADDRESSV})
        rState.RestoreTextureStageState(1, eType);
    // Restoring the first colour argument also undoes the changes made cell by cell in the loop,
    // because its value was saved before the loop began.
    for (D3DTEXTURESTAGESTATETYPE eType :
         {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_TEXCOORDINDEX})
        rState.RestoreTextureStageState(0, eType);
    rState.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    rState.RestoreRenderState(D3DRS_CULLMODE);
    rState.RestoreTransform(D3DTS_TEXTURE1);
    rState.RestoreTransform(D3DTS_WORLD);
}
