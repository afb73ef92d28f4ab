/*
 * Checks the input method code that draws its own candidate and reading windows through the Text
 * Services Framework, using a fake framework in platform::tsf. A test describes a UI element to
 * the fake, then begins, updates or ends it. The fake notifies the advised sink, the IME state
 * changes, and CCountingIME counts the resulting events. The fixture must install the fake before
 * the IME is initialized, and destroys the IME before it checks that nothing is still advised.
 */
#include "foundation/ime/IME.h"
#include "foundation/ime/TsfUiLessMode.h"
#include "foundation/window/MSWindow.h"

#include <gtest/gtest.h>

namespace
{
// An IME that is its own event sink, so that tests can read how often an event was raised.
class CCountingIME : public CIME, public IIMEEventSink
{
public:
    CCountingIME() { SetEventSink(this); }
    // Takes the sink pointer back while the object is still whole, so that no event can reach a
    // destroyed counter.
    ~CCountingIME() override { SetEventSink(nullptr); }

    bool OnProcessKey(int, LPARAM) override { return false; }
    void OnUpdate() override {}
    void OnChangeCodePage() override { ++m_codePageChanges; }
    void OnOpenCandidateList() override { ++m_candidateOpens; }
    void OnCloseCandidateList() override { ++m_candidateCloses; }
    void OnOpenReadingWnd() override { ++m_readingOpens; }
    void OnCloseReadingWnd() override { ++m_readingCloses; }

    std::string Candidate(int i) const
    {
        // The text starts out empty, so an index without a candidate can be tested by comparing
        // with "".
        std::string text;
        GetCandidate(i, text);
        return text;
    }

    int m_codePageChanges = 0, m_candidateOpens = 0, m_candidateCloses = 0, m_readingOpens = 0, m_readingCloses = 0;
};

class TsfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        platform::imm::Reset();
        // Set before Initialize, so that the IME starts with this layout.
        platform::imm::SetKeyboardLayout(0x04110411); // Japanese
        platform::tsf::Install(true);
        ASSERT_TRUE(m_window.Create("tsf"));
        m_ime = std::make_unique<CCountingIME>();
        ASSERT_TRUE(m_ime->Initialize(m_window.GetWindowHandle()));
        // Stops the test here if the IME fell back to IMM32, since the tests below rely on the
        // framework's sinks.
        ASSERT_TRUE(CIME::IsUILessMode());
    }
    void TearDown() override
    {
        // Destroying the IME must unadvise the sinks and deactivate the framework. The checks
        // after it would fail if a sink were left behind, and the window has to outlive the IME
        // that was given its handle.
        m_ime.reset();
        EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfUIElementSink), 0);
        EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfCompartmentEventSink), 0);
        EXPECT_FALSE(platform::tsf::IsActivated());
        platform::tsf::Install(false);
        m_window.Destroy();
    }

    CMSWindow m_window;
    std::unique_ptr<CCountingIME> m_ime;
};

TEST(TsfUnavailable, StartReportsTheServiceMissingAndImm32CarriesOn)
{
    platform::ResetWindows();
    platform::imm::Reset();
    platform::tsf::Install(false);
    CMSWindow window;
    ASSERT_TRUE(window.Create("tsf"));
    EXPECT_FALSE(CTsfUiLessMode::Start());
    {
        // The scope ends the IME before the fake is installed again for the second way to fail.
        CCountingIME ime;
        EXPECT_TRUE(ime.Initialize(window.GetWindowHandle()));
        EXPECT_FALSE(CIME::IsUILessMode());
    }
    platform::tsf::Install(true);
    // Here the framework exists but refuses to activate, and Start has to report that as well.
    platform::tsf::FailNextActivate();
    EXPECT_FALSE(CTsfUiLessMode::Start());
    platform::tsf::Install(false);
}

