#pragma once
// The minimap's test world: the character world (headless device, resources on the test's folder, the background,
// races), the real character manager, a player fake that names party members, the minimap's pictures and the
// minimap itself. Helpers write maps and mark files and read back what the minimap drew.
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/locale/LocaleService.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "tools/mapmaker/MapMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace minimaptest
{
constexpr DWORD c_dwRace = 1;
constexpr int c_iWhiteMarkSize = 4;
constexpr int c_iPlayerMarkSize = 8;
constexpr int c_iPinSize = 10;
// The middle of the 128-pixel minimap for a dot's top-left corner.
constexpr float c_fDotMiddle = (128.0f - float(c_iWhiteMarkSize)) * 0.5f;

class CPartyPlayer : public testsupport::CFakePlayer
{
public:
    bool IsPartyMemberByVID(DWORD dwVID) override { return party.count(dwVID) != 0; }
    std::set<DWORD> party;
};

class MiniMapFixture : public chartest::CharacterWorldFixture
{
public:
    void SetUp() override
    {
        CharacterWorldFixture::SetUp();
        WritePicture("quor work/ui/minimap_image_filter.dds", 128);
        WritePicture("quor work/ui/minimap_camera.dds", 16);
        WriteSubImage("quor work/ui/minimap/whitemark.sub", "dot.dds", c_iWhiteMarkSize);
        WriteSubImage("quor work/ui/minimap/playermark.sub", "arrow.dds", c_iPlayerMarkSize);
        WriteSubImage("quor work/ui/minimap/GuildArea01.sub", "flag.dds", c_iPinSize);
        for (int i = 1; i <= 15; ++i)
        {
            const std::string strNumber = (i < 10 ? "0" : "") + std::to_string(i);
            WriteSubImage("quor work/ui/minimap/waypoint" + strNumber + ".sub", "pin.dds", c_iPinSize);
            if (i <= 12)
                WriteSubImage("quor work/ui/minimap/mini_waypoint" + strNumber + ".sub", "minipin.dds", c_iPinSize);
            if (i <= 2)
                WriteSubImage("quor work/ui/minimap/targetmark" + strNumber + ".sub", "target.dds", c_iPinSize);
        }
        MakeRace(c_dwRace);
        m_characters = std::make_unique<CPythonCharacterManager>();
        m_miniMap = std::make_unique<CPythonMiniMap>();
    }
    void TearDown() override
    {
        platform::SetTimeSource({});
        m_miniMap.reset();
        m_characters.reset();
        CharacterWorldFixture::TearDown();
    }

    // A square A8R8G8B8 picture, opaque white.
    void WritePicture(const std::string& c_rName, int iSize)
    {
        testsupport::DdsHeader kHeader;
        kHeader.width = kHeader.height = uint32_t(iSize);
        Write(c_rName, testsupport::MakeDds(kHeader, testsupport::Bytes(size_t(iSize * iSize * 4), 0xff)));
    }
    // A sub-image of the whole of a square picture beside it.
    void WriteSubImage(const std::string& c_rName, const std::string& c_rParent, int iSize)
    {
        const std::string strFolder = c_rName.substr(0, c_rName.rfind('/') + 1);
        WritePicture(strFolder + c_rParent, iSize);
        const std::string strSize = std::to_string(iSize);
        WriteText(c_rName, "title subimage\nversion 2.0\nimage " + c_rParent + "\nleft 0\ntop 0\nright " + strSize +
                               "\nbottom " + strSize + "\n");
    }

    // A mapmaker map of the blocks, loaded round the position, with its environment where the map resolves it.
    void LoadMap(const std::string& c_rName, unsigned uBlocks, float fx, float fy, DWORD dwBase = 0)
    {
        mapmaker::SMapOptions kOptions;
        kOptions.name = c_rName;
        kOptions.width = kOptions.height = uBlocks;
        kOptions.textureCount = 1;
        kOptions.baseX = kOptions.baseY = dwBase;
        mapmaker::TFileMap files = mapmaker::MakeMapFiles(kOptions);
        files["quor work/environment/" + c_rName + ".tsenv"] = files["environment/" + c_rName + ".tsenv"];
        std::string strError;
        ASSERT_TRUE(mapmaker::WriteFolder(files, ".", &strError)) << strError;
        m_background->Create();
        ASSERT_TRUE(m_background->LoadMap(c_rName, fx, fy, 0.0f));
    }
    void WriteMarkFile(const std::string& c_rMapName, const std::string& c_rText)
    {
        WriteText(std::string(LocaleService_GetLocalePath()) + "/map/" + c_rMapName + "_point.txt", c_rText);
    }

    // A live instance of the test race at the pixel position.
    CInstanceBase* Add(BYTE bType, DWORD dwVID, LONG lx, LONG ly, bool isMain = false, bool isInvisible = false)
    {
        CInstanceBase::SCreateData kData = Record(bType, c_dwRace, dwVID, lx, ly);
        kData.m_isMain = isMain;
        kData.m_stName = "chr" + std::to_string(dwVID);
        kData.m_kAffectFlags.Set(CInstanceBase::AFFECT_INVISIBILITY, isInvisible);
        CInstanceBase* pInstance = m_characters->CreateInstance(kData);
        EXPECT_NE(pInstance, nullptr);
        return pInstance;
    }

    // The top-left corners of the draws made with the texture of the picture, in the order drawn.
    std::vector<D3DXVECTOR2> DrawsOf(const char* c_szFileName)
    {
        CGraphicImage* pImage = LoadImage(c_szFileName);
        EXPECT_NE(pImage, nullptr);
        if (!pImage)
            return {};
        pImage->Release();
        const void* c_pTexture = static_cast<IDirect3DBaseTexture8*>(pImage->GetTextureReference().GetD3DTexture());
        const void* c_pCurrent = nullptr;
        std::vector<D3DXVECTOR2> draws;
        for (const platform::d3d::SD3DCall& c_rCall : platform::d3d::HeadlessMachine().recorder.Calls())
        {
            if (c_rCall.Name() == "SetTexture" && c_rCall.Arg(0) == 0)
                c_pCurrent = c_rCall.pObject;
            else if (c_rCall.Name() == "DrawIndexedPrimitive" && c_pCurrent == c_pTexture)
            {
                const SPDTVertex kVertex = c_rCall.DataAs<SPDTVertex>();
                draws.push_back({kVertex.position.x + 0.5f, kVertex.position.y + 0.5f});
            }
        }
        return draws;
    }

    CPartyPlayer m_player;
    std::unique_ptr<CPythonCharacterManager> m_characters;
    std::unique_ptr<CPythonMiniMap> m_miniMap;
};
} // namespace minimaptest
