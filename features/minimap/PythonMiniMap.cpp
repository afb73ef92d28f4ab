// The minimap's life, size, scale, centre and transforms, and the party members' position marks.
#include "features/minimap/PythonMiniMap.h"

#include "features/minimap/MiniMapImages.h"
#include "foundation/timer/Timer.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Loads the minimap's images, builds the quads its terrain pictures are drawn on, and keeps the
// view state from which the drawing matrices follow. The constructor sets defaults, Create loads
// the images and fills the buffers, and Destroy releases them and returns to the defaults. Changes
// of scale or centre end in __UpdateTransform, which derives the radius, the matrices and the
// places of the centred marks from the shared members. Party marks lie in a map by ID; registering
// and moving them only sets end points and times, and the frame update does the movement between.
constexpr const char* c_szUIRoot = "D:/quor work/ui/";

// Copied byte for byte into the vertex buffer, so the order of its members must match c_dwCellFVF:
// the position, then one pair of texture coordinates.
struct SCellVertex
{
    D3DXVECTOR3 position;
    float u, v;
};
constexpr DWORD c_dwCellFVF = D3DFVF_XYZ | D3DFVF_TEX1;

// The format must take the root folder as %s first and the number as an integer second.
// "%sminimap/waypoint%02d.sub" with 3 ends in minimap/waypoint03.sub. Names longer than 255
// characters are cut off.
std::string UIFileName(const char* c_szFormat, int iNumber)
{
    char szFileName[256];
    std::snprintf(szFileName, sizeof(szFileName), c_szFormat, c_szUIRoot, iNumber);
    return szFileName;
}
} // namespace

CPythonMiniMap::CPythonMiniMap()
{
    __Initialize();
}

CPythonMiniMap::~CPythonMiniMap()
{
    Destroy();
}

// Shared by the constructor and Destroy, so a destroyed minimap has the same size, scale and
// centre as a new one.
void CPythonMiniMap::__Initialize()
{
    m_fWidth = 128.0f;
    m_fHeight = 128.0f;
    m_fScale = 2.0f;
    m_fCenterX = m_fWidth * 0.5f;
    m_fCenterY = m_fHeight * 0.5f;
    m_fScreenX = 0.0f;
    m_fScreenY = 0.0f;
    m_fAtlasScreenX = 0.0f;
    m_fAtlasScreenY = 0.0f;
    m_dwAtlasBaseX = 0;
    m_dwAtlasBaseY = 0;
    m_fAtlasMaxX = 0.0f;
    m_fAtlasMaxY = 0.0f;
    m_fAtlasImageSizeX = 0.0f;
    m_fAtlasImageSizeY = 0.0f;
    m_bAtlas = false;
    m_bShow = false;
    m_bAtlasShow = false;
    for (ComPtr<IDirect3DTexture8>& rpTexture : m_lpMiniMapTexture)
        rpTexture = ComPtr<IDirect3DTexture8>();
    for (std::string& rstrName : m_astrMiniMapFileName)
        rstrName.clear();
    D3DXMatrixIdentity(&m_matWorld);
    D3DXMatrixIdentity(&m_matMiniMapCover);
    // Last, because it reads the size, scale and screen position set above. The default scale of 2
    // gives a radius of 64.
    __UpdateTransform();
}

