/*
 * Tests CIME's edit line and its answers to input method messages. CTestIME is both the IME and
 * its own event sink, so a test can type into it and then read which events it raised. The fixture
 * starts with a Korean layout, capture on and a limit of 100. Tests put candidates, compositions
 * or results into platform::imm, call the matching message handler directly and check text, cursor
 * and counters. The colour tags and code page tags inside the text explain many of the expected
 * numbers.
 */
#include "foundation/codepage/CodePage.h"
#include "foundation/ime/IME.h"
#include "foundation/window/MSWindow.h"
#include "platform/CodePage.h"
#include "platform/ime/TextServices.h"
#include "platform/window/Clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The low word is the Windows language identifier, which decides the code page: 0x0412 gives 949,
// 0x0409 gives 1252 and 0x0401 gives 1256.
constexpr DWORD kKorean = 0x04120412;
constexpr DWORD kEnglish = 0x04090409;
constexpr DWORD kJapanese = 0x04110411;
constexpr DWORD kArabic = 0x04010401;

class CTestIME : public CIME, public IIMEEventSink
{
public:
    CTestIME() { SetEventSink(this); }
    // Unregisters before the CIME part is destroyed, so no event can reach a sink that is already
    // gone.
    ~CTestIME() override { SetEventSink(nullptr); }

    // Records each key offered, then claims only Enter (13) as handled.
    bool OnProcessKey(int iChar, LPARAM) override
    {
        m_offered.push_back(iChar);
        return iChar == 13;
    }
    void OnUpdate() override { ++m_updates; }
    void OnChangeCodePage() override { ++m_codePageChanges; }
    void OnOpenCandidateList() override { ++m_candidateOpens; }
    void OnCloseCandidateList() override { ++m_candidateCloses; }
    void OnOpenReadingWnd() override { ++m_readingOpens; }
    void OnCloseReadingWnd() override { ++m_readingCloses; }

    void Type(std::string_view keys)
    {
        // The cast to BYTE keeps bytes of 0x80 and above from being sign-extended where char is
        // signed.
        for (char c : keys)
            WMChar(m_hWnd, WM_CHAR, WPARAM(BYTE(c)), 0);
    }
    std::string Text()
    {
        std::string text;
        GetText(text);
        return text;
    }

    HWND m_hWnd = nullptr;
    std::vector<int> m_offered;
    int m_updates = 0, m_codePageChanges = 0, m_candidateOpens = 0, m_candidateCloses = 0;
    int m_readingOpens = 0, m_readingCloses = 0;
};

class IMETest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The platform state is global, so it is reset before anything uses it. The layout is set
        // before Initialize, which lets the IME start out in code page 949.
        platform::ResetWindows();
        platform::imm::Reset();
        platform::tsf::Install(false);
        platform::imm::SetKeyboardLayout(kKorean);
        ASSERT_TRUE(m_window.Create("ime"));
        m_ime = std::make_unique<CTestIME>();
        m_ime->m_hWnd = m_window.GetWindowHandle();
        ASSERT_TRUE(m_ime->Initialize(m_window.GetWindowHandle()));
        m_ime->EnableCaptureInput();
        m_ime->SetMax(100);
    }
    void TearDown() override
    {
        m_ime->DisableCaptureInput();
        // The IME goes before the window whose handle it holds. The clipboard is emptied because
        // its content would otherwise carry over into later tests.
        m_ime.reset();
        m_window.Destroy();
        platform::tsf::Install(false);
        platform::SetClipboardText(std::nullopt);
    }

    void ChangeLayout(DWORD hkl, std::string imeFile = {})
    {
        // Changes the layout first and then delivers the message by hand, so the handler finds the
        // new layout in place.
        platform::imm::SetKeyboardLayout(hkl, std::move(imeFile));
        m_ime->WMInputLanguage(m_ime->m_hWnd, WM_INPUTLANGCHANGE, 0, 0);
    }

    static std::string Cp949(std::u16string_view text)
    {
        std::string bytes;
        platform::UTF16ToMultiByte(949, text, bytes);
        return bytes;
    }

    CMSWindow m_window;
    std::unique_ptr<CTestIME> m_ime;
};

