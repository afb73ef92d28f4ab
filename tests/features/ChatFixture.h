/*
 * Provides the base class for chat tests, with helpers that append numbered lines and read back
 * the ones showing. SetUp takes a reference on both fonts before the test begins, and TearDown
 * gives them back only after the chat and the default font have been reset.
 */
#pragma once
// A chat over the headless device with two fixed-metrics fonts as the default and italic fonts, a game clock the
// test sets and a millisecond clock that moves only when told.
#include "features/chat/PythonChat.h"
#include "foundation/timer/Timer.h"
#include "graphics/font/DefaultFont.h"
#include "tests/graphics/FontFixture.h"
#include "tests/support/StubApplication.h"
#include "tests/support/SyserrCapture.h"

#include <string>

namespace testsupport
{
class CClockApplication : public CStubApplication
{
public:
    float GetGlobalTime() override { return fNow; }
    float fNow = 0.0f;
};

class CTestFontSource : public IDefaultFontSource
{
public:
    CTestFontSource(CGraphicText& rFont, CGraphicText& rItalic) : m_rFont(rFont), m_rItalic(rItalic) {}
    // Only the exact italic name gets the italic font; any other name gets the regular one.
    // Clearing bHasFonts makes each lookup return null.
    CGraphicText* GetFontResource(const char* c_szFileName) override
    {
        if (!bHasFonts)
            return nullptr;
        return std::string(c_szFileName) == "arial:12i.fnt" ? &m_rItalic : &m_rFont;
    }
    // Nothing is counted here, because the fonts are members of the fixture, which holds its own
    // references.
    void AddReference(CGraphicText*) override {}
    void Release(CGraphicText*) override {}
    bool bHasFonts = true;

private:
    CGraphicText& m_rFont;
    CGraphicText& m_rItalic;
};

class ChatFixture : public FontFixture
{
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        font.AddReference();
        italic.AddReference();
        default_font::Reset();
        SetDefaultFontName("arial:12");
        timer.UseFixedStepTime();
        timer.ResetCurrentTime();
    }
    void TearDown() override
    {
        chat.Destroy();
        default_font::Reset();
        italic.Release();
        font.Release();
        FontFixture::TearDown();
    }

    // Numbering continues across calls: Append(2) and then Append(1) add the texts 1, 2 and 3.
    void Append(int n, int iType = 0)
    {
        for (int i = 0; i < n; ++i)
            chat.AppendChat(iType, std::to_string(++m_iLine).c_str());
    }
    const CPythonChat::TChatLineList& Visible(int iID) { return chat.GetChatSetPtr(iID)->m_ShowingChatLineList; }
    static std::string Text(const CPythonChat::SChatLine* pLine) { return pLine->Instance.GetValueStringReference(); }
    std::string VisibleTexts(int iID)
    {
        std::string s;
        for (const CPythonChat::SChatLine* pLine : Visible(iID))
            s += (s.empty() ? "" : " ") + Text(pLine);
        return s;
    }

    // The fonts come before fontSource, which keeps references to them.
    CGraphicText font{"arial:12.fnt"};
    CGraphicText italic{"arial:12i.fnt"};
    CTestFontSource fontSource{font, italic};
    CClockApplication application;
    CTimer timer;
    CPythonChat chat;
    int m_iLine = 0;
};
} // namespace testsupport
