// The environment record on its way to the render states, the trees, the sky box, the screen filter and the flare.
#include "tests/world/WorldFixture.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"

#include <gtest/gtest.h>

#include <bit>

namespace
{
// Each test writes an environment script, registers it under an index and makes it current, then
// reads back what reached the device states, the forest, the sky box, the screen filter or the
// flare. The manager is created but loads no map, so whatever is current comes from the test's own
// scripts. The recorder keeps device calls across steps, so tests that look for LightEnable clear
// it just before the part they watch.
class MapEnvironmentTest : public worldtest::WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        m_manager = std::make_unique<CMapManager>();
        m_manager->Create();
    }
    void TearDown() override
    {
        // The manager must go before the base fixture is torn down. As a member it would otherwise
        // live until the fixture object itself is destroyed, which is after
        // WorldFixture::TearDown.
        m_manager.reset();
        WorldFixture::TearDown();
    }

    // Files the script under the index and makes it current with the full switch.
    const SEnvironmentData* Use(DWORD dwIndex, const std::string& c_rScript, bool bFullSwitch = true)
    {
        // The index is part of the file name, so Use(1) and Use(2) write separate scripts and a
        // later record does not overwrite an earlier file.
        const std::string name = "env/" + std::to_string(dwIndex) + ".tsenv";
        WriteText(name, c_rScript);
        // EXPECT instead of ASSERT, because the fatal macros need a function returning void and
        // this one returns the record.
        EXPECT_TRUE(m_manager->RegisterEnvironmentData(dwIndex, name.c_str()));
        const SEnvironmentData* c_pData = nullptr;
        m_manager->GetEnvironmentData(dwIndex, &c_pData);
        if (bFullSwitch)
            m_manager->SetEnvironmentData(c_pData);
        else
            m_manager->ResetEnvironmentData(c_pData);
        return c_pData;
    }

    // Builds a fog group whose range is fixed at 1000 to 5000. The density flag picks the fog
    // kind: 0 gives linear fog from that range, 1 gives exponential fog.
    static std::string Fog(int iDensity, const char* c_szColor)
    {
        return "Group Fog\r\n{\r\n\tEnable 1\r\n\tIsDensity " + std::to_string(iDensity) +
               "\r\n\tNearDistance 1000\r\n\tFarDistance 5000\r\n\tColor " + c_szColor + "\r\n}\r\n";
    }

    static DWORD State(D3DRENDERSTATETYPE eType) { return STATEMANAGER.GetRenderState(eType); }

    std::unique_ptr<CMapManager> m_manager;
};

TEST_F(MapEnvironmentTest, LinearFogSetsItsRangeAndColourAndEndRestores)
{
    Use(1, Fog(0, "1.2 -0.1 0.5 1.0") +
               "Group DirectionalLight\r\n{\r\n\tDirection 0 0 -1\r\n"
               "\tGroup Background\r\n\t{\r\n\t\tEnable 1\r\n\t}\r\n"
               "\tGroup Character\r\n\t{\r\n\t\tEnable 1\r\n\t\tAmbient 0.25 0.5 0.75 1\r\n\t}\r\n}\r\n");
    // Both states start as FALSE, so TRUE after the begin shows it set them, and FALSE after the
    // end shows that the old values came back.
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
    Recorder().Clear();

    m_manager->BeginEnvironment();
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(State(D3DRS_FOGENABLE), DWORD(TRUE));
    // The colour is packed as ARGB and the components are clamped to 0..1 before scaling. For
    // blue, 0.5 * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xFFFF0080u); // 1.2 -> 255, -0.1 -> 0, 0.5 -> 128
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_LINEAR));
    EXPECT_EQ(State(D3DRS_RANGEFOGENABLE), DWORD(TRUE));
    // Direct3D takes float states as the raw bits in a DWORD, so the expected value is the bit
    // pattern of 1000.0f and not the integer 1000.
    EXPECT_EQ(State(D3DRS_FOGSTART), std::bit_cast<DWORD>(1000.0f));
    EXPECT_EQ(State(D3DRS_FOGEND), std::bit_cast<DWORD>(5000.0f));
    // Argument 1 of LightEnable is the on/off flag; argument 0 is the light's index.
    const platform::d3d::SD3DCall* c_pLightEnable = Recorder().Last("LightEnable");
    ASSERT_NE(c_pLightEnable, nullptr);
    EXPECT_EQ(c_pLightEnable->Arg(1), DWORD(TRUE));

    const CSpeedTreeForest& c_rForest = m_manager->GetForest();
    EXPECT_EQ(c_rForest.GetFogVector()[0], 1000.0f);
    EXPECT_EQ(c_rForest.GetFogVector()[1], 5000.0f);
    EXPECT_EQ(c_rForest.GetLightBlock()[2], -1.0f); // the character light's direction
    // 0.5 is the green of the script's ambient 0.25 0.5 0.75 1, which puts the start of the
    // ambient at index 4 of the block.
    EXPECT_EQ(c_rForest.GetLightBlock()[5], 0.5f);  // and its ambient

    m_manager->EndEnvironment();
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_FOGENABLE), DWORD(FALSE));
}

