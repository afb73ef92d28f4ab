/*
 * Checks the chat from appended line to board and whisper window. Lines go into one shared
 * history, and each board, known by its id, lists the lines that its type mask, height, step and
 * end position let through. Arranging rebuilds that list, while Update ages, colours and places
 * the listed lines, so most tests append, then arrange or update, then read the result. Two clocks
 * are set by hand: application.fNow for the age of lines and timer for delayed ones. Appended
 * lines carry running numbers as text, so a list such as "4 5 6" shows which lines are listed.
 */
#include "tests/features/ChatFixture.h"

#include <cmath>
#include <limits>

namespace
{
using CPythonChatTest = testsupport::ChatFixture;
constexpr int c_iView = 0, c_iLog = 1;

TEST_F(CPythonChatTest, TheHistoryKeepsThreeHundredLinesAndNoBoardListsADroppedOne)
{
    chat.CreateChatSet(c_iView);
    chat.CreateChatSet(c_iLog);
    chat.SetBoardState(c_iLog, CPythonChat::BOARD_STATE_LOG);
    Append(300);
    // At exactly 300 lines nothing has been dropped yet; the next line is the one that pushes out
    // the oldest.
    ASSERT_EQ(chat.GetVisibleLineCount(c_iView), 300);
    // Kept only to compare addresses later. The line is dropped by the next append, so this
    // pointer must not be followed after that.
    const CPythonChat::SChatLine* pOldest = chat.GetHistory().front();

    Append(1);
    EXPECT_EQ(chat.GetHistory().size(), 300u);
    EXPECT_EQ(chat.GetLineCount(c_iView), 300);
    EXPECT_EQ(Text(chat.GetHistory().front()), "2");
    // Both boards are checked because a dropped line has to leave every board's list, whatever its
    // state, or a board would hold a pointer to a line no longer in the history.
    for (int iID : {c_iView, c_iLog})
    {
        EXPECT_EQ(chat.GetVisibleLineCount(iID), 300);
        EXPECT_EQ(Text(Visible(iID).front()), "2");
        // The begin and end come from two calls, so Visible has to give access to the board's own
        // list and not a copy of it.
        EXPECT_EQ(std::count(Visible(iID).begin(), Visible(iID).end(), pOldest), 0);
    }
}

TEST_F(CPythonChatTest, AMaskTakesEffectAtTheNextArrangement)
{
    chat.CreateChatSet(c_iView);
    // High enough for all lines, so only the mask decides what is listed.
    chat.SetHeight(c_iView, 1000);
    Append(2, CPythonChat::CHAT_TYPE_TALKING);
    Append(1, CPythonChat::CHAT_TYPE_INFO);
    chat.DisableChatMode(c_iView, CPythonChat::CHAT_TYPE_INFO);
    EXPECT_EQ(VisibleTexts(c_iView), "1 2");
    EXPECT_EQ(chat.GetLineCount(c_iView), 2);

    // A view board lists an added line of a hidden type until it is arranged again.
    Append(1, CPythonChat::CHAT_TYPE_INFO);
    EXPECT_EQ(VisibleTexts(c_iView), "1 2 4");
    chat.ArrangeShowingChat(c_iView);
    EXPECT_EQ(VisibleTexts(c_iView), "1 2");

    chat.ToggleChatMode(c_iView, CPythonChat::CHAT_TYPE_INFO);
    EXPECT_EQ(VisibleTexts(c_iView), "1 2 3 4");
    // Types outside the mask change nothing; lines of such types are never shown.
    for (int iType : {9, -1, std::numeric_limits<int>::min()})
    {
        chat.DisableChatMode(c_iView, iType);
        chat.ToggleChatMode(c_iView, iType);
    }
    Append(1, 9);
    Append(1, -1);
    chat.ArrangeShowingChat(c_iView);
    EXPECT_EQ(VisibleTexts(c_iView), "1 2 3 4");
    // The history now has six lines, but those of types 9 and -1 count neither as listed nor as
    // lines of the board.
    EXPECT_EQ(chat.GetLineCount(c_iView), 4);
}

TEST_F(CPythonChatTest, ViewBoardsFadeOldAndSurplusLines)
{
    chat.CreateChatSet(c_iView);
    Append(6);
    chat.Update(c_iView);
    std::vector<float> alphas;
    for (auto* pLine : Visible(c_iView))
        alphas.push_back(pLine->aColor[c_iView].a);
    // All six lines are equally new, so age plays no part: the newest four stay at full alpha and
    // the two before them lose a tenth in one update. The alpha is indexed by board id.
    EXPECT_EQ(alphas, (std::vector<float>{0.9f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(chat.GetVisibleLineCount(c_iView), 6);

    // A lone line: nothing before 5 s, then it loses a tenth a frame and leaves at the 22nd (0.9^22 < 0.1).
    chat.Destroy();
    chat.CreateChatSet(c_iView);
    // The line is stamped with 100, so 104.9 is an age of 4.9 s, still untouched, and 105 is the 5
    // s at which fading begins.
    application.fNow = 100.0f;
    Append(1);
    application.fNow = 104.9f;
    chat.Update(c_iView);
    EXPECT_EQ(Visible(c_iView).front()->aColor[c_iView].a, 1.0f);
    application.fNow = 105.0f;
    // After 21 updates the alpha is about 0.109, still above 0.1, so the line must be listed; the
    // next one brings it to about 0.098.
    for (int i = 1; i <= 21; ++i)
        chat.Update(c_iView);
    ASSERT_EQ(chat.GetVisibleLineCount(c_iView), 1);
    EXPECT_NEAR(Visible(c_iView).front()->aColor[c_iView].a, std::pow(0.9f, 21.0f), 1e-5);
    chat.Update(c_iView);
    EXPECT_EQ(chat.GetVisibleLineCount(c_iView), 0);
    // Fading takes a line off the board only. It stays in the history, from which an arrangement
    // can list it again.
    EXPECT_EQ(chat.GetHistory().size(), 1u);
}

TEST_F(CPythonChatTest, CloseMakesListedLinesOldAtOnce)
{
    chat.CreateChatSet(c_iView);
    application.fNow = 50.0f;
    Append(1);
    chat.Close();
    // The clock has not moved and a lone line is no surplus, so the fade to 0.9 can come only from
    // Close. The board and its line are still there afterwards.
    chat.Update(c_iView);
    EXPECT_FLOAT_EQ(Visible(c_iView).front()->aColor[c_iView].a, 0.9f);
}

TEST_F(CPythonChatTest, ArrangementFitsTheHeightAndFollowsTheEndPosition)
{
    chat.CreateChatSet(c_iView);
    Append(20);
    chat.SetHeight(c_iView, 100);
    chat.ArrangeShowingChat(c_iView);
    // 12, 27, ... 102 are below 115: seven lines, the newest.
    EXPECT_EQ(VisibleTexts(c_iView), "14 15 16 17 18 19 20");

    // Equal positions do not arrange again: the view board keeps an added line beyond the fit.
    chat.SetEndPos(c_iView, 1.5f);
    // 1.5 is held to the upper end of 0 to 1. That is the position the board already had, so
    // nothing is arranged.
    EXPECT_EQ(chat.GetChatSetPtr(c_iView)->m_fEndPos, 1.0f);
    Append(1);
    chat.SetEndPos(c_iView, 1.0f);
    EXPECT_EQ(chat.GetVisibleLineCount(c_iView), 8);
    chat.SetEndPos(c_iView, 0.0f);
    EXPECT_EQ(VisibleTexts(c_iView), "2 3 4 5 6 7 8");
    // NaN is not stored, so later arithmetic on the position never meets it.
    chat.SetEndPos(c_iView, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(chat.GetChatSetPtr(c_iView)->m_fEndPos, 0.0f);
}

TEST_F(CPythonChatTest, HostileSizesAndStepsStayBounded)
{
    chat.CreateChatSet(c_iView);
    Append(5);
    chat.SetStep(c_iView, 0);
    // A step of zero does not stick, which matters because the fit of an edit board divides the
    // height by the step.
    EXPECT_EQ(chat.GetLineStep(c_iView), 15);
    const int c_iMin = std::numeric_limits<int>::min(), c_iMax = std::numeric_limits<int>::max();
    // Pairs that strain the arithmetic: the largest values could overflow sums, and the smallest
    // int divided by -1 has no int result. Negative heights and steps must also end the fitting
    // loop.
    for (auto [iHeight, iStep] : {std::pair{c_iMax, c_iMax}, {c_iMin, -1}, {c_iMin, c_iMin}, {100, -15}, {-5, 3}})
    {
        SCOPED_TRACE(std::to_string(iHeight) + " " + std::to_string(iStep));
        chat.SetHeight(c_iView, iHeight);
        chat.SetStep(c_iView, iStep);
        // Every board state is run with each pair, since states arrange and fade lines in
        // different ways.
        for (int iState : {0, 1, 2})
        {
            chat.SetBoardState(c_iView, iState);
            chat.Update(c_iView);
        }
        // Which lines remain is left open for such sizes; only the upper bound of the five
        // appended lines matters.
        EXPECT_LE(chat.GetVisibleLineCount(c_iView), 5);
    }
}

TEST_F(CPythonChatTest, EditBoardsFadeTheOldestLinesInSteps)
{
    chat.CreateChatSet(c_iView);
    chat.SetHeight(c_iView, 30);
    Append(6);
    chat.SetBoardState(c_iView, CPythonChat::BOARD_STATE_EDIT);
    // The fit runs 12, 27, 42, all below 30 + 15 = 45, so three lines are listed.
    ASSERT_EQ(VisibleTexts(c_iView), "4 5 6");
    // k = 3 - (30 / 15 + 1) + 2 = 2: the alphas tend to 0, 1/2 and 1.
    for (int i = 0; i < 300; ++i)
        chat.Update(c_iView);
    EXPECT_NEAR(Visible(c_iView)[0]->aColor[c_iView].a, 0.0f, 1e-3);
    EXPECT_NEAR(Visible(c_iView)[1]->aColor[c_iView].a, 0.5f, 1e-3);
    EXPECT_NEAR(Visible(c_iView)[2]->aColor[c_iView].a, 1.0f, 1e-3);
    // An edit board arranges on every added line.
    Append(1);
    EXPECT_EQ(VisibleTexts(c_iView), "5 6 7");
}

TEST_F(CPythonChatTest, LinesStackUpwardNewestLowest)
{
    chat.CreateChatSet(c_iLog);
    chat.SetBoardState(c_iLog, CPythonChat::BOARD_STATE_LOG);
    chat.SetPosition(c_iLog, 10, 200);
    chat.SetStep(c_iLog, 20);
    Append(3);
    chat.Update(c_iLog);
    std::vector<float> ys;
    for (auto* pLine : Visible(c_iLog))
    {
        EXPECT_EQ(pLine->Instance.GetPositionX(), 10.0f);
        ys.push_back(pLine->Instance.GetPositionY());
    }
    // The lowest line sits one step above the board's y: 200 - 20 = 180 for the newest, then 160
    // and 140. The list runs from oldest to newest, so the y values rise.
    EXPECT_EQ(ys, (std::vector<float>{140.0f, 160.0f, 180.0f}));
}

TEST_F(CPythonChatTest, ChatColours)
{
    const DWORD c_adwDefault[] = {0xFFFFFFFF, 0xFFFFC8C8, 0xFFFFE6BA, 0xFF8AFFF2, 0xFFE7D8FF,
                                  0xFFA8FFD5, 0xFFA8FFD5, 0xFF4AE14A, 0xFFFFE6BA};
    for (int iType = 0; iType < 9; ++iType)
        EXPECT_EQ(chat.GetChatColor(iType), c_adwDefault[iType]) << iType;
    // Types outside the nine share one fallback colour, so a bad type from a caller is still
    // drawable.
    EXPECT_EQ(chat.GetChatColor(9), 0xFF0000FFu);
    EXPECT_EQ(chat.GetChatColor(-1), 0xFF0000FFu);

    // Channels are held to 0 to 255: 255, 128 and -7 become FF, 80 and 00, with full alpha. The
    // call for type 9 that follows changes nothing.
    chat.SetChatColor(3, 255, 128, -7);
    chat.SetChatColor(9, 1, 2, 3);
    EXPECT_EQ(chat.GetChatColor(3), 0xFFFF8000u);
    chat.CreateChatSet(c_iView);
    chat.CreateChatSet(7);
    Append(1, 3);
    chat.Update(c_iView);
    EXPECT_EQ(Visible(c_iView).front()->Instance.GetColor(), 0xFFFF8000u);
    // Boards past 2 share one colour record.
    chat.Update(7);
    // Both boards list the same line object, and each Update writes its own colour into it. The
    // colour must therefore be read right after the Update of the board in question.
    EXPECT_EQ(Visible(7).front()->Instance.GetColor(), 0xFFFF0000u);

    chat.Destroy();
    // Destroy also brings back the default colours.
    EXPECT_EQ(chat.GetChatColor(3), 0xFF8AFFF2u);
}

TEST_F(CPythonChatTest, DelayedLinesArriveAtTheFirstUpdateAfterTheirTime)
{
    struct SCase
    {
        DWORD dwStart;
        int iDelay;
    };
    // The second case wraps: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits. The third has a negative delay,
    // so its line is due from the start.
    for (const SCase c : {SCase{1000, 0}, SCase{0xFFFFFFF0u, 0x20}, SCase{5, -10}})
    {
        SCOPED_TRACE(c.dwStart);
        // Destroy keeps delayed lines, so each round must have delivered its own before the next
        // begins; the waiting count of 0 at the end checks that.
        chat.Destroy();
        timer.ResetCurrentTime();
        timer.Adjust(c.dwStart);
        chat.AppendChatWithDelay(1, "later", c.iDelay);
        EXPECT_TRUE(chat.GetHistory().empty());
        chat.CreateChatSet(c_iView);
        const DWORD dwDue = c.dwStart + DWORD(c.iDelay);
        if (c.iDelay >= 0)
        {
            timer.ResetCurrentTime();
            // The timer is set back to 0 and moved to exactly the due time. The line must still
            // wait, as it arrives only when the time has passed.
            timer.Adjust(dwDue);
            chat.Update(c_iView);
            EXPECT_TRUE(chat.GetHistory().empty());
            chat.Update(12345); // no such board
            timer.Adjust(1);
            // The time is now one past due, but an Update for a board that does not exist delivers
            // nothing.
            chat.Update(12345);
            EXPECT_TRUE(chat.GetHistory().empty());
        }
        chat.Update(c_iView);
        ASSERT_EQ(chat.GetHistory().size(), 1u);
        EXPECT_EQ(Text(chat.GetHistory().front()), "later");
        EXPECT_EQ(chat.GetHistory().front()->iType, 1);
        EXPECT_EQ(chat.GetWaitingChatCount(), 0u);
    }
}

TEST_F(CPythonChatTest, DestroyKeepsTheIgnoreSetAndDelayedLines)
{
    chat.CreateChatSet(c_iView);
    chat.SetPosition(c_iView, 5, 6);
    Append(2);
    // Creating a board that exists is no reset: its lines and its position stay.
    chat.CreateChatSet(c_iView);
    EXPECT_EQ(chat.GetVisibleLineCount(c_iView), 2);
    EXPECT_EQ(chat.GetChatSetPtr(c_iView)->m_ix, 5);

    chat.IgnoreCharacter("Bob");
    chat.IgnoreCharacter("Ann");
    // Ignoring a name a second time takes it off again, so Ann ends up not ignored. Names are
    // compared with their case.
    chat.IgnoreCharacter("Ann");
    chat.AppendChatWithDelay(0, "x", 100);
    chat.AppendWhisper(0, "Bob", "hi");
    chat.Destroy();
    EXPECT_TRUE(chat.IsIgnoreCharacter("Bob"));
    EXPECT_FALSE(chat.IsIgnoreCharacter("Ann"));
    EXPECT_FALSE(chat.IsIgnoreCharacter("bob"));
    EXPECT_EQ(chat.GetWaitingChatCount(), 1u);
    EXPECT_EQ(chat.GetWhisperCount(), 0u);
    EXPECT_EQ(chat.GetChatSetPtr(c_iView), nullptr);
    EXPECT_EQ(chat.GetLineCount(c_iView), 0);
    EXPECT_TRUE(chat.GetHistory().empty());
}

TEST_F(CPythonChatTest, WithoutADefaultFontTheLineIsDroppedWithALogLine)
{
    testsupport::SyserrCapture syserr;
    fontSource.bHasFonts = false;
    // Without the reset a default font found earlier could still be used, and the lines would not
    // be dropped.
    default_font::Reset();
    chat.CreateChatSet(c_iView);
    chat.AppendChat(0, "lost");
    chat.AppendWhisper(0, "Bob", "lost too");
    EXPECT_TRUE(chat.GetHistory().empty());
    EXPECT_EQ(chat.GetVisibleLineCount(c_iView), 0);
    EXPECT_TRUE(syserr.Has("CPythonChat::AppendChat - CANNOT_FIND_DEFAULT_FONT"));
    EXPECT_TRUE(syserr.Has("CWhisper::AppendChat - CANNOT_FIND_DEFAULT_FONT"));
}

TEST_F(CPythonChatTest, TheChatIsTheAbstractChat)
{
    ASSERT_EQ(IAbstractChat::InstancePtr(), static_cast<IAbstractChat*>(&chat));
    ASSERT_EQ(CPythonChat::InstancePtr(), &chat);
    // Called through the interface to show that it lands in the same chat object.
    IAbstractChat::GetSingleton().AppendChat(2, "notice");
    EXPECT_EQ(Text(chat.GetHistory().back()), "notice");
}

// ---- whispers ----

TEST_F(CPythonChatTest, WhisperTypesChooseFontAndColour)
{
    struct SCase
    {
        int iType;
        DWORD dwColor;
        CGraphicText* pFont;
    };
    for (const SCase c : {SCase{5, 0xFFFFA100, &italic}, SCase{255, 0xFFFFC8C8, &font}, SCase{0, 0xFFFFFFFF, &font}})
    {
        chat.AppendWhisper(c.iType, "Bob", "x");
        CWhisper* pWhisper = nullptr;
        ASSERT_TRUE(chat.GetWhisper("Bob", &pWhisper));
        const CGraphicTextInstance& rLine = pWhisper->GetLine(pWhisper->GetLineCount() - 1).Instance;
        EXPECT_EQ(rLine.GetColor(), c.dwColor) << c.iType;
        ASSERT_EQ(rLine.GetGlyphs().size(), 1u);
        // Glyphs are compared by address in the expected font's own texture, which tells italic
        // from normal where the letter alone could not.
        EXPECT_EQ(rLine.GetGlyphs()[0], c.pFont->GetFontTexturePointer()->GetCharacterInfo(1252, u'x')) << c.iType;
    }
    CWhisper* pWhisper = nullptr;
    EXPECT_FALSE(chat.GetWhisper("Ann", &pWhisper));
    // A second create keeps the conversation and its lines.
    chat.CreateWhisper("Bob");
    ASSERT_TRUE(chat.GetWhisper("Bob", &pWhisper));
    // One line from each of the three cases above.
    EXPECT_EQ(pWhisper->GetLineCount(), 3u);
    chat.ClearWhisper("Bob");
    // Clearing removes the whole conversation, not just its lines.
    EXPECT_FALSE(chat.GetWhisper("Bob", &pWhisper));
    // Conversations come back from the pool with the default box.
    pWhisper->SetBoxSize(10.0f, 10.0f);
    EXPECT_EQ(chat.CreateWhisper("Ann")->GetWidth(), 300.0f);
}

TEST_F(CPythonChatTest, WhisperRenderStartStaysWithinTheLines)
{
    CWhisper* pWhisper = chat.CreateWhisper("Bob");
    // -1 stands for nothing to draw, here because there are no lines.
    EXPECT_EQ(pWhisper->GetRenderStartLine(0.0f, 0.0f), -1);
    for (int i = 0; i < 10; ++i)
        pWhisper->AppendChat(0, "|Hitem:1|h[link]|h"); // a link: drawing tests it against the mouse
    const float c_fInf = std::numeric_limits<float>::infinity(), c_fNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr long long c_lAny = -2; // a hostile box: any start within the lines, or none
    struct SCase
    {
        float fPosition, fWidth, fHeight, fx;
        long long lStart;
    };
    // 120 / 15 - 1 = 7 lines fit: start = 6 + (10 - 7) * position, kept to the last line.
    for (const SCase c :
         {SCase{1.5f, 300, 120, 0, 9}, SCase{1.0f, 300, 120, 0, 9}, SCase{0.0f, 300, 120, 0, 6},
          SCase{-5.0f, 300, 120, 0, -1}, SCase{c_fNaN, 300, 120, 0, -1}, SCase{1.0f, 300, 1e30f, 0, 9},
          SCase{1.0f, 300, -1e30f, 0, c_lAny}, SCase{0.0f, 300, c_fInf, 0, -1}, SCase{1.0f, c_fNaN, 120, 0, -1},
          SCase{1.0f, 300, 120, c_fInf, -1}, SCase{1.0f, 3e38f, 3e38f, -3e38f, 9}})
    {
        SCOPED_TRACE(std::to_string(c.fPosition) + " " + std::to_string(c.fHeight));
        pWhisper->SetBoxSize(c.fWidth, c.fHeight);
        pWhisper->SetPosition(c.fPosition);
        const long long lStart = pWhisper->GetRenderStartLine(c.fx, 0.0f);
        if (c.lStart == c_lAny)
            EXPECT_TRUE(lStart >= -1 && lStart <= 9) << lStart;
        else
            EXPECT_EQ(lStart, c.lStart);
        // Drawing runs for every case as well, since it uses the start line to index the lines and
        // must cope with the same boxes.
        pWhisper->Render(c.fx, 0.0f);
    }
}
} // namespace
