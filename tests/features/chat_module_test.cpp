// Module chat, from the scripts.
#include "actors/item/ItemManager.h"
#include "features/chat/ChatModule.h"
#include "features/chat/ItemLink.h"
#include "features/chat/PythonChat.h"
#include "tests/foundation/PythonFixture.h"

#include <cstring>

namespace
{
// Runs script lines against module chat and checks the results both through the scripts and on the
// C++ objects behind it.
class ChatModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // The check keeps initchat from running again when an earlier test in the same process has
        // registered the module.
        if (!python::IsModuleRegistered("chat"))
            initchat();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import chat"));
        // The one item the links can name. Its number is the 1a2b of the link texts, and its name
        // gives the [N] shown in them.
        SItemTable table;
        table.dwVnum = 0x1a2b;
        std::strcpy(table.szLocaleName, "N");
        items.MakeItemData(0x1a2b)->SetItemTableData(&table);
    }
    void TearDown() override
    {
        chat.Destroy();
        items.Destroy();
        PythonTest::TearDown();
    }

    // Neither the scripts nor GetLinkFromHyperlink are handed these objects, yet both work on
    // them, so they must exist while a test runs. Each test starts with fresh ones.
    CItemManager items;
    CPythonChat chat;
};

TEST_F(ChatModuleTest, RowsAndConstants)
{
    // The list is not sorted, so the order of the functions counts too: adding, removing or moving
    // one means changing this text.
    EXPECT_EQ(EvalText("repr([n for n, v in chat.__dict__.items() if callable(v)])"),
              "['SetChatColor', 'Clear', 'Close', 'CreateChatSet', 'Update', 'Render', 'SetBoardState', "
              "'SetPosition', 'SetHeight', 'SetStep', 'ToggleChatMode', 'EnableChatMode', 'DisableChatMode', "
              "'SetEndPos', 'GetLineCount', 'GetVisibleLineCount', 'GetLineStep', 'AppendChat', "
              "'AppendChatWithDelay', 'ArrangeShowingChat', 'IgnoreCharacter', 'IsIgnoreCharacter', 'CreateWhisper', "
              "'AppendWhisper', 'RenderWhisper', 'SetWhisperBoxSize', 'SetWhisperPosition', 'ClearWhisper', "
              "'InitWhisper', 'GetLinkFromHyperlink']");
    // Constants are told from functions by their upper-case names and sorted, so their order in
    // the module does not matter.
    EXPECT_EQ(EvalText("repr(sorted((n, v) for n, v in chat.__dict__.items() if n.isupper()))"),
              "[('BOARD_STATE_EDIT', 1), ('BOARD_STATE_LOG', 2), ('BOARD_STATE_VIEW', 0), ('CHAT_SET_CHAT_WINDOW', 0), "
              "('CHAT_SET_LOG_WINDOW', 1), ('CHAT_TYPE_COMMAND', 5), ('CHAT_TYPE_GUILD', 4), ('CHAT_TYPE_INFO', 1), "
              "('CHAT_TYPE_NOTICE', 2), ('CHAT_TYPE_PARTY', 3), ('CHAT_TYPE_SHOUT', 6), ('CHAT_TYPE_TALKING', 0), "
              "('CHAT_TYPE_WHISPER', 7), ('WHISPER_TYPE_CHAT', 0), ('WHISPER_TYPE_GM', 5), "
              "('WHISPER_TYPE_SYSTEM', 255)]");
}

