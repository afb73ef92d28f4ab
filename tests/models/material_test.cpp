// Materials: images from the file's textures, two-sided drawing, the specular pair, sphere maps and palettes.
#include "models/material/GrannyMaterialPalette.h"
#include "tests/models/ModelFixture.h"

namespace
{
using namespace modeltest;

// Builds materials straight from the material records of a model file made in memory and checks
// what they load, how they change the render state and how palettes share them. SetUp writes the
// images and reads the file, Make turns one record into a material, and each test then looks at
// the material itself or at the state manager around ApplyRenderState and RestoreRenderState. The
// sphere maps, specular colour and specular matrix are static to CGrannyMaterial, so they outlive
// a single material and can carry over between tests.
class MaterialTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        for (const char* c_szName :
             {"texture/skin.tga", "texture/a.tga", "texture/b.tga", "texture/c.tga", "special/sphere.tga"})
            Write(c_szName, testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF808080)));
        // BaseFile already holds "skin" as material 0, so the four added here take 1 to 4. The
        // numbers in the maps are indices into this same list, so inserting a material shifts both
        // them and the Make calls.
        SModelFile file = BaseFile();
        // 0 skin; 1 "blendskin" over maps to 2 and 3; 2 "Blend" with one map; 3 two-sided 2; 4 two-sided 1.
        file.materials.push_back({"blendskin", {}, {{"base", 2}, {"over", 3}}, {}});
        file.materials.push_back({"Blend", {{2, "texture/a.tga"}, {5, "texture/b.tga"}}, {{"base", 0}}, {}});
        file.materials.push_back({"c", {{2, "texture/c.tga"}}, {}, {{"Two-sided", true, 2, 0.0f}}});
        file.materials.push_back({"d", {{2, "Texture/Body.DDS"}}, {}, {{"Two-sided", true, 1, 0.0f}}});
        // These bytes are gone when SetUp returns, while m_pFile is used until TearDown, so the
        // file must not depend on them after the read.
        const std::vector<uint8_t> bytes = WriteModelFile(file);
        m_pFile = GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data());
        ASSERT_NE(m_pFile, nullptr);
        m_pInfo = GrannyGetFileInfo(m_pFile);
    }
    void TearDown() override
    {
        // The materials were created from records inside m_pFile, so they go before the file is
        // freed.
        m_materials.clear();
        GrannyFreeFile(m_pFile);
        // Sphere maps are static and would otherwise stay set after this test; they are dropped
        // before the base class destroys the resource map.
        CGrannyMaterial::DestroySphereMap();
        ModelFixture::TearDown();
    }

    // The index is not checked and must lie within the file's materials, here 0 to 4. Each
    // material has its own allocation, so a reference returned earlier stays valid when a later
    // call makes the vector grow.
    CGrannyMaterial& Make(int iMaterial)
    {
        m_materials.emplace_back(std::make_unique<CGrannyMaterial>());
        m_materials.back()->CreateFromGrannyMaterialPointer(m_pInfo->Materials[iMaterial]);
        return *m_materials.back();
    }
    // An empty slot gives "", so a missing image shows up as a failed text comparison.
    static const char* ImageName(const CGrannyMaterial& m, int i)
    {
        return m.GetImagePointer(i) ? m.GetImagePointer(i)->GetFileName() : "";
    }

    granny_file* m_pFile = nullptr;
    // Points into m_pFile and is valid only until that is freed.
    granny_file_info* m_pInfo = nullptr;
    std::vector<std::unique_ptr<CGrannyMaterial>> m_materials;
};

