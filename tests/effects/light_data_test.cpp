/*
 * Checks that a light script is read into CLightData and turned into a Direct3D light record. Load
 * wraps the keys in a group, clears the data and parses the text, so each load starts from the
 * defaults. Six keys are required and the others optional, and a failed load keeps the values it
 * had already read.
 */
#include "effects/light/LightData.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

namespace
{
// AmbientColor has to stay first: the missing-key test relies on index 0 being that key.
const std::vector<std::string> c_requiredKeys = {
    "AmbientColor 0.1 0.2 0.3 1", "DiffuseColor 1 0.5 0.25 1", "MaxRange 200",
    "Attenuation0 0.5",           "Attenuation1 0.25",         "Attenuation2 0.125",
};

class LightDataTest : public ScriptFixture
{
protected:
    bool Load(CLightData& data, const std::vector<std::string>& keys, const std::string& extra = "")
    {
        std::string text = "Group light\n{\n" + extra;
        for (const std::string& key : keys)
            text += "\t" + key + "\n";
        CTextFileLoader loader;
        LoadFirstGroup(loader, text + "}\n");
        data.Clear();
        return data.LoadScript(loader);
    }
    static float RangeAt(const CLightData& data, float t)
    {
        // No valid range is negative, so a GetRange that writes nothing is noticed.
        float f = -1.0f;
        data.GetRange(t, f);
        return f;
    }
};

TEST_F(LightDataTest, KeysDefaultsAndTheLightRecord)
{
    CLightData data;
    EXPECT_EQ(data.GetMaxRange(), 300.0f);
    EXPECT_EQ(data.GetAmbientColor(), D3DXCOLOR(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(data.GetAttenuation(1), 0.1f);

    ASSERT_TRUE(Load(data, c_requiredKeys, "\tTimeEventPosition 0 MOVING_TYPE_DIRECT 5 6 7\n"));
    EXPECT_EQ(data.GetDuration(), 1.0f);
    EXPECT_EQ(data.isLoop(), 0);
    EXPECT_EQ(data.GetLoopCount(), 0);
    EXPECT_TRUE(data.GetRangeTable().empty());
    EXPECT_EQ(RangeAt(data, 0.5f), 200.0f); // no table: the max range

    // Left uninitialised, so the values checked below can only come from InitializeLight.
    D3DLIGHT8 light;
    data.InitializeLight(light);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(D3DXCOLOR(light.Diffuse), D3DXCOLOR(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(D3DXCOLOR(light.Ambient), D3DXCOLOR(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(D3DXVECTOR3(light.Position), D3DXVECTOR3(5, 6, 7));
    EXPECT_EQ(light.Range, 200.0f);
    EXPECT_EQ(light.Attenuation0, 0.5f);
    EXPECT_EQ(light.Attenuation2, 0.125f);
    EXPECT_EQ(light.Falloff, 0.0f);

    ASSERT_TRUE(Load(data, c_requiredKeys, "\tDuration 2\n\tLoopFlag 1\n\tLoopCount 3\n\tTimeEventRange 0 0.5\n"));
    EXPECT_EQ(data.GetDuration(), 2.0f);
    EXPECT_EQ(data.GetLoopCount(), 3);
    // Table values are factors of the maximum range: 0.5 * 200 gives 100, and the single record
    // holds at any time.
    EXPECT_EQ(RangeAt(data, 7.0f), 100.0f);
    ASSERT_TRUE(Load(data, c_requiredKeys, "\tTimeEventRange 0 -0.5\n"));
    // -0.5 * 200 would be -100; the range is held at 0.
    EXPECT_EQ(RangeAt(data, 0.0f), 0.0f);
}

TEST_F(LightDataTest, EachRequiredKeyMissingFailsKeepingWhatWasRead)
{
    for (size_t i = 0; i < c_requiredKeys.size(); ++i)
    {
        std::vector<std::string> keys = c_requiredKeys;
        keys.erase(keys.begin() + ptrdiff_t(i));
        CLightData data;
        EXPECT_FALSE(Load(data, keys, "\tDuration 4\n")) << c_requiredKeys[i];
        EXPECT_EQ(data.GetDuration(), 4.0f);
        // With index 0 the ambient colour itself is missing, so it can be compared only for the
        // other keys.
        if (i > 0)
            EXPECT_EQ(data.GetAmbientColor(), D3DXCOLOR(0.1f, 0.2f, 0.3f, 1)) << c_requiredKeys[i];
    }
}
} // namespace