TEST_F(ChatModuleTest, BoardsFromTheScripts)
{
    EXPECT_EQ(EvalLong("chat.CreateChatSet(chat.CHAT_SET_LOG_WINDOW)"), 1);
    ExpectNone({"chat.SetStep(1, 20)", "chat.SetHeight(1, 100)", "chat.SetBoardState(1, chat.BOARD_STATE_LOG)",
                "chat.SetPosition(1, 3, 4)", "chat.SetEndPos(1, 0.5)", "chat.Update(1)", "chat.Render(1)"});
    EXPECT_EQ(EvalLong("chat.GetLineStep(1)"), 20);
    // A set that was never created answers 0 instead of raising an error.
    EXPECT_EQ(EvalLong("chat.GetLineStep(2)"), 0);
    EXPECT_EQ(chat.GetChatSetPtr(1)->m_iHeight, 100);
    EXPECT_EQ(chat.GetChatSetPtr(1)->m_fEndPos, 0.5f);
    ExpectNone({"chat.SetChatColor(2, 0, 0, 255)"});
    // The script gives red, green and blue only; the stored colour gets a full alpha byte on top.
    EXPECT_EQ(chat.GetChatColor(2), 0xFF0000FFu);

    // Bad arguments: None, nothing pending, nothing changed.
    ExpectNone({"chat.SetStep(1)", "chat.SetStep(1, 'x')", "chat.SetHeight('1', 5)", "chat.SetEndPos(1, None)",
                "chat.CreateChatSet()", "chat.GetLineCount([])", "chat.AppendChat(0)", "chat.InitWhisper()",
                "chat.GetLinkFromHyperlink(5)", "chat.SetChatColor(2, 1, 1)", "chat.RenderWhisper('a', 1)"});
    // The values set before the bad calls are still there: a step of 20 and a height of 100.
    EXPECT_EQ(chat.GetChatSetPtr(1)->m_iStep, 20);
    EXPECT_EQ(chat.GetChatSetPtr(1)->m_iHeight, 100);

    ExpectNone({"chat.Clear()"});
    // Clear removes the sets themselves, not just their lines, so a pointer taken earlier must not
    // be used after it.
    EXPECT_EQ(chat.GetChatSetPtr(1), nullptr);
}

TEST_F(ChatModuleTest, IgnoreToggles)
{
    ExpectNone({"chat.IgnoreCharacter('Bob')"});
    EXPECT_EQ(EvalLong("chat.IsIgnoreCharacter('Bob')"), 1);
    // The same call switches the entry off again; there is no separate one to stop ignoring.
    ExpectNone({"chat.IgnoreCharacter('Bob')"});
    EXPECT_EQ(EvalLong("chat.IsIgnoreCharacter('Bob')"), 0);
}

TEST_F(ChatModuleTest, InitWhisperCallsTheHandlerInNameOrder)
{
    // Bob is cleared during the very first call, for Ann, before his own turn. Walking the live
    // conversations would skip him or step on a removed entry.
    ASSERT_TRUE(launcher.RunLine("class Handler:\n"
                                 "    def __init__(self): self.names = []\n"
                                 "    def MakeWhisperButton(self, name):\n"
                                 "        self.names.append(name)\n"
                                 "        chat.ClearWhisper('Bob')\n"
                                 "handler = Handler()\n"));
    // Created in reverse order, so the sorted result below cannot come from the order of creation.
    // Sizing the unknown Nobody passes quietly.
    ExpectNone({"chat.CreateWhisper('Zed')", "chat.CreateWhisper('Bob')", "chat.CreateWhisper('Ann')",
                "chat.SetWhisperBoxSize('Ann', 100.0, 50.0)", "chat.SetWhisperPosition('Ann', 0.5)",
                "chat.RenderWhisper('Ann', 1.0, 2.0)", "chat.SetWhisperBoxSize('Nobody', 1.0, 1.0)"});
    CWhisper* pWhisper = nullptr;
    ASSERT_TRUE(chat.GetWhisper("Ann", &pWhisper));
    EXPECT_EQ(pWhisper->GetWidth(), 100.0f);
    EXPECT_EQ(pWhisper->GetEndPosition(), 0.5f);

    // The handler clears a conversation while it is called: every name is still handed over once.
    ExpectNone({"chat.InitWhisper(handler)"});
    EXPECT_EQ(EvalText("repr(handler.names)"), "['Ann', 'Bob', 'Zed']");
    // Three were created and the handler cleared Bob.
    EXPECT_EQ(chat.GetWhisperCount(), 2u);
    // An object without MakeWhisperButton still gives None.
    ExpectNone({"chat.InitWhisper(object())"});
}

