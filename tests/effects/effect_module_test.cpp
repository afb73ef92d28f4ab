// Module effect.
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "effects/module/EffectModule.h"
#include "effects/module/EffectServices.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/ResourceManager.h"
#include "tests/foundation/PythonFixture.h"

#include <filesystem>

namespace
{
// Declaring one as a local is enough for effect.CreateEffect to find it; tests that leave it out
// exercise the case without a character.
class CSelectedCharacter : public IEffectSelectedCharacter
{
public:
    bool GetSelectedPixelPosition(D3DXVECTOR3* pv3Position) override
    {
        *pv3Position = D3DXVECTOR3(100, -200, 300);
        return true;
    }
};

// Stands in for the flying manager in the same way and keeps each call as one line of text to
// compare.
class CFlyingData : public IEffectFlyingData
{
public:
    bool RegisterIndexFlyData(DWORD dwIndex, BYTE byFlyType, const char* c_szFileName) override
    {
        // std::to_string promotes the BYTE to int, so type 2 is recorded as "2" and not as a
        // control character.
        calls.push_back(std::to_string(dwIndex) + " " + std::to_string(byFlyType) + " " + c_szFileName);
        return true;
    }
    std::vector<std::string> calls;
};

class EffectModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // A registration outlasts a single test, so it is made once, and before PythonTest::SetUp
        // prepares the interpreter that will import the module.
        if (!python::IsModuleRegistered("effect"))
            initeffect();
        PythonTest::SetUp();
        OpenLogFile(true); // the informational lines too
        ASSERT_TRUE(launcher.RunLine("import effect"));
        std::filesystem::create_directories(dir.Path() / "fx");
        // One key is enough of a script for the effect to be registered.
        testsupport::WriteFile(dir.Path() / "fx/a.tse", "BoundingSphereRadius 0\n");
    }
    void TearDown() override
    {
        // The effects go first, while the managers and the interpreter they were used with still
        // exist.
        effects.Destroy();
        PythonTest::TearDown();
    }

    // Members are destroyed in reverse order, so the effect manager goes before the timer and the
    // resource manager.
    CResourceManager resources;
    CTimer timer;
    CEffectManager effects;
};

TEST_F(EffectModuleTest, RowsAndConstants)
{
    // A module's dictionary keeps insertion order, so this fixes the order of the rows as well as
    // their names.
    EXPECT_EQ(EvalText("repr([n for n, v in effect.__dict__.items() if callable(v)])"),
              "['RegisterEffect', 'CreateEffect', 'DeleteEffect', 'SetPosition', 'RegisterIndexedFlyData', "
              "'Update', 'Render']");
    EXPECT_EQ(EvalLong("len([n for n in dir(effect) if n.startswith('FLY_') or n.startswith('INDEX_FLY_')])"), 20);
    EXPECT_EQ(EvalLong("effect.INDEX_FLY_TYPE_AUTO_FIRE"), 2);
    EXPECT_EQ(EvalLong("effect.FLY_SKILL_MUYEONG"), 16);
    EXPECT_EQ(EvalLong("effect.FLY_HP_SMALL"), 15);
}

TEST_F(EffectModuleTest, WrongArgumentsGiveNoneAndActOnNothing)
{
    // Covers missing, surplus and wrongly typed arguments, integers too wide for an index, and
    // floats that are not finite or do not fit a float.
    ExpectNone({"effect.RegisterEffect()", "effect.RegisterEffect(1)", "effect.CreateEffect(None)",
                "effect.DeleteEffect('1')", "effect.DeleteEffect(2**63)", "effect.DeleteEffect(-1)",
                "effect.SetPosition(1, 'x', 0, 0)", "effect.SetPosition(1, 0, 0)",
                "effect.SetPosition(2**40, float('nan'), float('inf'), 1e308)", "effect.RegisterIndexedFlyData(1, 2)",
                "effect.RegisterIndexedFlyData('1', 2, 'a')", "effect.Update(1, 2)", "effect.Render()"});
    EXPECT_EQ(effects.GetDataCount(), 0u);
    // Registering the same script twice is no error and leaves a single entry.
    ExpectNone({"effect.RegisterEffect('fx/a.tse')", "effect.RegisterEffect('fx/a.tse')"});
    EXPECT_EQ(effects.GetDataCount(), 1u);
}