TEST_F(IMETest, ATypedBarIsInsertedTwiceAndTheCursorJumpsOverBoth)
{
    // A single '|' opens a tag such as |c or |r, so a typed one is stored doubled. The pair counts
    // as one step: the cursor goes from 3 to 1 and back. The two updates come from the two keys;
    // moving the cursor adds none.
    m_ime->Type("a|");
    EXPECT_EQ(m_ime->Text(), "a||");
    EXPECT_EQ(CIME::GetRawCursorPosition(), 3);
    m_ime->MoveLeft();
    EXPECT_EQ(CIME::GetRawCursorPosition(), 1);
    m_ime->MoveRight();
    EXPECT_EQ(CIME::GetRawCursorPosition(), 3);
    EXPECT_EQ(m_ime->m_updates, 2);
}

TEST_F(IMETest, AColourRunIsSkippedAndDeletedWhole)
{
    // The run is 13 long: 10 for |cFFFF0000, 1 for 'b' and 2 for |r. With the 'a' before it the
    // end is 14, and one step left lands on 1.
    const std::string text = "a|cFFFF0000b|r";
    m_ime->SetText(text.c_str(), int(text.size()));
    m_ime->MoveEnd();
    EXPECT_EQ(CIME::GetCursorPosition(), 2); // visible characters before the cursor
    m_ime->MoveLeft();
    EXPECT_EQ(CIME::GetRawCursorPosition(), 1);
    m_ime->MoveRight();
    EXPECT_EQ(CIME::GetRawCursorPosition(), 14);
    m_ime->MoveLeft();
    m_ime->Delete();
    EXPECT_EQ(m_ime->Text(), "a");

    m_ime->SetText(text.c_str(), int(text.size()));
    m_ime->SetCursorPosition(1); // the 'b' inside the run maps to the run's start
    EXPECT_EQ(CIME::GetRawCursorPosition(), 1);
    // -1 stands for the end of the text.
    m_ime->SetCursorPosition(-1);
    EXPECT_EQ(CIME::GetRawCursorPosition(), 14);
}

TEST_F(IMETest, BackspaceRemovesTheCharacterBeforeTheCursor)
{
    m_ime->Type("ab");
    m_ime->Type("\b");
    EXPECT_EQ(m_ime->Text(), "a");
    // At the start there is nothing before the cursor, so the backspace leaves the text as it is.
    m_ime->MoveHome();
    m_ime->Type("\b");
    EXPECT_EQ(m_ime->Text(), "a");
}

TEST_F(IMETest, NumberModeAndExceptKeysRefuseCharactersButStillUpdate)
{
    m_ime->SetNumberMode();
    m_ime->Type("x");
    EXPECT_EQ(m_ime->Text(), "");
    // The refused key still raised an update.
    EXPECT_EQ(m_ime->m_updates, 1);
    m_ime->Type("42");
    EXPECT_EQ(m_ime->Text(), "42");

    m_ime->SetStringMode();
    m_ime->AddExceptKey(u' ');
    m_ime->Type("a b");
    EXPECT_EQ(m_ime->Text(), "42ab");
    m_ime->ClearExceptKey();
    m_ime->Type(" ");
    EXPECT_EQ(m_ime->Text(), "42ab ");
    m_ime->Type("\xB0"); // a lead byte of 949 alone
    EXPECT_EQ(m_ime->Text(), "42ab ");
}

TEST_F(IMETest, WithoutCaptureKeysAreOfferedButNotInserted)
{
    m_ime->DisableCaptureInput();
    m_ime->Type("a\r\b");
    EXPECT_EQ(m_ime->Text(), "");
    // Backspace is missing from the list: without capture it is neither offered to the sink nor
    // applied.
    EXPECT_EQ(m_ime->m_offered, (std::vector<int>{'a', 13}));
    EXPECT_EQ(m_ime->m_updates, 0);
}

