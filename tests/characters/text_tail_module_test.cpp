// Module textTail, from the scripts.
#include "characters/texttail/TextTailModule.h"
#include "graphics/screen/Screen.h"
#include "tests/characters/TextTailFixture.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Calls made in Python and the checks made in C++ work on the same tails: a script line registers
// or shows something, then Tails() and Info() read the result directly. The interpreter is built
// anew for each test on top of the fixture's characters and timer.
class TextTailModuleTest : public chartest::TextTailFixture
{
protected:
    void SetUp() override
    {
        TextTailFixture::SetUp();
        // The chat test sends U+AC00 U+B098 and expects the bytes B0 A1 B3 AA, their form in code
        // page 949, so the page is set before a script runs.
        SetDefaultCodePage(949); // the scripts' texts
        // SetUp runs once per test in one process; the guard keeps a second test from adding the
        // module again.
        if (!python::IsModuleRegistered("textTail"))
            inittextTail();
        // A fatal failure here makes gtest skip the test body, yet TearDown still runs.
        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        // The import stays in the launcher, so later evaluations can name textTail without
        // importing it again.
        ASSERT_TRUE(m_launcher.RunLine("import textTail"));
    }
    void TearDown() override
    {
        // Reverse of SetUp: the interpreter goes first, while the fixture's objects still exist.
        m_launcher.Clear();
        TextTailFixture::TearDown();
    }

    testsupport::ScriptEval Script() { return testsupport::ScriptEval(m_launcher); }
    std::string Info()
    {
        std::string stInfo;
        Tails().GetInfo(&stInfo);
        return stInfo;
    }

    CPythonLauncher m_launcher;
};

TEST_F(TextTailModuleTest, RowsInOrder)
{
    // A Python dict keeps insertion order, so a moved function fails here just as a missing one
    // does. The callable() filter drops plain attributes such as __name__.
    EXPECT_EQ(Script().EvalText("repr([n for n, v in textTail.__dict__.items() if callable(v)])"),
              "['Clear', 'UpdateAllTextTail', 'UpdateShowingTextTail', 'Render', 'ShowCharacterTextTail', "
              "'ShowItemTextTail', 'GetPosition', 'IsChat', 'ArrangeTextTail', 'HideAllTextTail', 'ShowAllTextTail', "
              "'Pick', 'SelectItemName', 'EnablePKTitle', 'RegisterCharacterTextTail', 'RegisterChatTail', "
              "'RegisterInfoTail', 'AttachTitle']");
}

TEST_F(TextTailModuleTest, BadArgumentsGiveNoneAndChangeNothing)
{
    // With character 7 present, the calls below that name 7 cannot fail merely for want of a
    // character.
    Spawn(7);
    // The faults vary: missing arguments, a string, None or list in place of a number, 2.5 for a
    // whole number, a colour with one part too few, and 2**40, which 32 bits cannot hold.
    Script().ExpectNone({"textTail.ShowCharacterTextTail()", "textTail.ShowItemTextTail('7')", "textTail.GetPosition()",
                         "textTail.IsChat(None)", "textTail.Pick(1)", "textTail.Pick(1, 2.5)",
                         "textTail.SelectItemName([])", "textTail.EnablePKTitle('on')",
                         "textTail.RegisterCharacterTextTail(0)", "textTail.RegisterChatTail(7)",
                         "textTail.RegisterChatTail('7', 'x')", "textTail.RegisterInfoTail(7, 3)",
                         "textTail.AttachTitle(7, 'T', 1.0, 1.0)", "textTail.RegisterCharacterTextTail(0, 2**40)"});
    // The one record made is the spawned character's own name label, which the fixture removed.
    EXPECT_EQ(Info(), "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 1");
    EXPECT_TRUE(CPythonTextTail::IsPKTitleEnabled());
}