TEST_F(MaterialTest, ImagesTypeAndTwoSided)
{
    const CGrannyMaterial& skin = Make(0);
    // The file spells this path with a forward slash; the image reports it with a backslash.
    EXPECT_STREQ(ImageName(skin, 0), "texture\\skin.tga");
    EXPECT_EQ(skin.GetImagePointer(1), nullptr);
    EXPECT_EQ(skin.GetType(), CGrannyMaterial::TYPE_DIFFUSE_PNT);
    EXPECT_NE(skin.GetD3DTexture(0), nullptr);

    const CGrannyMaterial& blendskin = Make(1);
    // Followed through the maps: "base" leads to material 2, whose first texture is a.tga, and
    // "over" to material 3 with c.tga.
    EXPECT_STREQ(ImageName(blendskin, 0), "texture\\a.tga");
    EXPECT_STREQ(ImageName(blendskin, 1), "texture\\c.tga");
    EXPECT_EQ(blendskin.GetType(), CGrannyMaterial::TYPE_BLEND_PNT);
    const CGrannyMaterial& blend = Make(2);
    // With a single map the material uses its own two textures; the map to material 0 does not
    // bring in skin.tga.
    EXPECT_STREQ(ImageName(blend, 0), "texture\\a.tga");
    EXPECT_STREQ(ImageName(blend, 1), "texture\\b.tga");

    // Only the value 1 counts as two-sided; material 3 carries 2 and stays one-sided.
    EXPECT_FALSE(Make(3).IsTwoSided());
    EXPECT_TRUE(Make(4).IsTwoSided());
    int iStage = -1;
    // The last material made is number 4, whose texture is "Texture/Body.DDS": the match ignores
    // case, and the next one shows that it ignores the kind of slash too. No such image was
    // written, so the name alone decides.
    EXPECT_TRUE(m_materials.back()->IsIn("texture/body.dds", &iStage));
    EXPECT_EQ(iStage, 0);
    EXPECT_TRUE(blend.IsIn("TEXTURE\\B.TGA", &iStage));
    EXPECT_EQ(iStage, 1);
    // Only a material's own textures count, not its maps'.
    EXPECT_FALSE(blendskin.IsIn("texture/c.tga", &iStage));
}

TEST_F(MaterialTest, TwoSidedPlainDrawTurnsCullingOffAndBack)
{
    CGrannyMaterial& material = Make(4);
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    material.ApplyRenderState();
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    material.RestoreRenderState();
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
}