// Every row with hostile arguments of every arity: no exception, no crash, nothing pending.
TEST_F(EffectModuleTest, RowsSurviveHostileArguments)
{
    // With a character selected and the script registered, calls that happen to have good
    // arguments go all the way and create real effects.
    CSelectedCharacter selected;
    ExpectNone({"effect.RegisterEffect('fx/a.tse')"});
    // The fixed seed repeats the same calls on each run. The rows take turns, so each of the seven
    // gets at least 428 of the 3000 calls, with 0 to 5 arguments.
    ASSERT_TRUE(launcher.RunLine(
        "import random\n"
        "pool = [0, -1, 2**31 - 1, 2**31, -2**31, 2**32, 2**63, -2**63, 10**30, 0.5, -1e308, float('inf'),\n"
        "        float('nan'), '', 'x' * 70000, 'a\\0b', '\\udc80', '%s%n', '../../etc/passwd', '/abs/path',\n"
        "        'fx/a.tse', None, (1, 2), [1], {}, b'fx/a.tse', object()]\n"
        "rows = [getattr(effect, n) for n in dir(effect) if callable(getattr(effect, n))]\n"
        "rng = random.Random(5)\n"
        "failures = []\n"
        "for i in range(3000):\n"
        "    row = rows[i % len(rows)]\n"
        "    args = tuple(rng.choice(pool) for _ in range(rng.randrange(0, 6)))\n"
        "    try:\n"
        "        row(*args)\n"
        "    except Exception as e:\n"
        "        failures.append((row.__name__, repr(e)))\n"));
    // Shows up to three failures by row and exception, which says more than a count would.
    EXPECT_EQ(EvalText("repr(failures[:3])"), "[]");
    EXPECT_FALSE(PyErr_Occurred());
}

TEST_F(EffectModuleTest, CreateEffectAtTheSelectedCharacterAndSetPositionMovesOnlyTheObject)
{
    CSelectedCharacter selected;
    ExpectNone({"effect.RegisterEffect('fx/a.tse')"});
    // After both levels of escaping Python sees FX\A.TSE, which must find the effect registered as
    // fx/a.tse: case and kind of slash do not matter.
    const long lIndex = EvalLong("effect.CreateEffect('FX\\\\A.TSE')");
    const CEffectInstance* pInstance = effects.GetInstance(DWORD(lIndex));
    ASSERT_NE(pInstance, nullptr);
    // The temporary string lives until the end of this statement, so its c_str() stays valid
    // throughout the call.
    ExpectNone({("effect.SetPosition(" + std::to_string(lIndex) + ", 1, 2, 3)").c_str()});
    EXPECT_EQ(pInstance->GetPosition(), D3DXVECTOR3(1, 2, 3));
    // The fourth row of the matrix is the translation. It still holds the character's position
    // after SetPosition has moved the object to (1, 2, 3).
    const D3DXMATRIX& m = pInstance->GetGlobalMatrix();
    EXPECT_EQ(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(100, -200, 300));
    ExpectNone({("effect.DeleteEffect(" + std::to_string(lIndex) + ")").c_str()});
    EXPECT_EQ(effects.GetInstanceCount(), 0u);
}

TEST_F(EffectModuleTest, CreateEffectWithoutASelectedCharacterLogsAndReturnsADeadIndex)
{
    ExpectNone({"effect.RegisterEffect('fx/a.tse')"});
    const long lIndex = EvalLong("effect.CreateEffect('fx/a.tse')");
    // The script gets a positive number as usual, but no instance stands behind it, so later calls
    // with that index must do nothing.
    EXPECT_GT(lIndex, 0);
    EXPECT_FALSE(effects.IsAliveEffect(DWORD(lIndex)));
    EXPECT_EQ(effects.GetInstanceCount(), 0u);
    EXPECT_NE(syserr.LogText().find("effect.CreateEffect(fx/a.tse) - no selected character"), std::string::npos);
    ExpectNone({("effect.SetPosition(" + std::to_string(lIndex) + ", 1, 2, 3)").c_str()});
}

TEST_F(EffectModuleTest, IndexedFlyDataGoesToTheFlyingManager)
{
    // 258 is 0x102 and the type is a BYTE, so only the low byte 2 arrives, both in the log line
    // and in the recorded call.
    ExpectNone({"effect.RegisterIndexedFlyData(effect.FLY_EXP, 258, 'fly/exp.msf')"});
    EXPECT_NE(syserr.LogText().find("effect.RegisterIndexedFlyData(1, 2, fly/exp.msf) - no flying manager"),
              std::string::npos);
    CFlyingData flying;
    ExpectNone({"effect.RegisterIndexedFlyData(effect.FLY_EXP, 258, 'fly/exp.msf')"});
    EXPECT_EQ(flying.calls, (std::vector<std::string>{"1 2 fly/exp.msf"}));
}
} // namespace
