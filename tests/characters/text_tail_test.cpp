// The text tails: registration and replacement, chat expiry, item-name layout, name lines over characters, picking,
// removal while shown, Clear and the counts line.
#include "characters/AbstractGuild.h"
#include "characters/texttail/TextTailColor.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "tests/characters/TextTailFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using chartest::TextTailFixture;
using STextTail = CPythonTextTail::STextTail;

// Gives the counts line as a value, so a test can compare it whole or search it for one part.
std::string Info(const CPythonTextTail& c_rkTails)
{
    std::string stInfo;
    c_rkTails.GetInfo(&stInfo);
    return stInfo;
}

// Knows guild 5 alone. It has to exist before a name with a guild id is registered, because the
// guild's name is looked up during registration.
class CNamedGuild : public IAbstractGuild
{
public:
    bool GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const override
    {
        // An unknown id returns false and leaves the output string untouched; the tails then show
        // "Noname".
        if (dwGuildID != 5)
            return false;
        *pstrGuildName = "Wolves";
        return true;
    }
    bool HasEnemyGuild() const override { return false; }
};

using TextTailTest = TextTailFixture;

TEST_F(TextTailTest, ChatBubbleLivesItsTimeAndASecondMessageRestartsIt)
{
    // In the wrap rows the end is a smaller number than the start: 0xFFFFFFFF - 1000 plus 5000
    // wraps to 3999. In the last row the second message comes at that same 0xFFFFFFFF - 1000,
    // before the wrap, and also ends at 3999. A plain "now > end" comparison would drop both
    // bubbles at once.
    struct SCase
    {
        const char* c_szName;
        DWORD dwStart;       // the clock when the first message comes
        DWORD dwSecondAfter; // a second message this long after the first, 0 for none
        DWORD dwLivingTime;
    } cases[] = {
        {"one message", 0, 0, 5000},
        {"restarted", 0, 3000, 5000},
        {"across the clock's wrap", 0xFFFFFFFFu - 1000u, 0, 5000},
        {"restarted across the wrap", 0xFFFFFFFFu - 4000u, 3000, 5000},
        {"a shorter living time", 0, 0, 1200},
    };
    // One character serves each case, since a case ends with its bubble gone.
    Spawn(7);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szName);
        // Must come before the registration: a bubble fixes its end when it is made.
        CPythonTextTail::SetTextTailLivingTime(c.dwLivingTime);
        // Adjust adds to the clock, so the reset is what makes dwStart an absolute time.
        m_timer.ResetCurrentTime();
        m_timer.Adjust(c.dwStart);
        Tails().RegisterChatTail(7, "hello");
        ASSERT_TRUE(Tails().IsChat(7));
        // With a second message at 3000 the end moves from 5000 to 8000, so the check below, made
        // at 8000, fails if the first end is kept.
        if (c.dwSecondAfter)
        {
            m_timer.Adjust(c.dwSecondAfter);
            Tails().RegisterChatTail(7, "again");
            EXPECT_EQ(Tails().FindChatTail(7)->pTextInstance->GetValueStringReference(), "again");
        }
        // Lands exactly on the end, where the bubble still lives; one tick more and it goes.
        // Expiry is handled in ArrangeTextTail, so it is called before each check.
        m_timer.Adjust(c.dwLivingTime);
        Tails().ArrangeTextTail();
        EXPECT_TRUE(Tails().IsChat(7)) << "still within its time";
        m_timer.Adjust(1);
        Tails().ArrangeTextTail();
        EXPECT_FALSE(Tails().IsChat(7)) << "gone in the first arrangement after its time";
    }
    // "TextTail: " is 10 characters long, which puts the chat count at index 10. The comma makes
    // sure that the count is 0 and not merely a number starting with 0.
    EXPECT_EQ(Info(Tails()).find("ChatTail 0,"), 10u);
}

