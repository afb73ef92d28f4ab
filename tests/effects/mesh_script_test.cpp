/*
 * Checks the script side of an effect mesh: the file name and animation keys of the mesh group,
 * and one nested element group for each mesh. The tests build valid text from shared pieces, then
 * drop a key or change the count. Load clears the script, parses the text and notes the group the
 * loader stands in afterwards. That group must be "mesh" again on success and on failure alike,
 * because a caller goes on reading from there.
 */
#include "effects/mesh/EffectMeshScript.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

namespace
{
// Holds just the six required element keys, so each of them can be removed in turn and the
// optional ones show their defaults.
const std::string c_strElement = "\tGroup element\n\t{\n"
                                 "\t\tBillboardType 2\n\t\tBlendingEnable 1\n\t\tBlendingSrcType 5\n"
                                 "\t\tBlendingDestType 2\n\t\tTextureAnimationLoopEnable 1\n"
                                 "\t\tTextureAnimationFrameDelay 0.1\n\t}\n";

std::string MeshGroup(const std::string& keys, const std::string& elements)
{
    return "Group mesh\n{\n" + keys + elements + "}\n";
}

const std::string c_strRequiredKeys = "MeshFileName \"ring.tde\"\nMeshAnimationLoopEnable 1\n"
                                      "MeshAnimationFrameDelay 0.05\nMeshElementCount 1\n";

// The text without the line of that key.
std::string WithoutKey(std::string text, const std::string& key)
{
    // The key must be in the text and its line must end in a newline: erase throws if find gave
    // npos. The tabs before the key remain and merely indent the next line further.
    const size_t uAt = text.find(key);
    return text.erase(uAt, text.find('\n', uAt) + 1 - uAt);
}

class MeshScriptTest : public ScriptFixture
{
protected:
    bool Load(CEffectMeshScript& script, const std::string& text)
    {
        CTextFileLoader loader;
        LoadFirstGroup(loader, text);
        script.Clear();
        const bool bLoaded = script.LoadScript(loader);
        // Taken whether or not the load succeeded, since a failure inside an element must also
        // leave that element's group.
        m_strEndGroup = CurrentGroup(loader);
        return bLoaded;
    }
    std::string m_strEndGroup;
};

TEST_F(MeshScriptTest, ReadsTheFileAndItsElementsWithDefaults)
{
    CEffectMeshScript script;
    // The default delay is there before anything is loaded, and Clear brings it back at the end of
    // this test.
    EXPECT_EQ(script.GetMeshAnimationFrameDelay(), 0.02f);
    EXPECT_FALSE(script.isData());
    ASSERT_TRUE(Load(script, MeshGroup(c_strRequiredKeys, c_strElement)));
    EXPECT_EQ(m_strEndGroup, "mesh");
    EXPECT_TRUE(script.isData());
    EXPECT_STREQ(script.GetMeshFileName(), "fx/ring.tde"); // a relative name gets the script's folder
    EXPECT_TRUE(script.IsMeshAnimationLoop());
    EXPECT_EQ(script.GetMeshAnimationLoopCount(), 0u);
    EXPECT_EQ(script.GetMeshAnimationFrameDelay(), 0.05f);
    ASSERT_EQ(script.GetMeshElementCount(), 1u);
    EXPECT_EQ(script.GetBillboardType(0), 2);
    EXPECT_EQ(script.IsBlendingEnable(0), 1);
    EXPECT_EQ(script.GetBlendingSrcType(0), 5);
    EXPECT_EQ(script.GetBlendingDestType(0), 2);
    const CEffectMeshScript::SMeshData* pData = nullptr;
    ASSERT_TRUE(script.GetMeshElementPointer(0, &pData));
    // From here to the alpha table the values are defaults, as the element text names none of
    // these keys.
    EXPECT_EQ(pData->iTextureAnimationStartFrame, 0);
    BYTE byOperation = 0;
    ASSERT_TRUE(script.GetColorOperationType(0, &byOperation));
    EXPECT_EQ(byOperation, 4);
    D3DXCOLOR color(0, 0, 0, 0);
    ASSERT_TRUE(script.GetColorFactor(0, &color));
    EXPECT_EQ(color, D3DXCOLOR(1, 1, 1, 1));
    const TTimeEventTableFloat* pAlpha = nullptr;
    ASSERT_TRUE(script.GetTimeEventAlphaPointer(0, &pAlpha));
    EXPECT_TRUE(pAlpha->empty());

    // Past the count: false or 0, nothing written.
    EXPECT_FALSE(script.GetMeshElementPointer(1, &pData));
    EXPECT_FALSE(script.GetColorFactor(1, &color));
    EXPECT_EQ(script.GetBillboardType(1), 0);

    // The optional keys, and an absolute name kept as it is.
    const std::string keys = "MeshFileName \"d:/quor work/ring.tde\"\nMeshAnimationLoopEnable 0\n"
                             "MeshAnimationLoopCount 3\nMeshAnimationFrameDelay 0.05\nMeshElementCount 1\n";
    const std::string element = "\tGroup element\n\t{\n\t\tBillboardType 1\n\t\tBlendingEnable 0\n"
                                "\t\tBlendingSrcType 1\n\t\tBlendingDestType 1\n\t\tTextureAnimationLoopEnable 0\n"
                                "\t\tTextureAnimationFrameDelay 0.1\n\t\tTextureAnimationStartFrame 4\n"
                                "\t\tColorOperationType 2\n\t\tColorFactor 0.5 0.25 1 0.75\n"
                                "\t\tTimeEventAlpha 0 1 1 0\n\t}\n";
    // Loading again replaces the elements, so pData from the first load is out of date and is
    // fetched anew below.
    ASSERT_TRUE(Load(script, MeshGroup(keys, element)));
    EXPECT_STREQ(script.GetMeshFileName(), "d:/quor work/ring.tde");
    // The count is stored even though the loop flag is 0.
    EXPECT_EQ(script.GetMeshAnimationLoopCount(), 3u);
    ASSERT_TRUE(script.GetMeshElementPointer(0, &pData));
    EXPECT_EQ(pData->iTextureAnimationStartFrame, 4);
    EXPECT_EQ(pData->byColorOperationType, 2);
    EXPECT_EQ(pData->ColorFactor, D3DXCOLOR(0.5f, 0.25f, 1, 0.75f));
    // Four numbers make two pairs of time and alpha: 1 at time 0 and 0 at time 1.
    EXPECT_EQ(pData->TimeEventAlpha.size(), 2u);

    script.Clear();
    EXPECT_EQ(script.GetMeshAnimationFrameDelay(), 0.02f);
    EXPECT_EQ(script.GetMeshElementCount(), 0u);
    EXPECT_FALSE(script.isData());
}

TEST_F(MeshScriptTest, EachRequiredKeyMissingFails)
{
    const char* c_aszMeshKeys[] = {"MeshFileName", "MeshAnimationLoopEnable", "MeshAnimationFrameDelay",
                                   "MeshElementCount"};
    for (const char* c_szKey : c_aszMeshKeys)
    {
        // A new script for each key, so nothing from the previous round can fill the gap.
        CEffectMeshScript script;
        EXPECT_FALSE(Load(script, MeshGroup(WithoutKey(c_strRequiredKeys, c_szKey), c_strElement))) << c_szKey;
        EXPECT_EQ(m_strEndGroup, "mesh") << c_szKey;
    }
    const char* c_aszElementKeys[] = {"BillboardType",
                                      "BlendingEnable",
                                      "BlendingSrcType",
                                      "BlendingDestType",
                                      "TextureAnimationLoopEnable",
                                      "TextureAnimationFrameDelay"};
    for (const char* c_szKey : c_aszElementKeys)
    {
        CEffectMeshScript script;
        EXPECT_FALSE(Load(script, MeshGroup(c_strRequiredKeys, WithoutKey(c_strElement, c_szKey)))) << c_szKey;
        // The failure happens one level down here, so this also proves that the reader climbed
        // back out of the element group.
        EXPECT_EQ(m_strEndGroup, "mesh") << c_szKey;
    }
}

TEST_F(MeshScriptTest, ElementCountTheGroupsCannotFill)
{
    std::string keys = c_strRequiredKeys;
    // 18 is the length of "MeshElementCount 1", so exactly the key and its number are replaced.
    keys.replace(keys.find("MeshElementCount 1"), 18, "MeshElementCount 3");
    CEffectMeshScript script;
    EXPECT_FALSE(Load(script, MeshGroup(keys, c_strElement + c_strElement)));
    EXPECT_EQ(m_strEndGroup, "mesh");
    ASSERT_EQ(script.GetMeshElementCount(), 2u); // the groups there are, read and kept
    EXPECT_EQ(script.GetBillboardType(1), 2);

    // A negative count and one far too large for the single group present must both fail without
    // room being made for that many elements.
    for (const char* c_szCount : {"MeshElementCount -1", "MeshElementCount 2000000000"})
    {
        keys = c_strRequiredKeys;
        keys.replace(keys.find("MeshElementCount 1"), 18, c_szCount);
        EXPECT_FALSE(Load(script, MeshGroup(keys, c_strElement))) << c_szCount;
        EXPECT_EQ(m_strEndGroup, "mesh");
        // One group exists, so at most one element may have been read, whatever the count says.
        EXPECT_LE(script.GetMeshElementCount(), 1u);
    }
}
} // namespace