TEST_F(MaterialTest, SpecularPairSetsAndRestoresItsStages)
{
    CResource* pSphere = m_manager->GetResourcePointer("special/sphere.tga");
    CGrannyMaterial::CreateSphereMap(1, "special/sphere.tga");
    CGrannyMaterial::SetSpecularColor(0.5f, 1.2f, -0.1f);
    CGrannyMaterial& material = Make(0);
    material.SetSpecularInfo(TRUE, 0.25f, 1);
    CStateManager& state = STATEMANAGER;
    // The pair sets up its stages only while alpha blending is off, so the state is fixed before
    // applying.
    state.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Read before ApplyRenderState, as these are the values RestoreRenderState has to bring back.
    const DWORD dwArg1 = state.GetTextureStageState(0, D3DTSS_COLORARG1);
    const DWORD dwAlphaOp = state.GetTextureStageState(0, D3DTSS_ALPHAOP);
    const DWORD dwCoord = state.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX);

    material.ApplyRenderState();
    // Alpha is the power: 0.25 * 255 rounds to 64, or 0x40. Red 0.5 gives 0x80, green 1.2 is
    // clamped to 0xFF and blue -0.1 to 0x00.
    EXPECT_EQ(state.GetRenderState(D3DRS_TEXTUREFACTOR), 0x4080FF00u);
    const struct
    {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    } rows[] = {{1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
                {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                {0, D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                {0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                {0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR},
                {0, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                {1, D3DTSS_COLORARG1, D3DTA_CURRENT},
                {1, D3DTSS_COLORARG2, D3DTA_TEXTURE},
                {1, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR},
                {1, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
                {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                {1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
                {1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
                {1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP}};
    for (const auto& row : rows)
        EXPECT_EQ(state.GetTextureStageState(row.stage, row.type), row.value) << row.stage << " " << int(row.type);
    ASSERT_NE(pSphere, nullptr);
    EXPECT_NE(CGrannyMaterial::GetSphereMapTexture(1), nullptr);

    material.RestoreRenderState();
    EXPECT_EQ(state.GetTextureStageState(0, D3DTSS_COLORARG1), dwArg1);
    EXPECT_EQ(state.GetTextureStageState(0, D3DTSS_ALPHAOP), dwAlphaOp);
    EXPECT_EQ(state.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX), dwCoord);
    // Stage 1's operations are expected to end up disabled, not compared with a value saved
    // earlier.
    EXPECT_EQ(state.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(state.GetTextureStageState(1, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE));

    // With alpha blending on the pair acts plainly; a sphere map index past the slots binds nothing.
    state.SetRenderState(D3DRS_TEXTUREFACTOR, 0);
    state.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    material.ApplyRenderState();
    // The factor was cleared above, so a zero here shows that applying did not write the specular
    // colour again.
    EXPECT_EQ(state.GetRenderState(D3DRS_TEXTUREFACTOR), 0u);
    material.RestoreRenderState();
    EXPECT_EQ(CGrannyMaterial::GetSphereMapTexture(12), nullptr);
}

// The offsets add up in a static matrix, so the test relies on x and y starting at zero. In x,
// 999999 + 1 reaches the million and becomes 0, while y goes on to 0.5 + 0.5 = 1.
TEST_F(MaterialTest, SpecularOffsetsWrapAtAMillion)
{
    CGrannyMaterial::TranslateSpecularMatrix(999999.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(CGrannyMaterial::GetSpecularMatrix()._41, 999999.0f);
    CGrannyMaterial::TranslateSpecularMatrix(1.0f, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(CGrannyMaterial::GetSpecularMatrix()._41, 0.0f);
    EXPECT_FLOAT_EQ(CGrannyMaterial::GetSpecularMatrix()._42, 1.0f);
    // Takes y back to 0 so that later tests find the matrix as this one did.
    CGrannyMaterial::TranslateSpecularMatrix(0.0f, -1.0f, 0.0f);
}

TEST_F(MaterialTest, PaletteCopiesShareUntilANamedReplacement)
{
    CGrannyMaterialPalette palette;
    EXPECT_EQ(palette.RegisterMaterial(m_pInfo->Materials[0]), 0u);
    EXPECT_EQ(palette.RegisterMaterial(m_pInfo->Materials[4]), 1u);
    // Registering the same record again returns its first index and adds no entry.
    EXPECT_EQ(palette.RegisterMaterial(m_pInfo->Materials[0]), 0u);
    CGrannyMaterialPalette copy = palette;
    EXPECT_EQ(&copy.GetMaterialRef(1), &palette.GetMaterialRef(1));

    // In place: both see it.
    copy.SetSpecularInfo(nullptr, true, 0.5f);
    EXPECT_TRUE(palette.GetMaterialRef(0).IsSpecularEnable());

    // By name: the copy gets a material of its own, one-sided, with the new image.
    CResource* pImage = m_manager->GetResourcePointer("texture/c.tga");
    // The name picks entry 1, made from material 4; entry 0 does not match and stays shared, as
    // checked below.
    copy.SetMaterialImagePointer("texture\\body.dds", static_cast<CGraphicImage*>(pImage));
    EXPECT_NE(&copy.GetMaterialRef(1), &palette.GetMaterialRef(1));
    EXPECT_FALSE(copy.GetMaterialRef(1).IsTwoSided());
    EXPECT_TRUE(palette.GetMaterialRef(1).IsTwoSided());
    EXPECT_EQ(copy.GetMaterialRef(1).GetImagePointer(0), pImage);
    EXPECT_EQ(&copy.GetMaterialRef(0), &palette.GetMaterialRef(0));

    SMaterialData data;
    data.pImage = static_cast<CGraphicImage*>(pImage);
    data.isSpecularEnable = TRUE;
    data.fSpecularPower = 0.75f;
    data.bSphereMapIndex = 3;
    // Entry 0 was still shared, even after the specular change in place; setting data by name now
    // splits it off as well.
    copy.SetMaterialData("texture/skin.tga", data);
    EXPECT_NE(&copy.GetMaterialRef(0), &palette.GetMaterialRef(0));
    EXPECT_FLOAT_EQ(copy.GetMaterialRef(0).GetSpecularPower(), 0.75f);
    EXPECT_EQ(copy.GetMaterialRef(0).GetSphereMapIndex(), 3);
    EXPECT_EQ(copy.GetMaterialPointer(2), nullptr);
    // The copy keeps its own list, so emptying the source leaves both of its entries.
    palette.Clear();
    EXPECT_EQ(palette.GetMaterialCount(), 0u);
    EXPECT_EQ(copy.GetMaterialCount(), 2u);
}
} // namespace