// The result speaks only for the cell buffers. The outcome of the image loads is not looked at,
// which is why later code asks IsEmpty before it uses an image's size.
bool CPythonMiniMap::Create()
{
    minimapimages::Load(m_MiniMapFilterGraphicImageInstance, "D:/quor work/ui/minimap_image_filter.dds");
    minimapimages::Load(m_MiniMapCameraraphicImageInstance, "D:/quor work/ui/minimap_camera.dds");
    minimapimages::Load(m_PlayerMark, "D:/quor work/ui/minimap/playermark.sub");
    minimapimages::Load(m_WhiteMark, "D:/quor work/ui/minimap/whitemark.sub");
    // The file numbers start at 1 and the indices at 0, so index 0 loads mini_waypoint01.
    for (UINT i = 0; i < c_uMiniWayPointCount; ++i)
        minimapimages::LoadScreenBlended(m_MiniWayPointGraphicImageInstances[i],
                                         UIFileName("%sminimap/mini_waypoint%02d.sub", int(i + 1)));
    for (UINT i = 0; i < c_uWayPointCount; ++i)
        minimapimages::LoadScreenBlended(m_WayPointGraphicImageInstances[i],
                                         UIFileName("%sminimap/waypoint%02d.sub", int(i + 1)));
    for (UINT i = 0; i < c_uTargetMarkCount; ++i)
        minimapimages::LoadScreenBlended(m_TargetMarkGraphicImageInstances[i],
                                         UIFileName("%sminimap/targetmark%02d.sub", int(i + 1)));
    minimapimages::Load(m_GuildAreaFlagImageInstance, "d:/quor work/ui/minimap/GuildArea01.sub");

    // The filter's texture coordinates come from screen pixels.
    D3DXMatrixIdentity(&m_matMiniMapCover);
    if (!m_MiniMapFilterGraphicImageInstance.IsEmpty())
    {
        // One filter width of pixels becomes 1.0 in texture space: on a filter 128 pixels wide,
        // pixel 64 maps to 0.5. The test above keeps an empty image's size out of the division.
        m_matMiniMapCover._11 = 1.0f / float(m_MiniMapFilterGraphicImageInstance.GetWidth());
        m_matMiniMapCover._22 = 1.0f / float(m_MiniMapFilterGraphicImageInstance.GetHeight());
    }
    // Repeated after loading, since centring the arrow and the camera picture needs their widths
    // and heights.
    __UpdateTransform();
    return __CreateCellBuffers();
}

// Builds nine separate quads, 36 vertices and 54 indices, in local arrays and then copies them
// over, as the buffers are created write-only. Cells share no vertices, because each shows its own
// whole texture from 0 to 1.
bool CPythonMiniMap::__CreateCellBuffers()
{
    m_VertexBuffer.Destroy();
    m_IndexBuffer.Destroy();
    if (!m_VertexBuffer.Create(int(c_uVertexCount), c_dwCellFVF, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED) ||
        !m_IndexBuffer.Create(int(c_uIndexCount), D3DFMT_INDEX16))
    {
        // One may have been created before the other failed, so both go and no half pair is left.
        m_VertexBuffer.Destroy();
        m_IndexBuffer.Destroy();
        return false;
    }

    std::array<SCellVertex, c_uVertexCount> aVertices{};
    std::array<WORD, c_uIndexCount> awIndices{};
    for (UINT i = 0; i < c_uCellCount; ++i)
    {
        // Cell i of the 3 x 3 square from -1.5 to 1.5, rows from the top (-1.5) down.
        const float x0 = float(i % 3) - 1.5f, y0 = float(i / 3) - 1.5f;
        // Corners go top left, top right, bottom left, bottom right. Cell 5 has x0 = 2 - 1.5 = 0.5
        // and y0 = 1 - 1.5 = -0.5, the right end of the middle row.
        SCellVertex* pQuad = &aVertices[i * 4];
        pQuad[0] = {{x0, y0, 0.0f}, 0.0f, 0.0f};
        pQuad[1] = {{x0 + 1.0f, y0, 0.0f}, 1.0f, 0.0f};
        pQuad[2] = {{x0, y0 + 1.0f, 0.0f}, 0.0f, 1.0f};
        pQuad[3] = {{x0 + 1.0f, y0 + 1.0f, 0.0f}, 1.0f, 1.0f};
        const WORD wBase = WORD(i * 4);
        // The two triangles share the edge between corners 1 and 2 and wind the same way, so
        // culling treats them alike. Cell i owns indices i * 6 to i * 6 + 5.
        const std::array<WORD, 6> awQuad = {wBase,           WORD(wBase + 1), WORD(wBase + 2),
                                            WORD(wBase + 2), WORD(wBase + 1), WORD(wBase + 3)};
        std::copy(awQuad.begin(), awQuad.end(), awIndices.begin() + i * 6);
    }

    void* pvVertices = nullptr;
    if (!m_VertexBuffer.Lock(&pvVertices))
        return false;
    std::memcpy(pvVertices, aVertices.data(), sizeof(aVertices));
    m_VertexBuffer.Unlock();
    void* pvIndices = nullptr;
    if (!m_IndexBuffer.Lock(&pvIndices))
        return false;
    std::memcpy(pvIndices, awIndices.data(), sizeof(awIndices));
    m_IndexBuffer.Unlock();
    return true;
}