TEST_F(TsfTest, StartAdvisesEverySinkOnceAndAdvisingTwiceAdvisesOnce)
{
    EXPECT_TRUE(platform::tsf::IsActivated());
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfUIElementSink), 1);
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfInputProcessorProfileActivationSink), 1);
    // Two, because this sink is advised on two compartments.
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfCompartmentEventSink), 2);

    // Advise calls are counted apart from live connections: a repeated advise that was undone
    // later would leave the count at 1 but raise the calls.
    const int calls = platform::tsf::GetAdviseCalls(IID_ITfUIElementSink);
    CTsfUiLessMode::AdviseElementSink(true);
    EXPECT_EQ(platform::tsf::GetAdviseCalls(IID_ITfUIElementSink), calls);
    m_ime->DisableIME();
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfUIElementSink), 0);
    m_ime->EnableIME();
    // The second enable finds the sink already advised, so the two enables together add one call.
    m_ime->EnableIME();
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfUIElementSink), 1);
    EXPECT_EQ(platform::tsf::GetAdviseCalls(IID_ITfUIElementSink), calls + 1);
}

TEST_F(TsfTest, NestedCandidateElementsCloseOnTheLastEnd)
{
    // The values are the strings, the selected index, the first index of each page, the current
    // page, and whether reading the page table fails.
    platform::tsf::SetCandidateElement(1, {{u"a", u"b"}, 0, {0}, 0, false});
    platform::tsf::SetCandidateElement(2, {{u"c"}, 0, {0}, 0, false});
    const int closes = m_ime->m_candidateCloses;
    BOOL shown = TRUE;
    EXPECT_EQ(platform::tsf::BeginElement(1, &shown), S_OK);
    // The sink answers FALSE, which tells the framework not to draw the element itself.
    EXPECT_FALSE(shown);
    EXPECT_EQ(platform::tsf::BeginElement(2), S_OK);
    EXPECT_EQ(m_ime->m_candidateOpens, 2);
    // The element begun last supplies the candidates.
    EXPECT_EQ(m_ime->Candidate(0), "@9999c");

    // Ending one of two open elements lowers the open count to 1 but raises no close event. The
    // list is closed and emptied when the count reaches 0.
    EXPECT_EQ(platform::tsf::EndElement(1), S_OK);
    EXPECT_EQ(m_ime->m_candidateCloses, closes);
    EXPECT_EQ(CTsfUiLessMode::GetOpenCandidateCount(), 1);
    EXPECT_EQ(platform::tsf::EndElement(2), S_OK);
    EXPECT_EQ(m_ime->m_candidateCloses, closes + 1);
    EXPECT_EQ(m_ime->Candidate(0), "");

    // No element was set up under id 99, so each of the three calls reports a bad argument.
    EXPECT_EQ(platform::tsf::BeginElement(99), E_INVALIDARG);
    EXPECT_EQ(platform::tsf::UpdateElement(99), E_INVALIDARG);
    EXPECT_EQ(platform::tsf::EndElement(99), E_INVALIDARG);
}

TEST_F(TsfTest, TheCurrentPageOfACandidateElementIsRead)
{
    std::vector<std::u16string> strings;
    for (int i = 0; i < 25; ++i)
        strings.push_back(std::u16string(1, char16_t(u'A' + i)));
    // Page 1 covers indexes 10 to 19, the letters K to T. The selection is given for the whole
    // list and read back within the page: 13 - 10 = 3.
    platform::tsf::SetCandidateElement(7, {strings, 13, {0, 10, 20}, 1, false});
    platform::tsf::BeginElement(7);
    EXPECT_EQ(m_ime->GetCandidateCount(), 10);
    EXPECT_EQ(m_ime->GetCandidateSelection(), 3);
    EXPECT_EQ(m_ime->Candidate(0), "@9999K");
    EXPECT_EQ(m_ime->Candidate(9), "@9999T");

    // The last page is short: 25 strings less the 20 before it leave 5, and the selection is 22 -
    // 20 = 2.
    platform::tsf::SetCandidateElement(7, {strings, 22, {0, 10, 20}, 2, false});
    platform::tsf::UpdateElement(7);
    EXPECT_EQ(m_ime->GetCandidateCount(), 5);
    EXPECT_EQ(m_ime->GetCandidateSelection(), 2);
    EXPECT_EQ(CTsfUiLessMode::GetOpenCandidateCount(), 1);

    platform::tsf::SetCandidateElement(7, {strings, 3, {0, 10, 20}, 0, true}); // page table unreadable
    // Without a page table there is no way to tell which strings are visible, so the list becomes
    // empty and keeps nothing of the previous page.
    platform::tsf::UpdateElement(7);
    EXPECT_EQ(m_ime->GetCandidateCount(), 0);
    EXPECT_EQ(m_ime->Candidate(0), "");
}