// A bubble keeps the living time in force when it was made: changing it later moves no end already set.
TEST_F(TextTailTest, ChatBubbleKeepsTheLivingTimeItWasMadeWith)
{
    Spawn(7);
    Spawn(8);
    // Relies on a living time of 5000 being in force at the start of the test.
    Tails().RegisterChatTail(7, "long");
    CPythonTextTail::SetTextTailLivingTime(1000);
    Tails().RegisterChatTail(8, "short");
    // One tick past the end of the bubble of 8, made with 1000, and far from the end of the bubble
    // of 7.
    m_timer.Adjust(1001);
    Tails().ArrangeTextTail();
    EXPECT_TRUE(Tails().IsChat(7));
    EXPECT_FALSE(Tails().IsChat(8));
    CPythonTextTail::SetTextTailLivingTime(10000);
    // Brings the clock to 5000 in total, the last tick of the bubble of 7. The 10000 set just
    // before must not lengthen it.
    m_timer.Adjust(5000 - 1001);
    Tails().ArrangeTextTail();
    EXPECT_TRUE(Tails().IsChat(7));
    m_timer.Adjust(1);
    Tails().ArrangeTextTail();
    EXPECT_FALSE(Tails().IsChat(7));
}

TEST_F(TextTailTest, ChatNeedsALiveCharacterAndInfoReplacesChat)
{
    // No instance has VID 99, so both calls have to return without making a record.
    Tails().RegisterChatTail(99, "nobody");
    Tails().RegisterCharacterTextTail(0, 99, White());
    EXPECT_FALSE(Tails().IsChat(99));
    EXPECT_EQ(Tails().FindCharacterTextTail(99), nullptr);

    Spawn(7);
    Tails().RegisterChatTail(7, "hi");
    // The flag separates speech from info texts: with it set, the character's name is shown and
    // placed over the bubble.
    EXPECT_EQ(Tails().FindChatTail(7)->bNameFlag, TRUE);
    Tails().RegisterInfoTail(7, "info");
    // Fetched anew, because the info text replaces the chat tail stored under the same VID.
    const STextTail* pInfo = Tails().FindChatTail(7);
    EXPECT_EQ(pInfo->bNameFlag, FALSE);
    EXPECT_EQ(pInfo->pTextInstance->GetColor(), TextTailColorToDWORD(D3DXCOLOR(1.0f, 0.785f, 0.785f, 1.0f)));
    // 0.785 * 255 is 200.175, cut to 200 or C8. The line above goes through the conversion helper;
    // this one pins the helper's result.
    EXPECT_EQ(pInfo->pTextInstance->GetColor(), 0xFFFFC8C8u);
}

TEST_F(TextTailTest, PiledItemNamesMoveAtMostTwentyTimesEach)
{
    // The 25 names share one ground object, so they start at the same point and overlap
    // completely.
    CGraphicObjectInstance* pGround = Ground();
    for (DWORD dwVID = 1; dwVID <= 25; ++dwVID)
        Tails().RegisterItemTextTail(dwVID, "Sword", pGround);
    Tails().ShowAllTextTail();
    Tails().UpdateShowingTextTail();
    // Read after the projection and before the arrangement, while y is still the common starting
    // height.
    const float y0 = Tails().FindItemTextTail(1)->y;
    // One move is the height of the box below its origin plus 5; dividing by it turns a distance
    // into a number of moves.
    const float fStep = Tails().FindItemTextTail(1)->yEnd + 5.0f;
    Tails().ArrangeTextTail();

    // Each name climbs over the ones arranged before it; from the 21st on the climb stops at 20 moves, and the last
    // finds the ground free.
    std::vector<int> steps;
    // Adding 0.5 before the cast rounds to the nearest move, so a float result of 2.9999 counts as
    // 3.
    for (DWORD dwVID = 1; dwVID <= 25; ++dwVID)
        steps.push_back(int((Tails().FindItemTextTail(dwVID)->y - y0) / fStep + 0.5f));
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected.push_back(i);
    // Name 1 already moves once, because names 2 to 25 still wait at its place. Name 20 needs 20
    // moves; names 21 to 24 would need more and stop at the limit. By the turn of name 25 the
    // others have left the starting place, so it stays.
    expected.insert(expected.end(), {20, 20, 20, 20, 0});
    EXPECT_EQ(steps, expected);
}

