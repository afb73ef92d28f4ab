#pragma once
// A device, a terrain from the pool with rasters written by the test, a texture set of a chosen size, and a map
// whose slots, proxies and render list the test reaches directly.
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"
#include "tests/world/WorldFixture.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace worldtest
{
// The map's drawing members, open to the tests.
struct CMapOutdoorProbe : CMapOutdoor
{
    using CMapOutdoor::m_bDrawChrShadow;
    using CMapOutdoor::m_bDrawShadow;
    using CMapOutdoor::m_iRenderedSplatNum;
    using CMapOutdoor::m_PatchProxies;
    using CMapOutdoor::m_PatchVector;
    using CMapOutdoor::m_PCBlockerVector;
    using CMapOutdoor::m_pTerrain;
    using CMapOutdoor::m_sCenterCoordX;
    using CMapOutdoor::m_sCenterCoordY;
    using CMapOutdoor::m_ShadowReceiverVector;
    using CMapOutdoor::m_v3Player;
    using CMapOutdoor::mc_pEnvironmentData;
    using CMapOutdoor::SetTexCoordMatrices;
    using CMapOutdoor::UpdateLevelOfDetail;
};

// The device's shared flags and capabilities.
struct DeviceProbe : CGraphicBase
{
    static void SetBlockCompression(bool isOn) { ms_isBlockCompressionSupported = isOn; }
    static void SetVertexShaderVersion(DWORD dwVersion) { ms_d3dCaps.VertexShaderVersion = dwVersion; }
    static void SetLowTextureMemory(bool isLow) { ms_isLowTextureMemory = isLow; }
    static void SetTempRegister(bool isOn)
    {
        if (isOn)
            ms_d3dCaps.PrimitiveMiscCaps |= D3DPMISCCAPS_TSSARGTEMP;
        else
            ms_d3dCaps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_TSSARGTEMP;
    }
    static void SetTextureStages(DWORD dwStages)
    {
        ms_d3dCaps.MaxTextureBlendStages = ms_d3dCaps.MaxSimultaneousTextures = dwStages;
    }
    static void SetTLClipping(bool isOn)
    {
        if (isOn)
            ms_d3dCaps.PrimitiveMiscCaps |= D3DPMISCCAPS_CLIPTLVERTS;
        else
            ms_d3dCaps.PrimitiveMiscCaps &= ~D3DPMISCCAPS_CLIPTLVERTS;
    }
};

constexpr int c_iRaw = CTerrainImpl::HEIGHTMAP_RAW_XSIZE;

// Raw height samples (x, y in -1..129) from a function.
inline Bytes HeightFile(const std::function<uint16_t(int, int)>& height)
{
    Bytes b;
    for (int y = -1; y < c_iRaw - 1; ++y)
        for (int x = -1; x < c_iRaw - 1; ++x)
            Put16(b, height(x, y));
    return b;
}

// 258 x 258 tile entries from a function of the raw position (row, column).
inline Bytes TileFile(const std::function<uint8_t(int, int)>& tile)
{
    Bytes b;
    for (int j = 0; j < CTerrainImpl::TILEMAP_RAW_YSIZE; ++j)
        for (int k = 0; k < CTerrainImpl::TILEMAP_RAW_XSIZE; ++k)
            b.push_back(tile(j, k));
    return b;
}

// One water id everywhere (or 255) and 32-bit levels.
inline Bytes WaterFile(uint8_t id, std::initializer_list<int32_t> levels)
{
    Bytes b;
    Put16(b, 5426);
    Put16(b, 128);
    Put16(b, 128);
    b.push_back(uint8_t(levels.size()));
    b.insert(b.end(), 128 * 128, id);
    for (int32_t level : levels)
    {
        Put16(b, uint32_t(level) & 0xFFFF);
        Put16(b, uint32_t(level) >> 16);
    }
    return b;
}

class TerrainFixture : public WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        Write("ground/a.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF336699)));
        UseTextureSet(3);
        m_terrain = CTerrain::New();
        m_terrain->SetCoordinate(0, 0);
        m_terrain->SetHeightScale(1.0f);
    }
    void TearDown() override
    {
        m_map.reset();
        m_oldMaps.clear();
        CTerrain::DestroySystem();
        CTerrainImpl::SetTextureSet(nullptr);
        m_set.reset();
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
        WorldFixture::TearDown();
    }

    // A set of that many entries (entry 0 included), each but entry 0 a small picture: the same one, or entry i the
    // (i - 1)-th of those given.
    void UseTextureSet(int iCount, const std::vector<std::string>& c_rPictures = {"ground/a.tga"})
    {
        std::string text = "TextureSet\r\nTextureCount " + std::to_string(iCount - 1) + "\r\n";
        for (int i = 1; i < iCount; ++i)
        {
            char szLine[96];
            std::snprintf(szLine, sizeof(szLine), "Texture%03d %s\r\n", i,
                          c_rPictures[std::min(size_t(i - 1), c_rPictures.size() - 1)].c_str());
            text += szLine;
        }
        WriteText("set.txt", text);
        auto pSet = std::make_unique<CTextureSet>();
        ASSERT_TRUE(pSet->Load("set.txt", 1.0f / 3200.0f));
        CTerrainImpl::SetTextureSet(pSet.get());
        m_set = std::move(pSet);
    }

    void LoadHeights(const std::function<uint16_t(int, int)>& height)
    {
        Write("height.raw", HeightFile(height));
        ASSERT_TRUE(m_terrain->LoadHeightMap("height.raw"));
    }
    void LoadTiles(const std::function<uint8_t(int, int)>& tile)
    {
        Write("tile.raw", TileFile(tile));
        ASSERT_TRUE(m_terrain->RAW_AllocateSplats("tile.raw", false));
    }

    // A map with a view radius of 128 cells, terrain in slot 4, every patch built, the viewer on patch (px, py).
    CMapOutdoorProbe& MakeMap(int px = 2, int py = 2)
    {
        // A map deletes every pooled terrain when it goes, the fixture's own among them: earlier maps stay.
        if (m_map)
            m_oldMaps.push_back(std::move(m_map));
        m_map = std::make_unique<CMapOutdoorProbe>();
        m_map->SetViewRadius(128);
        m_map->CreatePatchIndexBuffers();
        m_map->BuildQuadTree();
        m_terrain->SetMapOutdoor(m_map.get());
        m_terrain->BuildAllPatches();
        m_map->m_pTerrain[4] = m_terrain;
        m_map->AssignPatchProxies(px * 16, py * 16);
        return *m_map;
    }

    // Looking straight down on the terrain from high above its point (x, y) in map units.
    void LookDownAt(float x, float y, float fHeight = 60000.0f)
    {
        CGraphicBase::SetPerspective(120.0f, 1.0f, 100.0f, 200000.0f);
        m_cameras.GetCurrentCamera()->SetViewParams({x, -y, fHeight}, {x, -y, 0.0f}, {0, 1, 0});
        CGraphicBase::ApplyMatrices();
    }

    // A vertex buffer's vertices.
    template <typename T>
    static std::vector<T> Contents(CGraphicVertexBuffer* pVB)
    {
        std::vector<T> out(pVB->GetVertexCount());
        void* pv = nullptr;
        EXPECT_TRUE(pVB->Lock(&pv));
        std::memcpy(out.data(), pv, out.size() * sizeof(T));
        pVB->Unlock();
        return out;
    }

    // A trace line (the informational log).
    bool Traced(const std::string& c_rLine) const { return m_log->LogText().find(c_rLine) != std::string::npos; }

    std::unique_ptr<CTextureSet> m_set;
    CTerrain* m_terrain = nullptr;
    CCameraManager m_cameras;
    std::unique_ptr<CMapOutdoorProbe> m_map;
    std::vector<std::unique_ptr<CMapOutdoorProbe>> m_oldMaps;
};
} // namespace worldtest
