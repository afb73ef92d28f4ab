/*
 * Runs script expressions against a real character manager, so that tests can check what the
 * modules return or raise. SetUp builds the world, one race and the manager before the interpreter
 * imports the modules, and TearDown takes them down starting with the interpreter. Tests place
 * characters with Make and evaluate expressions through the launcher. SetUp loads no map, so a
 * test that needs one calls LoadMap itself.
 */
#pragma once
// The character world with a real character manager and an interpreter holding modules chr and chrmgr.
#include "characters/manager/PythonCharacterManager.h"
#include "characters/modules/ChrModule.h"
#include "characters/modules/ChrmgrModule.h"
#include "effects/manager/EffectManager.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace chartest
{
class ChrModuleFixture : public CharacterWorldFixture
{
public:
    static constexpr DWORD c_dwRace = 0;

    void SetUp() override
    {
        CharacterWorldFixture::SetUp();
        MakeRace(c_dwRace);
        m_characters = std::make_unique<CPythonCharacterManager>();
        // The checks skip a name that is already registered, so SetUp can run for several tests in
        // one process.
        if (!python::IsModuleRegistered("chr"))
            initchr();
        if (!python::IsModuleRegistered("chrmgr"))
            initchrmgr();
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine("import chr, chrmgr"));
    }
    void TearDown() override
    {
        // The interpreter goes first, while the manager still stands. The manager must go before
        // the base TearDown, which destroys the pool its instances come from.
        m_launcher.Clear();
        m_characters.reset();
        m_effects.Destroy();
        CharacterWorldFixture::TearDown();
    }

    // A live instance of the test race from the manager; null when creation fails.
    CInstanceBase* Make(DWORD dwVID, BYTE bType = CInstanceBase::INSTANCE_TYPE_ENEMY, bool isMain = false)
    {
        CInstanceBase::SCreateData kData = Record(bType, c_dwRace, dwVID);
        kData.m_isMain = isMain;
        return m_characters->CreateInstance(kData);
    }

    long EvalLong(const char* c_szExpression) { return testsupport::ScriptEval(m_launcher).EvalLong(c_szExpression); }
    std::string EvalText(const char* c_szExpression)
    {
        return testsupport::ScriptEval(m_launcher).EvalText(c_szExpression);
    }
    // Repr("(1, 2)") evaluates repr((1, 2)), so values other than strings can also be compared as
    // text.
    std::string Repr(const std::string& c_rstExpression) { return EvalText(("repr(" + c_rstExpression + ")").c_str()); }
    void ExpectNone(std::initializer_list<const char*> calls) { testsupport::ScriptEval(m_launcher).ExpectNone(calls); }
    // "Type: text" of what the expression raises; "no error" when it raises nothing.
    std::string Error(const char* c_szExpression)
    {
        return testsupport::ScriptEval(m_launcher).ErrorOf(c_szExpression);
    }

    CEffectManager m_effects;
    testsupport::CFakePlayer m_player;
    std::unique_ptr<CPythonCharacterManager> m_characters;
    CPythonLauncher m_launcher;
};
} // namespace chartest
