/*
 * Runs one looping effect through the application's game passes and checks that it is still alive
 * and counted in the state text. The effect file is written into the test's folder, registered
 * from Python under its relative name and then created by that same name in C++.
 */
#include "effects/manager/EffectManager.h"
#include "effects/module/EffectModule.h"
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class AppEffectTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        // The registry is asked first, so initeffect() is not run twice for one name.
        if (!python::IsModuleRegistered("effect"))
            initeffect();
        ApplicationTest::SetUp();
        Run("import app, effect");
    }
};

TEST_F(AppEffectTest, TheFrameRunsTheEffectsAndTheyLastUntilShutdown)
{
    ASSERT_TRUE(Create());
    std::filesystem::create_directories(dir.Path() / "fx");
    testsupport::WriteFile(
        dir.Path() / "fx/a.tse",
        "Group light\n{\n\tDuration 1\n\tLoopFlag 1\n\tAmbientColor 1 1 1 1\n\tDiffuseColor 1 1 1 1\n"
        "\tMaxRange 300\n\tAttenuation0 0\n\tAttenuation1 0.1\n\tAttenuation2 0\n}\n");
    Run("effect.RegisterEffect('fx/a.tse')");
    CEffectManager& rEffects = CEffectManager::Instance();
    const DWORD dwIndex = rEffects.CreateEffectByName("fx/a.tse", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    ExpectNone({"app.UpdateGame()", "app.RenderGame()", "app.RenderGame()"});
    EXPECT_TRUE(rEffects.IsAliveEffect(dwIndex));
    // One registered file and one created instance give ED 1, EI 1; the pool figures after them
    // are left open.
    EXPECT_EQ(EvalText("app.GetInfo(app.INFO_EFFECT)").rfind("Effect: Inst - ED 1, EI 1 Pool - PSI ", 0), 0u);
    EXPECT_EQ(EvalText("app.GetInfo(app.INFO_ITEM)"), "Item: Inst 0, Pool 0");
    // The instance is still alive when the application shuts down (its light and pools go in order).
}
} // namespace