TEST_F(TextTailModuleTest, ScriptsRegisterShowAndAskPositions)
{
    // Nothing registered and no main character: the origin, no chat, no pick.
    EXPECT_EQ(Script().EvalText("repr(textTail.GetPosition(7))"), "(0.0, 0.0, 0.0)");
    EXPECT_EQ(Script().EvalLong("textTail.IsChat(7)"), 0);
    EXPECT_EQ(Script().EvalLong("textTail.Pick(400, 300)"), -1);

    CInstanceBase* pMain = Spawn(7);
    // At 500 units from the main character, 8 is near enough for ShowAllTextTail to list its name.
    Spawn(8, c_lCenter + 500);
    m_characters.SetMainInstance(7);
    Script().ExpectNone({"textTail.RegisterCharacterTextTail(0, 8)", "textTail.RegisterCharacterTextTail(0, 8)",
                         "textTail.RegisterChatTail(8, '\\uac00\\ub098 hello')", "textTail.RegisterInfoTail(7, 'info')",
                         "textTail.UpdateAllTextTail()", "textTail.HideAllTextTail()", "textTail.ShowAllTextTail()",
                         "textTail.UpdateShowingTextTail()", "textTail.ArrangeTextTail()", "textTail.Render()"});
    // The info text counts as a chat tail, giving 2 with the bubble of 8. Registering the name of
    // 8 twice leaves one entry, so 3 records are in use.
    EXPECT_EQ(Info(), "TextTail: ChatTail 2, ChrTail (Map 1, List 1), ItemTail (Map 0, List 0), Pool 3");
    EXPECT_EQ(Script().EvalLong("textTail.IsChat(8)"), 1);
    EXPECT_EQ(Script().EvalLong("textTail.IsChat(7)"), 1);
    EXPECT_EQ(Tails().FindChatTail(8)->pTextInstance->GetValueStringReference(), "\xb0\xa1\xb3\xaa hello");

    // The name tail's position; without one, where the main character stands on the screen.
    const CPythonTextTail::STextTail* pTail = Tails().FindCharacterTextTail(8);
    // The expected text is whole numbers with ".0" added, so the script has to return floats
    // without a fraction.
    EXPECT_EQ(Script().EvalText("repr(textTail.GetPosition(8))"),
              "(" + std::to_string(int(pTail->x)) + ".0, " + std::to_string(int(pTail->y)) + ".0, 0.0)");
    const D3DXVECTOR3& c_rkMain = pMain->GetActorInstancePtr()->GetPosition();
    float fx = 0.0f, fy = 0.0f;
    CScreen::ProjectPositionXY(c_rkMain.x, c_rkMain.y, c_rkMain.z, &fx, &fy);
    // The pointer owns the tuple; PyTuple_GetItem only lends its items, so they are not released
    // separately.
    python::PyObjectPtr poPos(Script().Eval("textTail.GetPosition(7)"));
    ASSERT_TRUE(poPos && PyTuple_Check(poPos.get()));
    EXPECT_FLOAT_EQ(float(PyFloat_AsDouble(PyTuple_GetItem(poPos.get(), 0))), fx);
    EXPECT_FLOAT_EQ(float(PyFloat_AsDouble(PyTuple_GetItem(poPos.get(), 1))), fy);
    EXPECT_EQ(PyFloat_AsDouble(PyTuple_GetItem(poPos.get(), 2)), 0.0);

    // The title switch off: no title is attached.
    Script().ExpectNone({"textTail.EnablePKTitle(0)", "textTail.AttachTitle(8, 'Hero', 1, 0.5, 0)"});
    // pTail was fetched before these calls and stays usable, because a title is attached to the
    // existing record.
    EXPECT_EQ(pTail->pTitleTextInstance, nullptr);
    Script().ExpectNone({"textTail.EnablePKTitle(1)", "textTail.AttachTitle(8, 'Hero', 1, 0.5, 0)"});
    ASSERT_NE(pTail->pTitleTextInstance, nullptr);
    EXPECT_EQ(pTail->pTitleTextInstance->GetValueStringReference(), "Hero");

    // Clear brings the pool count to 0 as well, so pTail must not be read after this.
    Script().ExpectNone({"textTail.Clear()"});
    EXPECT_EQ(Info(), "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 0");
}
} // namespace