TEST_F(TextTailTest, OwnerLineSitsOnTopAndAnEmptyOwnerRestoresTheBox)
{
    Tails().RegisterItemTextTail(3, "Long Sword", Ground());
    const STextTail* pTail = Tails().FindItemTextTail(3);
    // Measured before an owner is set, as the later expectations compare the box with the bare
    // name.
    const int iNameWidth = Width(pTail->pTextInstance), iNameHeight = Height(pTail->pTextInstance);
    // The half width is an integer division: a name 45 pixels wide gives 22, so the box runs from
    // -24 to 24 around x.
    EXPECT_EQ(pTail->xStart, float(-(iNameWidth / 2) - 2));
    EXPECT_EQ(pTail->xEnd, float(iNameWidth / 2 + 2));
    EXPECT_EQ(pTail->yStart, -2.0f);
    EXPECT_EQ(pTail->yEnd, float(iNameHeight));

    // A longer owner line widens the box; a second owner does not grow it again.
    for (const char* c_szOwner : {"Bartholomew", "Bartholomew"})
    {
        Tails().SetItemTextTailOwner(3, c_szOwner);
        ASSERT_NE(pTail->pOwnerTextInstance, nullptr);
        // The tail adds the "'s" itself; callers pass the bare owner name.
        EXPECT_EQ(pTail->pOwnerTextInstance->GetValueStringReference(), "Bartholomew's");
        const int iOwnerWidth = Width(pTail->pOwnerTextInstance);
        // The box takes its width from the owner line only if that line is the wider one, so the
        // two checks below need this.
        ASSERT_GT(iOwnerWidth, iNameWidth);
        EXPECT_EQ(pTail->xStart, float(-(iOwnerWidth / 2) - 1));
        EXPECT_EQ(pTail->xEnd, float(iOwnerWidth / 2 + 1));
        EXPECT_EQ(pTail->yEnd, float(iNameHeight + Height(pTail->pOwnerTextInstance) + 4));
    }

    Tails().ShowItemTextTail(3);
    Tails().UpdateShowingTextTail();
    Tails().ArrangeTextTail();
    // With an owner the two lines share the tail: the owner takes the tail's own y and the item
    // name goes 15 pixels below it.
    EXPECT_EQ(pTail->pOwnerTextInstance->GetPositionY(), pTail->y);
    EXPECT_EQ(pTail->pTextInstance->GetPositionY(), pTail->y + 15.0f);
    EXPECT_EQ(pTail->pTextInstance->GetPositionX(), pTail->x);

    Tails().SetItemTextTailOwner(3, "");
    EXPECT_EQ(pTail->pOwnerTextInstance, nullptr);
    EXPECT_EQ(pTail->xStart, float(-(iNameWidth / 2) - 2));
    EXPECT_EQ(pTail->yEnd, float(iNameHeight));
    // Removing the owner resets the box at once, but the name text moves back to y only when the
    // tails are arranged again.
    Tails().ArrangeTextTail();
    EXPECT_EQ(pTail->pTextInstance->GetPositionY(), pTail->y);
}

TEST_F(TextTailTest, ShowAllShowsNamesOfLivingCharactersWithin3500)
{
    struct SCase
    {
        DWORD dwVID;
        // y is the same for each character, so the distance to the main one is just the difference
        // in x: 3400 and 3600 lie on either side of the limit.
        LONG lx;
        DWORD dwState;
        bool isShown;
    } cases[] = {
        {1, c_lCenter, 0, true},                                // the main character itself
        {2, c_lCenter + 3400, 0, true},                         // near
        {3, c_lCenter + 3600, 0, false},                        // too far
        {4, c_lCenter + 100, CInstanceBase::STATE_DEAD, false}, // dead
        {5, c_lCenter - 200, 0, true},                          // near, on the other side
    };
    for (const SCase& c : cases)
        Spawn(c.dwVID, c.lx, c_lCenter, c.dwState);
    // Distances are measured from the main character, so it has to be set before the frame runs.
    m_characters.SetMainInstance(1);
    for (const SCase& c : cases)
        Tails().RegisterCharacterTextTail(0, c.dwVID, White());

    Frame();
    for (const SCase& c : cases)
    {
        const STextTail* pTail = Tails().FindCharacterTextTail(c.dwVID);
        ASSERT_NE(pTail, nullptr);
        EXPECT_EQ(pTail->isShowing, c.isShown) << c.dwVID;
    }
    // Characters 1, 2 and 5. The two that are not shown stay registered, which is why the map
    // count below is still 5.
    EXPECT_EQ(Tails().GetCharacterShowingList().size(), 3u);
    EXPECT_NE(Info(Tails()).find("ChrTail (Map 5, List 3)"), std::string::npos) << Info(Tails());
}