TEST_F(IMETest, ResultStringsAreRefusedWholeOverTheByteLimit)
{
    // The limit counts bytes of the code page, not characters: five syllables take 10 bytes, and
    // the sixth is dropped whole rather than cut.
    m_ime->SetMax(10);
    for (int i = 0; i < 6; ++i)
    {
        platform::imm::SetResult(u"\uAC00"); // one Hangul syllable, two bytes in 949
        m_ime->WMComposition(m_ime->m_hWnd, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    }
    EXPECT_EQ(m_ime->Text(), Cp949(u"\uAC00\uAC00\uAC00\uAC00\uAC00"));
    EXPECT_EQ(m_ime->Text().size(), 10u);
}

TEST_F(IMETest, TheUserMaximumCountsOnlyVisibleCharacters)
{
    // The run shows two characters, 'a' and 'b', although it is 14 long. 'c' makes three, and 'd'
    // is refused.
    m_ime->SetUserMax(3);
    const std::string text = "|cFFFF0000ab|r";
    m_ime->SetText(text.c_str(), int(text.size()));
    m_ime->MoveEnd();
    m_ime->Type("cd");
    EXPECT_EQ(m_ime->Text(), text + "c");
}

TEST_F(IMETest, CompositionSitsAtTheCursorWithItsTargetClause)
{
    m_ime->Type("xy");
    m_ime->MoveLeft();
    // Only the two middle characters are in the target clause, so it runs from 1 up to, but not
    // including, 3, counted from the start of the composition.
    platform::imm::SetComposition(u"abcd", {ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_CONVERTED});
    m_ime->WMComposition(m_ime->m_hWnd, WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR);
    EXPECT_EQ(m_ime->Text(), "xabcdy");
    EXPECT_EQ(CIME::GetCompositionLength(), 4);
    EXPECT_EQ(CIME::GetCompositionTargetStart(), 1);
    EXPECT_EQ(CIME::GetCompositionTargetEnd(), 3);

    m_ime->WMEndComposition(m_ime->m_hWnd, WM_IME_ENDCOMPOSITION, 0, 0);
    // GetText includes a composition in progress; ended without a result, it leaves the text as it
    // was before.
    EXPECT_EQ(m_ime->Text(), "xy");
    EXPECT_EQ(CIME::GetCompositionTargetEnd(), 0);
}

TEST_F(IMETest, ACompositionOverTheLimitIsCancelled)
{
    m_ime->SetMax(3);
    // The counter runs on from earlier cancels, so the check is relative to its value here.
    const int cancels = platform::imm::GetCancelCount();
    platform::imm::SetComposition(u"abcd");
    m_ime->WMComposition(m_ime->m_hWnd, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(CIME::GetCompositionLength(), 0);
    EXPECT_EQ(platform::imm::GetCancelCount(), cancels + 1);
    EXPECT_EQ(platform::imm::GetComposition(), u"");
}

TEST_F(IMETest, SetTextSwitchesToUtf8AfterTheFirstTag)
{
    const std::string text = "abc@9999\xED\x95\x9C\xEA\xB8\x80@0949"; // "abc", tag, two syllables in UTF-8, "@0949"
    // The tag @9999 is taken out and what follows it is read as UTF-8. Only the first tag counts:
    // @0949 stays in the text as plain characters.
    m_ime->SetText(text.c_str(), int(text.size()));
    EXPECT_EQ(CIME::GetTextView(), u"abc\uD55C\uAE00@0949");
    EXPECT_EQ(m_ime->Text(), Cp949(u"abc\uD55C\uAE00@0949"));
}

TEST_F(IMETest, ImmCandidatePagesAreNineLongInIMM32Mode)
{
    ChangeLayout(kJapanese);
    std::vector<std::u16string> candidates;
    for (int i = 0; i < 30; ++i)
        candidates.push_back(u"c" + std::u16string(1, char16_t(u'A' + i)));
    // Entry 13 is selected. With pages of nine, 13 / 9 = 1, so the page starts at entry 9 and the
    // selection is 13 - 9 = 4 within it.
    platform::imm::SetCandidates(candidates, 13, 0, 9);
    EXPECT_EQ(m_ime->WMNotify(m_ime->m_hWnd, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0), 0);

    EXPECT_EQ(m_ime->m_candidateOpens, 1);
    EXPECT_EQ(m_ime->GetCandidateCount(), 9);
    EXPECT_EQ(m_ime->GetCandidateSelection(), 4);
    std::string first, last, outside;
    // The return value is the candidate's own length, 2 for "cJ"; the tag in front is not counted.
    EXPECT_EQ(m_ime->GetCandidate(0, first), 2);
    EXPECT_EQ(first, "@9999cJ"); // candidate 9
    m_ime->GetCandidate(8, last);
    EXPECT_EQ(last, "@9999cR"); // candidate 17
    EXPECT_EQ(m_ime->GetCandidate(9, outside), 0);
    EXPECT_EQ(m_ime->GetCandidate(10, outside), 0);
    EXPECT_EQ(outside, "");

    const int closes = m_ime->m_candidateCloses;
    m_ime->WMNotify(m_ime->m_hWnd, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 0);
    EXPECT_EQ(m_ime->m_candidateCloses, closes + 1);
    EXPECT_EQ(m_ime->GetCandidate(0, outside), 0);
}

TEST_F(IMETest, KoreanCandidatesShowNoSelection)
{
    // Entry 1 is selected in the list, but under the Korean layout the selection is reported as
    // -1.
    platform::imm::SetCandidates({u"a", u"b", u"c"}, 1, 0, 9);
    m_ime->WMNotify(m_ime->m_hWnd, WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 0);
    EXPECT_EQ(m_ime->GetCandidateCount(), 3);
    EXPECT_EQ(m_ime->GetCandidateSelection(), -1);
}

TEST_F(IMETest, ALayoutChangeClearsTheTextUnlessTheCodePageIs1256)
{
    m_ime->Type("abc");
    ChangeLayout(kEnglish);
    EXPECT_EQ(m_ime->Text(), "");
    EXPECT_EQ(m_ime->GetCodePage(), 1252u);
    EXPECT_EQ(m_ime->m_codePageChanges, 1);

    ChangeLayout(kArabic);
    EXPECT_EQ(m_ime->GetCodePage(), 1256u);
    m_ime->Type("abc");
    // Leaving 1256 keeps both the text and the code page, although the layout is English again.
    ChangeLayout(kEnglish);
    EXPECT_EQ(m_ime->Text(), "abc");
    EXPECT_EQ(m_ime->GetCodePage(), 1256u);
}

TEST_F(IMETest, PastingFromTheClipboardNeedsPasteEnabled)
{
    platform::SetClipboardText("pasted");
    m_ime->PasteTextFromClipBoard();
    EXPECT_EQ(m_ime->Text(), "");
    m_ime->EnablePaste(true);
    m_ime->PasteTextFromClipBoard();
    EXPECT_EQ(m_ime->Text(), "pasted");
    // With true as the second argument the paste adds nothing, even though pasting is enabled.
    platform::SetClipboardText("again", true);
    m_ime->PasteTextFromClipBoard();
    EXPECT_EQ(m_ime->Text(), "pasted");
}

TEST_F(IMETest, ConversionModeAndImeSwitchGoThroughTheWindowContext)
{
    m_ime->SetInputMode(IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE);
    EXPECT_EQ(m_ime->GetInputMode(), IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE);
    m_ime->DisableIME();
    EXPECT_EQ(platform::imm::GetAssociatedContext(m_ime->m_hWnd), nullptr);
    m_ime->EnableIME();
    EXPECT_EQ(platform::imm::GetAssociatedContext(m_ime->m_hWnd), platform::imm::GetDefaultContext());
}

TEST_F(IMETest, WithoutImm32TheImeStaysOff)
{
    // SetUp has already initialized the IME with IMM32 present, so it is shut down and started
    // again without it. Initialize still succeeds, but EnableIME has no context to attach.
    m_ime->Uninitialize();
    platform::imm::SetImm32Present(false);
    ASSERT_TRUE(m_ime->Initialize(m_ime->m_hWnd));
    m_ime->DisableIME();
    m_ime->EnableIME();
    EXPECT_EQ(platform::imm::GetAssociatedContext(m_ime->m_hWnd), nullptr);
}

TEST_F(IMETest, LegacyReadingComesThroughTheReadingFunction)
{
    platform::ImeFile file;
    file.fileName = "PINTLGNT.IME";
    // The major version is in the high word and the minor in the low word, here 5.0.
    file.versionMS = (5u << 16) | 0u;
    file.getReadingString = [](HIMC, UINT uLen, char16_t* buffer, INT* pError, BOOL*, UINT* pMax) -> UINT
    {
        // The length 2 is returned whether or not the buffer was filled, so a caller can ask for
        // the size with a null buffer first.
        if (buffer && uLen >= 2)
        {
            buffer[0] = u'x';
            buffer[1] = u'y';
        }
        *pError = 1;
        *pMax = 4;
        return 2;
    };
    // The file has to be installed before the layout that names it becomes current. The two names
    // differ in case and must still match.
    platform::imm::InstallImeFile(file);
    ChangeLayout(0xE0080404, "pintlgnt.ime");
    // The private notification makes the IME fetch the reading through the function above; the
    // result 1, unlike the 0 for the candidate list, comes with the reading window being opened.
    EXPECT_EQ(m_ime->WMNotify(m_ime->m_hWnd, WM_IME_NOTIFY, IMN_PRIVATE, 16), 1);
    EXPECT_EQ(m_ime->m_readingOpens, 1);
    EXPECT_EQ(m_ime->GetReadingError(), 1);
    std::string reading;
    m_ime->GetReading(reading);
    EXPECT_EQ(reading, "@0950xy"); // the text code page is not the default one
}
} // namespace