TEST_F(TsfTest, AVerticalReadingIsShownAsACandidateListOfSingleCharacters)
{
    platform::tsf::SetReadingElement(3, {u"abc", true, 5, 2, true});
    platform::tsf::BeginElement(3);
    EXPECT_EQ(m_ime->m_readingOpens, 1);
    EXPECT_EQ(m_ime->GetReadingError(), 2);
    // The error position 2 comes back as selected row 1, one lower.
    EXPECT_EQ(m_ime->GetCandidateSelection(), 1);
    EXPECT_EQ(m_ime->Candidate(0), "@9999a");
    EXPECT_EQ(m_ime->Candidate(2), "@9999c");
    // "abc" fills rows 0 to 2, so the rows after it read as empty.
    EXPECT_EQ(m_ime->Candidate(3), "");
    EXPECT_EQ(m_ime->Candidate(4), "");
    std::string reading;
    m_ime->GetReading(reading);
    EXPECT_EQ(reading, "@0932abc");

    platform::tsf::EndElement(3);
    EXPECT_EQ(m_ime->m_readingCloses, 1);
}

TEST_F(TsfTest, KeyboardProfileActivationRunsTheLanguageChange)
{
    // Compared as a difference, since starting the IME may already have raised this event.
    const int changes = m_ime->m_codePageChanges;
    platform::tsf::ActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_TFCAT_TIP_KEYBOARD,
                                   TF_IPSINK_FLAG_ACTIVE);
    EXPECT_EQ(m_ime->m_codePageChanges, changes + 1);
    // The compartment sinks must not pile up when the language changes; there are still two.
    EXPECT_EQ(platform::tsf::GetAdvisedCount(IID_ITfCompartmentEventSink), 2);
    // Neither call counts: the first lacks the active flag, the second is not of the keyboard
    // category.
    platform::tsf::ActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_TFCAT_TIP_KEYBOARD, 0);
    platform::tsf::ActivateProfile(TF_PROFILETYPE_INPUTPROCESSOR, 0x0411, GUID_NULL, TF_IPSINK_FLAG_ACTIVE);
    EXPECT_EQ(m_ime->m_codePageChanges, changes + 1);
}

TEST(UIElementSink, AnswersItsThreeInterfacesAndCountsReferences)
{
    auto* sink = new CTsfUiLessMode::CUIElementSink;
    void* p = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_ITfCompartmentEventSink, &p), S_OK);
    // Each interface base has its own address inside the object, so the pointer is compared after
    // a cast to that base.
    EXPECT_EQ(p, static_cast<ITfCompartmentEventSink*>(sink));
    EXPECT_EQ(sink->QueryInterface(IID_ITfSource, &p), E_NOINTERFACE);
    // A failed query clears the output pointer and adds no reference.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    // Two references exist by now, one from new and one from the successful query. The second
    // Release gives up the last one, so the test has no delete.
    EXPECT_EQ(sink->Release(), 1u);
    EXPECT_EQ(sink->Release(), 0u);
}
} // namespace