TEST_F(TextTailTest, NameSitsSeventeenPixelsAboveTheBubbleText)
{
    Spawn(1);
    Spawn(2, c_lCenter + 300);
    m_characters.SetMainInstance(1);
    for (DWORD dwVID : {1u, 2u})
        Tails().RegisterCharacterTextTail(0, dwVID, White());
    Tails().RegisterChatTail(1, "hello there");
    Tails().RegisterInfoTail(2, "an info line");

    // The speaker's name is shown by the distances step, whatever the show step decides.
    Tails().HideAllTextTail();
    // Character 1 speaks, so its name is turned on here; character 2 has an info text, whose
    // cleared name flag leaves its name hidden.
    Tails().UpdateAllTextTail();
    EXPECT_TRUE(Tails().FindCharacterTextTail(1)->isShowing);
    EXPECT_FALSE(Tails().FindCharacterTextTail(2)->isShowing);

    Tails().ShowAllTextTail();
    Tails().UpdateShowingTextTail();
    EXPECT_EQ(Tails().FindCharacterTextTail(1)->y, Tails().FindChatTail(1)->y - 17.0f);
    // An info text leaves the name where its projection puts it.
    EXPECT_NE(Tails().FindCharacterTextTail(2)->y, Tails().FindChatTail(2)->y - 17.0f);

    Tails().ArrangeTextTail();
    // The first check compares the tails' own positions; this one makes sure the drawn texts keep
    // the 17 pixel gap after the arrangement.
    EXPECT_EQ(Tails().FindCharacterTextTail(1)->pTextInstance->GetPositionY(),
              Tails().FindChatTail(1)->pTextInstance->GetPositionY() - 17.0f);
}

TEST_F(TextTailTest, NameLineLaysOutGuildTitleAndLevel)
{
    // Answers the guild lookups of the registrations below, so it must outlive them.
    CNamedGuild kGuild;
    Spawn(1);
    m_characters.SetMainInstance(1);
    Tails().RegisterCharacterTextTail(5, 1, White());
    Tails().RegisterCharacterTextTail(6, 1, White()); // replaces: no guild name, so "Noname"
    const STextTail* pTail = Tails().FindCharacterTextTail(1);
    ASSERT_NE(pTail->pGuildNameTextInstance, nullptr);
    EXPECT_EQ(pTail->pGuildNameTextInstance->GetValueStringReference(), "Noname");
    // Registering again under VID 1 leaves one entry, and registering alone shows nothing.
    EXPECT_NE(Info(Tails()).find("ChrTail (Map 1, List 0)"), std::string::npos);

    Tails().RegisterCharacterTextTail(5, 1, White());
    // The registration replaced the record, so the earlier pointer is stale and has to be fetched
    // again.
    pTail = Tails().FindCharacterTextTail(1);
    EXPECT_EQ(pTail->pGuildNameTextInstance->GetValueStringReference(), "Wolves");
    ASSERT_NE(pTail->pMarkInstance, nullptr);
    EXPECT_EQ(pTail->pMarkInstance->GetWidth(), 0) << "no guild-mark manager: no image";

    // Alpha 0.2 is passed on purpose: the colour check below expects FF, so the title takes only
    // red, green and blue from the caller.
    Tails().AttachTitle(1, "Chivalric", D3DXCOLOR(0.0f, 1.0f, 1.0f, 0.2f));
    Tails().AttachLevel(1, "Lv 12");
    Frame();
    ASSERT_TRUE(pTail->isShowing);
    // The line is laid out leftwards from the name. With a name 40 wide and a title 30 wide, the
    // title is placed at x - 20 and the level at x - 20 - 30 = x - 50.
    const int iHalfName = Width(pTail->pTextInstance) / 2;
    const int iTitleWidth = Width(pTail->pTitleTextInstance);
    EXPECT_EQ(pTail->pTitleTextInstance->GetColor(), 0xFF00FFFFu) << "the title is opaque";
    EXPECT_EQ(pTail->pTitleTextInstance->GetPositionX(), pTail->x - float(iHalfName));
    EXPECT_EQ(pTail->pLevelTextInstance->GetPositionX(), pTail->x - float(iHalfName) - float(iTitleWidth));
    // The name moves 8 pixels to the right with both title and level; at the end of the test, with
    // the level alone, it moves 4.
    EXPECT_EQ(pTail->pTextInstance->GetPositionX(), pTail->x + 8.0f);
    EXPECT_EQ(pTail->pGuildNameTextInstance->GetPositionX(), pTail->x + 1.0f);
    EXPECT_EQ(pTail->pGuildNameTextInstance->GetPositionY(), pTail->y - 15.0f);

    // The title switch gates titles and levels; off, a detach leaves the title.
    CPythonTextTail::EnablePKTitle(false);
    // With the switch off the call does nothing, so the title survives until the switch is on
    // again.
    Tails().DetachTitle(1);
    EXPECT_NE(pTail->pTitleTextInstance, nullptr);
    CPythonTextTail::EnablePKTitle(true);
    Tails().DetachTitle(1);
    EXPECT_EQ(pTail->pTitleTextInstance, nullptr);
    Tails().ArrangeTextTail();
    EXPECT_EQ(pTail->pTextInstance->GetPositionX(), pTail->x + 4.0f);
}

