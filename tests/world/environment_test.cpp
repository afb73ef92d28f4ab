/*
 * Writes small environment scripts, loads them into SEnvironmentData and compares the fields with
 * what the script named. Environment_Init supplies the defaults first and Environment_Load then
 * overwrites what it accepts, so a key that is missing, unknown or has the wrong number of values
 * shows up as a value that did not change. The cases cover defaults, directional lights, number
 * conversion and the colour lists. Loading a second script into the same data keeps earlier values
 * in the same way.
 */
#include "tests/world/WorldFixture.h"
#include "world/environment/EnvironmentData.h"

#include <gtest/gtest.h>

namespace
{
class EnvironmentTest : public worldtest::WorldFixture
{
protected:
    // Init has to precede the load, because the load leaves unnamed fields as they are. The check
    // is an EXPECT, since a fatal ASSERT needs a function returning void.
    SEnvironmentData Load(const std::string& script)
    {
        WriteText("env.tsenv", script);
        SEnvironmentData data;
        Environment_Init(data);
        EXPECT_TRUE(Environment_Load(data, "env.tsenv"));
        return data;
    }
};

TEST_F(EnvironmentTest, DefaultsStayForUnnamedKeys)
{
    // Neither the unknown key nor the unknown group makes the load fail; both are passed over.
    const SEnvironmentData data = Load("Unknown 1\r\nGroup Nothing\r\n{\r\n\tKey 2\r\n}\r\n");
    EXPECT_FLOAT_EQ(data.GetFogNearDistance(), 12800.0f);
    EXPECT_FLOAT_EQ(data.GetFogFarDistance(), 17920.0f);
    EXPECT_EQ(data.DirLights[ENV_DIRLIGHT_BACKGROUND].Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_CHARACTER].Direction.z, -0.5f);
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_CHARACTER].Attenuation1, 1.0f);
    EXPECT_FLOAT_EQ(data.Material.Emissive.r, 0.8f);
    EXPECT_FLOAT_EQ(data.Material.Specular.a, 1.0f);
    EXPECT_FLOAT_EQ(data.FilteringColor.r, 0.3f);
    EXPECT_EQ(data.byFilteringAlphaSrc, 2);
    EXPECT_FLOAT_EQ(data.fWindStrength, 0.2f);
    EXPECT_FLOAT_EQ(data.v3SkyBoxScale.y, 3500.0f);
    EXPECT_FLOAT_EQ(data.v2CloudScale.x, 200000.0f);
    EXPECT_FLOAT_EQ(data.v2CloudSpeed.y, 0.001f);
    EXPECT_FLOAT_EQ(data.fMainFlareSize, 0.2f);
    EXPECT_FLOAT_EQ(data.LensFlareBrightnessColor.g, 1.0f);
    EXPECT_TRUE(data.SkyBoxGradientColorVector.empty());

    // Init sets defaults but does not clear the face file names, so a name set between two calls
    // survives the second.
    SEnvironmentData untouched;
    Environment_Init(untouched);
    untouched.strSkyBoxFaceFileName[0] = "kept.dds";
    Environment_Init(untouched);
    EXPECT_EQ(untouched.strSkyBoxFaceFileName[0], "kept.dds");
    // A missing file and a null name both give false.
    EXPECT_FALSE(Environment_Load(untouched, "none.tsenv"));
    EXPECT_FALSE(Environment_Load(untouched, nullptr));
}

TEST_F(EnvironmentTest, OneDirectionServesTheLightsThatHaveGroups)
{
    // A direction with no light group inside changes neither light: both keep the default x of
    // 0.5.
    SEnvironmentData data = Load("Group DirectionalLight\r\n{\r\n\tDirection 1 2 3\r\n}\r\n");
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_BACKGROUND].Direction.x, 0.5f);
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_CHARACTER].Direction.x, 0.5f);

    // Now the character light has a group and takes the shared direction 1 2 3, while the
    // background light, still without one, keeps its default.
    data = Load("Group DirectionalLight\r\n{\r\n\tDirection 1 2 3\r\n"
                "\tGroup Character\r\n\t{\r\n\t\tEnable 1\r\n\t\tDiffuse 0.1 0.2 0.3 0.4\r\n\t}\r\n}\r\n");
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_BACKGROUND].Direction.x, 0.5f);
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_CHARACTER].Direction.z, 3.0f);
    EXPECT_EQ(data.bDirLightsEnable[ENV_DIRLIGHT_CHARACTER], 1);
    EXPECT_FLOAT_EQ(data.DirLights[ENV_DIRLIGHT_CHARACTER].Diffuse.a, 0.4f);
}

