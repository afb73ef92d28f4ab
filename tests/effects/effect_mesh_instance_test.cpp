/*
 * Draws effects made of mesh elements and checks the recorded device calls and the world matrix
 * they leave. Each test writes a mesh file first, then a script that names it, lets the manager
 * create and update the effect, and renders. All scripts go to the same file name, so a test that
 * tries several must destroy the manager's contents in between. Frame visibility, element alpha
 * and billboard type are the inputs whose effect on the drawing is measured.
 */
#include "effects/mesh/EffectMeshInstance.h"
#include "graphics/state/StateManager.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/TdeWriter.h"

namespace
{
// c_rPosition is inserted as it stands, so it must be complete script lines ending in a newline.
// Each element gets the same settings under a numbered group name, counted from 0.
std::string MeshScript(const std::string& c_rFile, int iBillboard, int iElements = 1,
                       const std::string& c_rPosition = "")
{
    std::string text = "Group mesh\n{\n" + c_rPosition + "\tMeshFileName \"" + c_rFile +
                       "\"\n\tMeshAnimationLoopEnable 0\n\tMeshAnimationFrameDelay 0.25\n\tMeshElementCount " +
                       std::to_string(iElements) + "\n";
    for (int i = 0; i < iElements; ++i)
        text += "\tGroup element" + std::to_string(i) + "\n\t{\n\t\tBillboardType " + std::to_string(iBillboard) +
                "\n\t\tBlendingEnable 1\n\t\tBlendingSrcType 5\n\t\tBlendingDestType 2\n"
                "\t\tTextureAnimationLoopEnable 1\n\t\tTextureAnimationFrameDelay 0.1\n"
                "\t\tColorFactor 1 0.5 0 1\n\t\tTimeEventAlpha 0 0.5\n\t}\n";
    return text + "}\n";
}

class EffectMeshInstanceTest : public EffectFixture
{
protected:
    // Each sub-mesh gets uFrames equal quads with visibility 0.5. A uFrames of 0 writes a mesh
    // that has no frames at all.
    void WriteMesh(const std::string& c_rName, size_t uSubMeshes, size_t uFrames)
    {
        WritePicture("fx/a.tga");
        std::vector<testsupport::STdeMesh> meshes(uSubMeshes);
        for (auto& mesh : meshes)
        {
            mesh.strTexture = "fx/a.tga";
            mesh.frames.assign(uFrames, testsupport::QuadFrame(0.5f));
        }
        WriteBytes(c_rName, testsupport::CTdeWriter().Write(true, meshes));
    }
    // Registers the script, creates it at (10, 20, 30) and runs one frame.
    DWORD CreateAndUpdate(const std::string& c_rScript)
    {
        // The name is fixed, and a registered effect is not read again. Without Destroy before the
        // next call, the old script would stay in use.
        WriteData("fx/m.tse", c_rScript);
        DWORD dwKey = 0;
        EXPECT_TRUE(m_effects.RegisterEffectWithCRC("fx/m.tse", &dwKey));
        const DWORD dwIndex = m_effects.CreateEffect(dwKey, D3DXVECTOR3(10, 20, 30), D3DXVECTOR3(0, 0, 0));
        // The step is shorter than the script's frame delay of 0.25 s, so a mesh of three frames
        // has not played out when it is rendered.
        Step(0.05f);
        m_timer->Advance();
        m_effects.Update();
        return dwIndex;
    }
    // Clearing the recorder first makes the counts read afterwards belong to this render alone.
    // The matrix is the one left set after rendering, so with several draws it would be the last
    // one's.
    D3DXMATRIX RenderedWorld()
    {
        Recorder().Clear();
        m_effects.Render();
        D3DMATRIX world;
        CStateManager::Instance().GetTransform(D3DTS_WORLD, &world);
        return static_cast<const D3DXMATRIX&>(world);
    }
};

TEST_F(EffectMeshInstanceTest, DrawsTheFrameFromMemoryFadedByVisibilityAndAlpha)
{
    WriteMesh("fx/ring.tde", 1, 3);
    // The expected factor 0x40ff8000 comes from 0.5 x 0.5 = 0.25 of 255, rounded to 0x40, and the
    // colour 1, 0.5, 0 as ff, 80, 00.
    const DWORD dwIndex = CreateAndUpdate(MeshScript("ring.tde", 0));
    ASSERT_TRUE(m_effects.IsAliveEffect(dwIndex));
    const D3DXMATRIX world = RenderedWorld();
    const auto draws = Recorder().Find("DrawPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->Arg(0), DWORD(D3DPT_TRIANGLELIST));
    EXPECT_EQ(draws[0]->Arg(1), 2u); // six indices
    // Three floats of position and two of texture coordinates make 20 bytes, which is the layout
    // that 0x102 (D3DFVF_XYZ with D3DFVF_TEX1) describes.
    EXPECT_EQ(draws[0]->stride, 20u);
    EXPECT_EQ(draws[0]->vertexShader, DWORD(0x102));
    // Alpha 0.5 x visibility 0.5; the colour factor's own alpha does not count.
    EXPECT_EQ(CStateManager::Instance().GetRenderState(D3DRS_TEXTUREFACTOR), 0x40ff8000u);
    EXPECT_EQ(D3DXVECTOR3(world._41, world._42, world._43), D3DXVECTOR3(10, 20, 30));
    // Billboard type 0 leaves the mesh unturned.
    EXPECT_EQ(world._11, 1.0f);

    // A moved matrix moves the mesh at the next render, without an update.
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 1, 2, 3);
    ASSERT_TRUE(m_effects.SelectEffectInstance(dwIndex));
    m_effects.SetEffectInstanceGlobalMatrix(moved);
    const D3DXMATRIX after = RenderedWorld();
    EXPECT_EQ(D3DXVECTOR3(after._41, after._42, after._43), D3DXVECTOR3(1, 2, 3));
}

TEST_F(EffectMeshInstanceTest, BillboardTypesTurnTheMesh)
{
    WriteMesh("fx/ring.tde", 1, 3);
    const D3DXMATRIX& c_rInverseView = CGraphicBase::GetInverseViewMatrix();

    CreateAndUpdate(MeshScript("ring.tde", 1));
    D3DXMATRIX turn, expected;
    // 90 radians is 14 full turns and about 116.6 degrees, so converting it to a quarter turn
    // would change how existing effects look.
    D3DXMatrixRotationX(&turn, 90.0f); // radians, as tuned data expects
    // D3DX multiplies row vectors, so the mesh is turned about x first and then brought to face
    // the camera.
    D3DXMatrixMultiply(&expected, &turn, &c_rInverseView);
    D3DXMATRIX world = RenderedWorld();
    EXPECT_NEAR(world._12, expected._12, 1e-5f);
    EXPECT_NEAR(world._23, expected._23, 1e-5f);
    EXPECT_NEAR(world._41, 10.0f, 1e-3f); // the element sits at its own origin, then the effect's matrix
    m_effects.Destroy();

    CreateAndUpdate(MeshScript("ring.tde", 2));
    world = RenderedWorld();
    EXPECT_NEAR(world._11, c_rInverseView._11, 1e-6f);
    EXPECT_NEAR(world._12, c_rInverseView._12, 1e-6f);
    // Type 2 takes its x axis from the camera but keeps z, so the mesh turns about the vertical
    // only and stays upright.
    EXPECT_EQ(world._33, 1.0f);
    m_effects.Destroy();

    // Moving along +x: (0, -1, 0) is turned onto the motion.
    CreateAndUpdate(
        MeshScript("ring.tde", 3, 1, "\tTimeEventPosition 0 MOVING_TYPE_DIRECT 0 0 0 1 MOVING_TYPE_DIRECT 1000 0 0\n"));
    world = RenderedWorld();
    D3DXVECTOR3 v3Down(0, -1, 0), v3Turned;
    // Transforming as a normal leaves out the translation, so the result shows the turn alone.
    D3DXVec3TransformNormal(&v3Turned, &v3Down, &world);
    EXPECT_NEAR(v3Turned.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v3Turned.y, 0.0f, 1e-5f);
}

TEST_F(EffectMeshInstanceTest, WhatCannotBeDrawnIsNot)
{
    // Two sub-meshes, one element: only the first draws.
    WriteMesh("fx/two.tde", 2, 3);
    // The script's default of one element is what leaves the second sub-mesh without settings to
    // draw by.
    CreateAndUpdate(MeshScript("two.tde", 0));
    RenderedWorld();
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 1u);
    m_effects.Destroy();

    // A mesh without frames draws nothing.
    WriteMesh("fx/empty.tde", 1, 0);
    CreateAndUpdate(MeshScript("empty.tde", 0));
    RenderedWorld();
    EXPECT_EQ(Recorder().Count("DrawPrimitiveUP"), 0u);
    m_effects.Destroy();

    // A file the resource manager cannot make: never active, so the effect ends at once.
    const DWORD dwIndex = CreateAndUpdate(MeshScript("ring.nomesh", 0));
    // Registering and creating succeed without the mesh; the single update inside CreateAndUpdate
    // is what removes the instance.
    EXPECT_FALSE(m_effects.IsAliveEffect(dwIndex));
}
} // namespace