TEST_F(TextTailTest, PickSelectsTheItemUnderTheCursorUntilTheNextArrangement)
{
    Tails().RegisterItemTextTail(40, "Ring", Ground());
    // The second item lies 600 units away, so the two names do not overlap and a point on one
    // cannot hit the other.
    Tails().RegisterItemTextTail(41, "Ring", Ground(float(c_lCenter) + 600.0f));
    Tails().ShowAllTextTail();
    Tails().UpdateShowingTextTail();
    Tails().ArrangeTextTail();
    const STextTail* pTail = Tails().FindItemTextTail(41);
    // Kept before the pick, which recolours the text, to prove that the next arrangement restores
    // it.
    const DWORD dwWhite = pTail->pTextInstance->GetColor();

    EXPECT_EQ(Tails().Pick(int(pTail->x), int(pTail->y + 1.0f)), 41);
    // A text instance turns the float colour into a DWORD for the comparison, so the test does not
    // repeat that rounding by hand.
    CGraphicTextInstance kGreen;
    kGreen.SetColorRGBA(0.1f, 0.9f, 0.1f, 1.0f);
    EXPECT_EQ(pTail->pTextInstance->GetColor(), kGreen.GetColor());
    // xEnd is relative to x, so this point is one pixel past the right edge.
    EXPECT_EQ(Tails().Pick(int(pTail->x + pTail->xEnd) + 1, int(pTail->y)), -1);

    Tails().ArrangeTextTail();
    EXPECT_EQ(pTail->pTextInstance->GetColor(), dwWhite);
    EXPECT_EQ(dwWhite, 0xFFFFFFFFu);

    // Hidden tails are still picked at their last position.
    Tails().HideAllTextTail();
    EXPECT_EQ(Tails().Pick(int(pTail->x), int(pTail->y + 1.0f)), 41);
}