TEST_F(EnvironmentTest, ValueCountsAndWidths)
{
    const SEnvironmentData data = Load("Group Fog\r\n{\r\n\tEnable 1\r\n\tColor 0.1 0.2 0.3\r\n"
                                       "\tNearDistance abc\r\n}\r\n"
                                       "Group Filter\r\n{\r\n\tAlphaSrc 258\r\n\tAlphaDest -1\r\n}\r\n"
                                       "Group LensFlare\r\n{\r\n\tEnable 2\r\n}\r\n");
    EXPECT_EQ(data.bFogEnable, 1);
    // Three values are too few for a colour of four, so the whole key is ignored and the default
    // 0.5 stays instead of 0.1.
    EXPECT_FLOAT_EQ(data.FogColor.r, 0.5f);
    EXPECT_FLOAT_EQ(data.FogColor.a, 1.0f);
    // Text that is not a number reads as 0 and does replace the default of 12800.
    EXPECT_FLOAT_EQ(data.GetFogNearDistance(), 0.0f);
    EXPECT_EQ(data.byFilteringAlphaSrc, 2);
    // The value is cut to a byte, not clamped: -1 becomes 255.
    EXPECT_EQ(data.byFilteringAlphaDest, 255);
    // The switch is stored as the number given, so 2 is not reduced to 1.
    EXPECT_EQ(data.bLensFlareEnable, 2);
}

TEST_F(EnvironmentTest, GradientAndCloudLists)
{
    std::string values24, values16, values4;
    // Two upper levels and one lower make three, each with two colours of four channels: 3 x 8 =
    // 24 values. Value i is i / 100, so index 1 is the first level's upper green, 0.01, and index
    // 23 the last level's lower alpha, 0.23.
    for (int i = 0; i < 24; ++i)
        values24 += std::to_string(i / 100.0) + (i % 8 == 7 ? "\r\n" : " ");
    for (int i = 0; i < 16; ++i)
        values16 += "0.5 ";
    const std::string head = "Group SkyBox\r\n{\r\n\tGradientLevelUpper 2\r\n\tGradientLevelLower 1\r\n";

    SEnvironmentData data =
        Load(head + "\tList Gradient\r\n\t{\r\n" + values24 + "\t}\r\n" + "\tCloudColor " + values16 + "\r\n}\r\n");
    ASSERT_EQ(data.SkyBoxGradientColorVector.size(), 3u);
    EXPECT_FLOAT_EQ(data.SkyBoxGradientColorVector[0].m_UpColor.g, 0.01f);
    EXPECT_FLOAT_EQ(data.SkyBoxGradientColorVector[2].m_DownColor.a, 0.23f);
    EXPECT_FLOAT_EQ(data.CloudGradientColor.m_UpColor.r, 0.5f);
    EXPECT_FLOAT_EQ(data.CloudGradientColor.m_DownColor.a, 0.5f);

    // A list that does not match the levels, and a cloud colour of four values, change nothing.
    WriteText("env2.tsenv", head + "\tGradient " + values16 + "\r\n\tCloudColor 1 1 1 1\r\n}\r\n");
    // The same data is loaded again without Init, so the three levels and the 0.5 seen below are
    // left from the first script.
    ASSERT_TRUE(Environment_Load(data, "env2.tsenv"));
    EXPECT_EQ(data.SkyBoxGradientColorVector.size(), 3u);
    EXPECT_FLOAT_EQ(data.CloudGradientColor.m_UpColor.r, 0.5f);
}
} // namespace