// A hyperlink text and the link expected for it; an empty link means that the text is refused. The
// pointers own nothing, so a string behind them must outlive the table.
struct SLinkCase
{
    const char* c_szText;
    const char* c_szLink;
};

TEST_F(ChatModuleTest, LinksFromHyperlinks)
{
    const std::string c_strLong(40, '9');
    // Forty f digits wrap to ffffffff. Forty nines saturate at the largest 64-bit value, whose low
    // 32 bits read as -1, and the negative ones at the smallest, whose low 32 bits are 0.
    const std::string c_strCase40 = "item:1a2b:0:0:0:0:" + std::string(40, 'f') + ":" + c_strLong + ":1:-" + c_strLong;
    // A link needs the item number and four more fields. Further values count in pairs, and a lone
    // last one is dropped: 1:2:3 keeps 1:2. One whole pair is enough to change the colour. Empty
    // fields are skipped, and an unreadable hexadecimal field becomes ffffffff unless it is the
    // item number, which then matches no item.
    const SLinkCase c_akCases[] = {
        {"item:1a2b:0:0:0:0", "|cfff1e6c0|Hitem:1a2b:0:0:0:0|h[N]|h|r"},
        {"item::1a2b:0:0:0:0", "|cfff1e6c0|Hitem:1a2b:0:0:0:0|h[N]|h|r"},
        {"item:1A2B:1:2:3:ff:", "|cfff1e6c0|Hitem:1a2b:1:2:3:ff|h[N]|h|r"},
        {"item:zz:0:0:0:0", ""},
        {"Item:1a2b:0:0:0:0", ""},
        {"item:1a2b:0:0:0", ""},
        {"item", ""},
        {"", ""},
        {"item:1a2b:0:0:0:0:1:2:3", "|cffffc700|Hitem:1a2b:0:0:0:0:1:2|h[N]|h|r"},
        {"item:1a2b:0:0:0:0:7:-5", "|cffffc700|Hitem:1a2b:0:0:0:0:7:-5|h[N]|h|r"},
        {"item:1a2b:0:0:0:0:7", "|cfff1e6c0|Hitem:1a2b:0:0:0:0|h[N]|h|r"},
        {"item:1a2b:x:0:0:0:g:12abc", "|cffffc700|Hitem:1a2b:ffffffff:0:0:0:ffffffff:12|h[N]|h|r"},
        // Hexadecimal wraps modulo 2^32; decimals saturate in 64 bits, then keep their low 32 bits.
        {"item:100001a2b:0:0:0:0", "|cfff1e6c0|Hitem:1a2b:0:0:0:0|h[N]|h|r"},
        {c_strCase40.c_str(), "|cffffc700|Hitem:1a2b:0:0:0:0:ffffffff:-1:1:0|h[N]|h|r"},
    };
    for (const SLinkCase& c : c_akCases)
    {
        EXPECT_EQ(GetLinkFromHyperlink(c.c_szText), c.c_szLink) << c.c_szText;
    }
    // The script function must give the same link as the direct call.
    EXPECT_EQ(EvalText("chat.GetLinkFromHyperlink('item:1a2b:0:0:0:0')"), "|cfff1e6c0|Hitem:1a2b:0:0:0:0|h[N]|h|r");

    // The link part stops at 255 characters, the whole at 1,023.
    std::string strMany = "item:1a2b:0:0:0:0";
    // Each round adds 21 characters, so 200 rounds make 4,200, far past the limit of the link
    // part.
    for (int i = 0; i < 200; ++i)
        strMany += ":ffffffff:-2147483648";
    const std::string strLink = GetLinkFromHyperlink(strMany);
    // The cut falls inside the values only; the item name and the closing codes still follow: 12 +
    // 255 + 9 = 276 characters.
    EXPECT_EQ(strLink.size(), std::strlen("|cffffc700|H") + 255 + std::strlen("|h[N]|h|r"));
}
} // namespace