TEST_F(TextTailTest, RemovedTailsLeaveTheShowingListsAtOnce)
{
    Spawn(1);
    m_characters.SetMainInstance(1);
    Tails().RegisterCharacterTextTail(0, 1, White());
    Tails().RegisterItemTextTail(10, "Axe", Ground());
    Tails().RegisterItemTextTail(11, "Bow", Ground());
    Tails().UpdateAllTextTail();
    Tails().ShowAllTextTail();
    ASSERT_EQ(Tails().GetItemShowingList().size(), 2u);

    Tails().DeleteItemTextTail(10);
    Tails().DeleteCharacterTextTail(1);
    EXPECT_TRUE(Tails().GetCharacterShowingList().empty());
    ASSERT_EQ(Tails().GetItemShowingList().size(), 1u);
    // The freed record is taken again at once: it must not come back listed twice.
    Tails().RegisterItemTextTail(12, "Cap", Ground());
    // If the deletion left a showing mark or a list entry on the reused record, the list would not
    // come to exactly 2, Bow and Cap.
    Tails().ShowItemTextTail(12);
    EXPECT_EQ(Tails().GetItemShowingList().size(), 2u);

    // Adds up both kinds of draw call, so the check does not depend on which one the text is drawn
    // with.
    auto draws = [this] { return Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitiveUP"); };
    const size_t uBefore = draws();
    // Runs a whole frame over the lists after the deletions; a removed tail still listed would be
    // used here.
    Tails().UpdateShowingTextTail();
    Tails().ArrangeTextTail();
    Tails().Render();
    EXPECT_GT(draws(), uBefore);
    // The pool counts the records made, not those in use: the name, Axe and Bow made 3, and Cap
    // took a freed one.
    EXPECT_EQ(Info(Tails()), "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 2, List 2), Pool 3");

    // Both were deleted above. A second deletion changes nothing but leaves a line in the log.
    Tails().DeleteItemTextTail(10);
    Tails().DeleteCharacterTextTail(1);
    const std::string stLog = m_log->LogText();
    EXPECT_NE(stLog.find(" CPythonTextTail::DeleteItemTextTail - None Item Text Tail"), std::string::npos) << stLog;
    EXPECT_NE(stLog.find("CPythonTextTail::DeleteCharacterTextTail - Find VID[1] Error"), std::string::npos) << stLog;
}

TEST_F(TextTailTest, DeletingACharacterTakesItsChatTailWithItAndQuietlyWithoutAName)
{
    Spawn(1);
    Spawn(2);
    Tails().RegisterCharacterTextTail(0, 1, White());
    Tails().RegisterChatTail(1, "bye");
    Tails().RegisterChatTail(2, "unseen");
    // Character 2 never had a name tail, so its bubble is removed separately below; for character
    // 1 this one call takes both.
    Tails().DeleteCharacterTextTail(1);
    EXPECT_FALSE(Tails().IsChat(1));

    // Comparing the whole log before and after shows that no line was written, whatever its
    // wording.
    const std::string stBefore = m_log->LogText();
    Tails().DeleteChatTail(2);
    EXPECT_FALSE(Tails().IsChat(2));
    EXPECT_EQ(m_log->LogText(), stBefore);
}

TEST_F(TextTailTest, ACharacterChattingUnderANewVidTakesThatBubbleWithIt)
{
    CInstanceBase* pkInst = Spawn(5);
    ASSERT_TRUE(pkInst);
    // The label stays under its first VID; the bubble comes under the new one.
    pkInst->SetVirtualID(6);
    // The instance is now found under 5 and under 6, so bubbles can be made for it under both
    // VIDs.
    m_characters.instances[6] = pkInst;
    Tails().RegisterChatTail(6, "hi");
    Tails().RegisterChatTail(5, "old");
    ASSERT_TRUE(Tails().IsChat(6));
    // The instance itself now reports only VID 6, so the label's VID 5 must also be followed for
    // both bubbles to go.
    pkInst->Destroy();
    EXPECT_FALSE(Tails().IsChat(6));
    EXPECT_FALSE(Tails().IsChat(5));
    // Takes the extra key out again, leaving the instance in the map once, under 5.
    m_characters.instances.erase(6);
}

TEST_F(TextTailTest, ClearAndReRegistrationKeepThePoolsBalanced)
{
    CNamedGuild kGuild;
    // Capacity less free entries gives what is in use. The pools belong to the classes and may
    // hold entries from elsewhere, so the test compares differences from a baseline.
    auto outstanding = []
    {
        return std::pair(CGraphicTextInstance::GetPoolCapacity() - CGraphicTextInstance::GetPoolFreeCount(),
                         CGraphicMarkInstance::GetPoolCapacity() - CGraphicMarkInstance::GetPoolFreeCount());
    };
    const auto before = outstanding();
    Spawn(1);
    Tails().RegisterCharacterTextTail(5, 1, White());
    Tails().AttachTitle(1, "T", White());
    Tails().AttachLevel(1, "L");
    Tails().RegisterChatTail(1, "x");
    Tails().RegisterItemTextTail(9, "Gem", Ground());
    Tails().RegisterItemTextTail(9, "Gem", Ground()); // replaced, not leaked
    Tails().SetItemTextTailOwner(9, "Al");
    Tails().ShowAllTextTail();
    EXPECT_EQ(Info(Tails()), "TextTail: ChatTail 1, ChrTail (Map 1, List 1), ItemTail (Map 1, List 1), Pool 3");
    // Seven texts: name, guild name, title, level, chat, item name and owner. The single mark
    // belongs to the guild of character 1.
    EXPECT_EQ(outstanding(), std::pair(before.first + 7, before.second + 1));

    Tails().Clear();
    EXPECT_EQ(Info(Tails()), "TextTail: ChatTail 0, ChrTail (Map 0, List 0), ItemTail (Map 0, List 0), Pool 0");
    EXPECT_EQ(outstanding(), before) << "every text and mark went back to its pool";
}
} // namespace