TEST_F(MapEnvironmentTest, DensityFogUsesTheFixedDensityAndTheTreesStillGetTheRange)
{
    Use(1, Fog(1, "0 0 0 1"));
    // A different range is planted first, so 1000 and 5000 further down can only have come from
    // BeginEnvironment.
    m_manager->GetForest().SetFog(1.0f, 2.0f);
    Recorder().Clear();
    m_manager->BeginEnvironment();
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), DWORD(D3DFOG_EXP));
    // The density is not in the script, and the range written there plays no part in it.
    EXPECT_EQ(State(D3DRS_FOGDENSITY), std::bit_cast<DWORD>(0.00015f));
    // The background light is off by default.
    ASSERT_NE(Recorder().Last("LightEnable"), nullptr);
    // The light is switched off by an explicit call, not by leaving the call out, so a light left
    // on earlier does not stay on.
    EXPECT_EQ(Recorder().Last("LightEnable")->Arg(1), DWORD(FALSE));
    // Only the trees' own hand-off set their fog range.
    EXPECT_EQ(m_manager->GetForest().GetFogVector()[0], 1000.0f);
    EXPECT_EQ(m_manager->GetForest().GetFogVector()[1], 5000.0f);
    EXPECT_EQ(m_manager->GetForest().GetWindStrength(), 0.2f); // the record's default
    m_manager->EndEnvironment();
}

TEST_F(MapEnvironmentTest, NothingHappensWithoutACurrentRecord)
{
    Use(1, Fog(0, "1 1 1 1"));
    // The result is not checked, since no atlas file was written here. Record 1 stays in the
    // registry, which is why it can be made current again by its index below.
    m_manager->LoadAtlasInfo(); // forgets the current record
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    Recorder().Clear();
    m_manager->BeginEnvironment();
    m_manager->EndEnvironment();
    EXPECT_EQ(Recorder().Count("LightEnable"), 0u);
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));

    // Back once a record is current again.
    m_manager->ResetEnvironmentDataByIndex(1);
    m_manager->BeginEnvironment();
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(TRUE));
    m_manager->EndEnvironment();
}

TEST_F(MapEnvironmentTest, FullSwitchDropsTheSkyPicturesAndResetKeepsThem)
{
    // The two arguments are the parts that differ between records: the front face tells the sky
    // pictures apart and the filter colour shows which record was applied last.
    const auto Sky = [](const char* c_szFace, const char* c_szFilter)
    {
        return std::string("Group SkyBox\r\n{\r\n\tbTextureRenderMode 1\r\n\tFrontFaceFileName ") + c_szFace +
               "\r\n\tList Gradient\r\n\t{\r\n\t\t1 0 0 1 0 0 1 1\r\n\t}\r\n}\r\n"
               "Group Filter\r\n{\r\n\tEnable 1\r\n\tColor " +
               c_szFilter + "\r\n\tAlphaSrc 2\r\n\tAlphaDest 9\r\n}\r\n";
    };
    // The reference holds for the whole test, because switching records does not replace the map.
    CMapOutdoor& rMap = *m_manager->GetMapOutdoor();
    Use(1, Sky("sky/a.dds", "0.5 0 0 1"));
    EXPECT_TRUE(rMap.GetSkyBox().HasTexture("sky/a.dds"));
    EXPECT_EQ(rMap.GetSkyBox().GetRenderMode(), CSkyObject::SKY_RENDER_MODE_TEXTURE);
    EXPECT_TRUE(rMap.GetSkyBox().IsTransitionRunning());
    EXPECT_EQ(rMap.GetScreenFilter().IsEnable(), TRUE);
    EXPECT_EQ(rMap.GetScreenFilter().GetDestType(), 9);

    // The reset variant adds b.dds next to a.dds, while the filter already takes the new colour.
    Use(2, Sky("sky/b.dds", "0 0.5 0 1"), false);
    EXPECT_TRUE(rMap.GetSkyBox().HasTexture("sky/a.dds"));
    EXPECT_TRUE(rMap.GetSkyBox().HasTexture("sky/b.dds"));
    EXPECT_EQ(rMap.GetScreenFilter().GetColor().g, 0.5f);

    // The full switch clears what both earlier records brought in, not just the picture of the
    // record before it.
    Use(3, Sky("sky/c.dds", "0 0 0.5 1"));
    EXPECT_FALSE(rMap.GetSkyBox().HasTexture("sky/a.dds"));
    EXPECT_FALSE(rMap.GetSkyBox().HasTexture("sky/b.dds"));
    EXPECT_TRUE(rMap.GetSkyBox().HasTexture("sky/c.dds"));
    EXPECT_EQ(rMap.GetScreenFilter().GetColor().b, 0.5f);

    // A record without sky settings gives the diffuse mode.
    Use(4, "Group Filter\r\n{\r\n\tEnable 0\r\n}\r\n");
    EXPECT_EQ(rMap.GetSkyBox().GetRenderMode(), CSkyObject::SKY_RENDER_MODE_DIFFUSE);
}

TEST_F(MapEnvironmentTest, RecordWithoutAMainFlareNameKeepsTheTexture)
{
    Write("flare/main.tga", testsupport::MakeTga(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)));
    // The group is left open on purpose: each record adds its own lines and the closing brace, so
    // the second differs from the first by the missing name and size.
    const std::string flare = "Group LensFlare\r\n{\r\n\tEnable 1\r\n\tMainFlareEnable 1\r\n\tMaxBrightness 0.5\r\n";
    CMapOutdoor& rMap = *m_manager->GetMapOutdoor();
    Use(1, flare + "\tMainFlareTextureFileName flare/main.tga\r\n\tMainFlareSize 0.2\r\n}\r\n");
    // The image's address is kept, so the later comparison proves that it is the same image and
    // not an equal one loaded again.
    CGraphicImage* pMain = rMap.GetLensFlare().GetMainFlareImage().GetGraphicImagePointer();
    ASSERT_NE(pMain, nullptr);
    Use(2, flare + "}\r\n");
    EXPECT_EQ(rMap.GetLensFlare().GetMainFlareImage().GetGraphicImagePointer(), pMain);
}
} // namespace