// The destructor calls this too, possibly after an explicit call, so every step added here must
// bear running on an already emptied minimap.
void CPythonMiniMap::Destroy()
{
    ClearAllSignalPoint();
    m_poAtlasWindow.Clear();

    m_VertexBuffer.Destroy();
    m_IndexBuffer.Destroy();

    m_MiniMapFilterGraphicImageInstance.Destroy();
    m_MiniMapCameraraphicImageInstance.Destroy();
    m_PlayerMark.Destroy();
    m_WhiteMark.Destroy();
    for (CGraphicExpandedImageInstance& rInstance : m_MiniWayPointGraphicImageInstances)
        rInstance.Destroy();
    for (CGraphicExpandedImageInstance& rInstance : m_WayPointGraphicImageInstances)
        rInstance.Destroy();
    for (CGraphicExpandedImageInstance& rInstance : m_TargetMarkGraphicImageInstances)
        rInstance.Destroy();
    m_GuildAreaFlagImageInstance.Destroy();
    m_AtlasImageInstance.Destroy();
    m_AtlasPlayerMark.Destroy();

    m_AtlasWayPointInfoVector.clear();
    for (TMarkPositionVector& rList : m_akMarkList)
        rList.clear();
    // Also lets go of the terrain textures and their file names, besides restoring the defaults.
    __Initialize();
}

// Only stores the size. The world matrix and the centred marks follow at the next
// __UpdateTransform, for example through SetScale or SetCenterPosition.
void CPythonMiniMap::SetMiniMapSize(float fWidth, float fHeight)
{
    if (!std::isfinite(fWidth) || !std::isfinite(fHeight))
        return;
    m_fWidth = fWidth;
    m_fHeight = fHeight;
}

void CPythonMiniMap::SetScale(float fScale)
{
    // NaN would pass through std::clamp unchanged, as its comparisons are all false. Infinity is
    // ignored too, not clamped.
    if (!std::isfinite(fScale))
        return;
    m_fScale = std::clamp(fScale, c_fMinScale, c_fMaxScale);
    __UpdateTransform();
}

// Doubles up to the limit: from the default 2 to 4, where further calls change nothing. ScaleDown
// halves in the same way, down to 0.5.
void CPythonMiniMap::ScaleUp()
{
    m_fScale = std::min(m_fScale * 2.0f, c_fMaxScale);
    __UpdateTransform();
}

void CPythonMiniMap::ScaleDown()
{
    m_fScale = std::max(m_fScale * 0.5f, c_fMinScale);
    __UpdateTransform();
}

// Takes the centre in map units, fetches the textures of the nine blocks around it and works out
// where in the middle block it lies. It does not test for NaN or infinity; Update does so before
// calling.
void CPythonMiniMap::SetCenterPosition(float fCenterX, float fCenterY)
{
    m_fCenterX = fCenterX;
    m_fCenterY = fCenterY;

    // Without a map the block stays 0, 0 and all nine textures become null.
    short sBlockX = 0, sBlockY = 0;
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    CMapOutdoor* pMap = pBackground ? pBackground->GetMapOutdoor() : nullptr;
    if (pMap)
        pMap->GetCenterTerrainCoord(&sBlockX, &sBlockY);
    for (UINT i = 0; i < c_uCellCount; ++i)
    {
        // Reset for each cell, so a block without terrain or picture ends with a null texture and
        // an empty name instead of the previous block's.
        CTerrain* pTerrain = nullptr;
        IDirect3DTexture8* pTexture = nullptr;
        m_astrMiniMapFileName[i].clear();
        if (pMap && pMap->GetTerrainPointer(BYTE(i), &pTerrain) && pTerrain)
        {
            pTexture = pTerrain->GetMiniMapTexture();
            if (pTexture)
                m_astrMiniMapFileName[i] = pTerrain->GetMiniMapFileName();
        }
        m_lpMiniMapTexture[i] = ComPtr<IDirect3DTexture8>(pTexture);
    }

    // The offset inside the middle block, in pixels at scale 1. A centre of 30,000 in block 1
    // gives (30000 - 25600) / 200 = 22; a whole block is 128.
    m_fCenterCellX = (fCenterX - float(sBlockX) * float(c_iBlockSize)) / 200.0f;
    m_fCenterCellY = (fCenterY - float(sBlockY) * float(c_iBlockSize)) / 200.0f;
    __UpdateTransform();
}

