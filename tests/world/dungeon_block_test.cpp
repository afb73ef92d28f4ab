// Dungeon blocks: every model of the file drawn in order, the bounding sphere with its margin, and the shadow pass
// leaving the states as it found them.
#include "foundation/timer/Timer.h"
#include "tests/world/WorldModelFixture.h"
#include "world/dungeon/DungeonBlock.h"

#include <cfloat>

namespace
{
using namespace worldtest;

// Each test writes its own block file through this fixture and then loads it by name, so every
// case picks the number and size of its models.
class DungeonBlockTest : public WorldModelFixture
{
public:
    // The base set-up comes first, because the textures are written through the fixture it
    // prepares.
    void SetUp() override
    {
        WorldModelFixture::SetUp();
        WriteBlockTextures(*this);
    }
    // Each entry of vertexCounts stands for one model and gives its vertices: {4, 5} yields two
    // models, and an empty list yields a file with no models.
    void WriteBlock(const std::string& name, const std::vector<int>& vertexCounts)
    {
        const auto bytes = modelmaker::WriteModelFile(BlockFile(vertexCounts));
        Write(name, testsupport::Bytes(bytes.begin(), bytes.end()));
    }
};

TEST_F(DungeonBlockTest, ModelsDrawInFileOrderInsideTheSphere)
{
    WriteBlock("block.gr2", {4, 5});
    CDungeonBlock block;
    ASSERT_TRUE(block.Load("block.gr2")) << Log();
    ASSERT_EQ(block.GetModelInstanceCount(), 2u);
    EXPECT_EQ(block.GetType(), CGraphicThingInstance::Type());
    block.SetPosition(100, 0, 0);
    block.Update();
    block.BuildBoundingSphere();

    // The box starts inside out, so the first model's corners replace both bounds wherever it
    // lies; starting from zero would wrongly pull the origin into the box.
    D3DXVECTOR3 v3Min(FLT_MAX, FLT_MAX, FLT_MAX), v3Max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (size_t i = 0; i < 2; ++i)
    {
        D3DXVECTOR3 a(FLT_MAX, FLT_MAX, FLT_MAX), b(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        block.GetModelInstance(i)->GetBoundBox(&a, &b);
        D3DXVec3Minimize(&v3Min, &v3Min, &a);
        D3DXVec3Maximize(&v3Max, &v3Max, &b);
    }
    const D3DXVECTOR3 v3Diagonal = v3Max - v3Min;
    EXPECT_GT(v3Max.x - v3Min.x, 10.0f) << "the box spans both models";
    // The radius is half the box's diagonal plus a margin of 150: a box of 6 x 8 x 0 has the
    // diagonal 10 and so the radius 155.
    EXPECT_FLOAT_EQ(block.GetBoundingRadius(), D3DXVec3Length(&v3Diagonal) / 2 + 150);
    D3DXVECTOR3 v3Center;
    float fRadius = 0;
    ASSERT_TRUE(block.GetBoundingSphere(v3Center, fRadius));
    // The boxes read above leave out the block's position, so its x of 100 is added here: a box
    // from 0 to 20 puts the centre at 110.
    EXPECT_FLOAT_EQ(v3Center.x, 100 + (v3Min.x + v3Max.x) / 2) << "the centre moves with the block";

    Recorder().Clear();
    block.Render();
    const auto draws = Recorder().Find("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // Argument 4 of DrawIndexedPrimitive is the primitive count. The models differ in it, 2
    // triangles against 3, which is what lets the test tell their order.
    EXPECT_EQ(draws[0]->Arg(4), 2u) << "model 0 first (4 vertices, 2 triangles)";
    EXPECT_EQ(draws[1]->Arg(4), 3u);

    // The shadow pass draws too and puts back the six states it changes.
    CStateManager& rState = STATEMANAGER;
    // Known values go in through the state manager and are read back from it after the pass, so a
    // state left changed shows up as a mismatch.
    rState.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    rState.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    rState.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    rState.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
    rState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rState.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rState.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Recorder().Clear();
    block.RenderShadowReceiver();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(rState.GetRenderState(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(rState.GetRenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    EXPECT_EQ(rState.GetRenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(rState.GetRenderState(D3DRS_TEXTUREFACTOR), 0x12345678u);
    EXPECT_EQ(rState.GetTextureStageState(0, D3DTSS_COLORARG1), DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(rState.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(rState.GetTextureStageState(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
}

TEST_F(DungeonBlockTest, UpdateAdvancesNoTime)
{
    WriteBlock("block.gr2", {4, 5});
    CDungeonBlock block;
    ASSERT_TRUE(block.Load("block.gr2")) << Log();
    // A start time other than 0 exposes a reset to the beginning as well as an advance.
    for (size_t i = 0; i < block.GetModelInstanceCount(); ++i)
        block.GetModelInstance(i)->SetLocalTime(2.5f);
    // Frames pass on the clock; the blocks stay in their rest pose.
    CTimer timer;
    timer.UseFixedStepTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        timer.Advance();
        block.Update();
    }
    // Without this check, unchanged local times would prove nothing, since the clock might have
    // stood still.
    ASSERT_GT(timer.GetElapsedMillisecond(), 0u);
    for (size_t i = 0; i < block.GetModelInstanceCount(); ++i)
        EXPECT_EQ(block.GetModelInstance(i)->GetLocalTime(), 2.5f) << i;
}

TEST_F(DungeonBlockTest, DestroyLetsGoOfTheModelsBeforeTheirFile)
{
    // After the resource manager's shutdown a last reference deletes the file at once: the block's model instances,
    // which hold the file's models, must be gone by then.
    WriteBlock("block.gr2", {4, 5});
    CDungeonBlock block;
    ASSERT_TRUE(block.Load("block.gr2")) << Log();
    // The flag is static and outlives this test, so it is switched back straight after Destroy,
    // before the expectation and before the block's destructor runs.
    CResource::SetDeleteImmediately(true);
    block.Destroy();
    CResource::SetDeleteImmediately(false);
    EXPECT_EQ(block.GetModelInstanceCount(), 0u);
}

TEST_F(DungeonBlockTest, NoModelsLogsAndDrawsNothing)
{
    WriteBlock("empty.gr2", {});
    CDungeonBlock block;
    // Load reports failure, yet the block must stay usable: the calls below run on it without any
    // model.
    EXPECT_FALSE(block.Load("empty.gr2"));
    EXPECT_TRUE(Logged("CDungeonBlock::Load(filename=empty.gr2) - model count is 0")) << Log();
    block.Update();
    block.BuildBoundingSphere();
    EXPECT_EQ(block.GetBoundingRadius(), 150.0f) << "a block of no size keeps the margin";
    Recorder().Clear();
    block.Render();
    block.RenderShadowReceiver();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
}

} // namespace
