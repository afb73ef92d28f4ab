// The messenger's friend and guild lists and what they tell the messenger window.
#include "features/messenger/MessengerModule.h"
#include "features/messenger/PythonMessenger.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exercises the messenger from both sides: C++ calls change its friend and guild lists, and a
// Python handler object records what it is told. SetUp installs that handler, Calls() returns and
// empties its record, and GuildList() writes the guild list as text. The messenger holds the
// handler weakly, so the script's own variable decides how long it lives. The lists have to change
// in the same way whether or not a handler is there to listen.
class MessengerTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("messenger"))
            initmessenger();
        PythonTest::SetUp();
        // Each method stores its own name and arguments as one tuple, so a single repr shows which
        // calls came, in what order and with what. The global h is what keeps the handler alive.
        ASSERT_TRUE(launcher.RunLine("import messenger\n"
                                     "class Handler:\n"
                                     "    def __init__(self): self.calls = []\n"
                                     "    def OnLogin(self, *a): self.calls.append(('OnLogin',) + a)\n"
                                     "    def OnLogout(self, *a): self.calls.append(('OnLogout',) + a)\n"
                                     "    def OnMobile(self, *a): self.calls.append(('OnMobile',) + a)\n"
                                     "    def OnRemoveList(self, *a): self.calls.append(('OnRemoveList',) + a)\n"
                                     "    def OnRemoveAllList(self, *a): self.calls.append(('OnRemoveAllList',) + a)\n"
                                     "h = Handler()\n"
                                     "messenger.SetMessengerHandler(h)\n"));
    }

    // The handler's calls since the last look.
    std::string Calls()
    {
        // Reading also resets, so each expectation covers just the calls since the previous one.
        // It needs the global h and cannot be used once a test has deleted it.
        std::string calls = EvalText("repr(h.calls)");
        EXPECT_TRUE(launcher.RunLine("h.calls = []"));
        return calls;
    }
    std::string GuildList()
    {
        std::string list;
        // Writes "+" for online and "-" for offline. The states come in name order, not in order
        // of arrival: zed added before abe gives "abe- zed+ ".
        for (const auto& [c_rstrName, byOnline] : messenger.GetGuildMemberStates())
            list += c_rstrName + (byOnline ? "+ " : "- ");
        return list;
    }

    CPythonMessenger messenger;
};

TEST_F(MessengerTest, FriendsStayThroughLoginAndLogout)
{
    messenger.OnFriendLogin("bob");
    messenger.OnFriendLogout("bob");
    // amy never logged in; the mobile notice alone puts her on the friend list.
    messenger.SetMobile("amy", 1);
    // The first argument names the group: 0 for friends, 1 for the guild.
    EXPECT_EQ(Calls(), "[('OnLogin', 0, 'bob'), ('OnLogout', 0, 'bob'), ('OnMobile', 0, 'amy', 1)]");
    EXPECT_EQ(EvalText("repr([messenger.IsFriendByName(n) for n in ('bob', 'amy', 'Bob')])"), "[1, 1, 0]");
    // Removal answers None for a friend, an unknown name and even a number, and the empty record
    // below shows that the handler is not told.
    ExpectNone({"messenger.RemoveFriend('bob')", "messenger.RemoveFriend('nobody')", "messenger.RemoveFriend(1)"});
    EXPECT_EQ(EvalLong("messenger.IsFriendByName('bob')"), 0);
    EXPECT_EQ(Calls(), "[]");
    ExpectNone({"messenger.IsFriendByName()", "messenger.SetMessengerHandler()"});
}

TEST_F(MessengerTest, GuildMembersAndTheirHandlerCalls)
{
    messenger.LoginGuildMember("zed");
    messenger.AppendGuildMember("zed"); // listed: stays online, nothing told
    // A member new to the list starts offline and is announced with OnLogout.
    messenger.AppendGuildMember("abe");
    EXPECT_EQ(GuildList(), "abe- zed+ ");
    EXPECT_EQ(Calls(), "[('OnLogin', 1, 'zed'), ('OnLogout', 1, 'abe')]");

    // A refresh repeats the state of each member in name order, so abe now comes before zed.
    ExpectNone({"messenger.RefreshGuildMember()"});
    EXPECT_EQ(Calls(), "[('OnLogout', 1, 'abe'), ('OnLogin', 1, 'zed')]");

    messenger.RemoveGuildMember("abe");
    // The handler is told of the removal even for a name that was not on the list.
    messenger.RemoveGuildMember("ghost");
    EXPECT_EQ(Calls(), "[('OnRemoveList', 1, 'abe'), ('OnRemoveList', 1, 'ghost')]");
    messenger.RemoveAllGuildMember();
    EXPECT_EQ(Calls(), "[('OnRemoveAllList', 1)]");
    EXPECT_EQ(GuildList(), "");

    // Puts an entry back in both lists, so that Destroy has something to clear.
    messenger.OnFriendLogin("bob");
    messenger.LoginGuildMember("abe");
    ExpectNone({"messenger.Destroy()"});
    EXPECT_TRUE(messenger.GetFriendNames().empty());
    EXPECT_EQ(GuildList(), "");
}

TEST_F(MessengerTest, WithoutAHandlerTheListsStillChange)
{
    // Dropped by the script: the weak reference lets it go.
    ASSERT_TRUE(launcher.RunLine("del h"));
    // From here no handler is left, and each call must still do its work on the lists.
    messenger.OnFriendLogin("bob");
    messenger.LoginGuildMember("abe");
    messenger.RemoveAllGuildMember();
    messenger.AppendGuildMember("cid");
    EXPECT_TRUE(messenger.IsFriendByName("bob"));
    EXPECT_EQ(GuildList(), "cid- ");

    // A handler that lacks a method, and one that cannot be weakly referenced.
    ASSERT_TRUE(launcher.RunLine("class Quiet: pass\nq = Quiet()\nmessenger.SetMessengerHandler(q)"));
    // Quiet has no OnMobile, so the missing method has to be passed over.
    messenger.SetMobile("bob", 0);
    // An int supports no weak reference. The refusal goes to the log and the call still answers
    // None.
    ExpectNone({"messenger.SetMessengerHandler(5)"});
    EXPECT_NE(ErrorLog().find("cannot be weakly referenced"), std::string::npos);
    messenger.OnFriendLogout("bob");
}

TEST_F(MessengerTest, AHandlerThatEmptiesTheListDuringARefresh)
{
    for (const char* c_szName : {"a", "b", "c"})
        messenger.LoginGuildMember(c_szName);
    // Set after the logins, so its record starts with the refresh. It notes each call first and
    // then empties the messenger from inside the callback, while the refresh is still under way.
    ASSERT_TRUE(launcher.RunLine("class Clearing(Handler):\n"
                                 "    def OnLogin(self, *a):\n"
                                 "        Handler.OnLogin(self, *a)\n"
                                 "        messenger.Destroy()\n"
                                 "c = Clearing()\n"
                                 "messenger.SetMessengerHandler(c)\n"));
    messenger.RefreshGuildMember();
    // The list is already empty after 'a', yet b and c are still told. The refresh therefore must
    // not walk the live list, where Destroy would pull the entries from under it.
    EXPECT_EQ(EvalText("repr(c.calls)"), "[('OnLogin', 1, 'a'), ('OnLogin', 1, 'b'), ('OnLogin', 1, 'c')]");
    EXPECT_EQ(GuildList(), "");
}
} // namespace