// Must run after any change to the values it reads: size, scale, centre cell and screen position.
void CPythonMiniMap::__UpdateTransform()
{
    // Scales 0.5, 1 and 2 give radii of 16, 32 and 64; above 2 the radius stays 64 and only the
    // picture grows.
    m_fMiniMapRadius = std::min(m_fScale * 32.0f, c_fMaxRadius);

    D3DXMatrixIdentity(&m_matWorld);
    m_matWorld._11 = m_fWidth * m_fScale;
    m_matWorld._22 = m_fHeight * m_fScale;
    // Puts the centre position in the middle of the minimap. With width 128, scale 2, cell 22 and
    // screen 0 this is 192 - 44 = 148. The middle quad is 256 wide and so starts at 20, and the
    // centre lies at 20 + 22 * 2 = 64, half the width.
    m_matWorld._41 = (m_fScale + 1.0f) * m_fWidth * 0.5f - m_fCenterCellX * m_fScale + m_fScreenX;
    m_matWorld._42 = (m_fScale + 1.0f) * m_fHeight * 0.5f - m_fCenterCellY * m_fScale + m_fScreenY;

    if (!m_MiniMapFilterGraphicImageInstance.IsEmpty())
    {
        // Shifts the filter along with the minimap, so its texture coordinate 0 falls on the
        // minimap's left and top edges.
        m_matMiniMapCover._41 = -(m_fScreenX / float(m_MiniMapFilterGraphicImageInstance.GetWidth()));
        m_matMiniMapCover._42 = -(m_fScreenY / float(m_MiniMapFilterGraphicImageInstance.GetHeight()));
    }

    for (CGraphicExpandedImageInstance* pMark : {&m_PlayerMark, &m_MiniMapCameraraphicImageInstance})
        if (!pMark->IsEmpty())
            pMark->SetPosition((m_fWidth - float(pMark->GetWidth())) * 0.5f + m_fScreenX,
                               (m_fHeight - float(pMark->GetHeight())) * 0.5f + m_fScreenY);
}

// Creates the mark or overwrites the one with this ID. All three positions are equal, so it stands
// still until MovePositionMark is called.
void CPythonMiniMap::RegisterPositionMark(DWORD dwID, float fX, float fY)
{
    const DWORD dwNow = GetRunningMSec();
    SPositionMark& rMark = m_PositionMarkMap[dwID];
    rMark.m_fCurX = rMark.m_fOldX = rMark.m_fNewX = fX;
    rMark.m_fCurY = rMark.m_fOldY = rMark.m_fNewY = fY;
    rMark.m_dwStartTime = dwNow;
    rMark.m_dwEndTime = dwNow + c_dwPositionMarkMoveTime;
}

void CPythonMiniMap::MovePositionMark(float fX, float fY, DWORD dwID)
{
    auto it = m_PositionMarkMap.find(dwID);
    // An unknown ID is ignored; only RegisterPositionMark creates marks.
    if (it == m_PositionMarkMap.end())
        return;
    const DWORD dwNow = GetRunningMSec();
    SPositionMark& rMark = it->second;
    // Starts from where Update last put the mark, not from the old goal, so a new move in mid-way
    // does not jump. Halfway from 0 to 100, a move to 200 starts at 50 and takes the full second.
    rMark.m_fOldX = rMark.m_fCurX;
    rMark.m_fOldY = rMark.m_fCurY;
    rMark.m_fNewX = fX;
    rMark.m_fNewY = fY;
    rMark.m_dwStartTime = dwNow;
    rMark.m_dwEndTime = dwNow + c_dwPositionMarkMoveTime;
}

void CPythonMiniMap::UnregisterPositionMark(DWORD dwID)
{
    m_PositionMarkMap.erase(dwID);
}
