#pragma once
// The text tails over the character test world: the fixed-metrics font as the default font, a game clock that moves
// only when told, a camera looking at the characters' corner of the map and ground items that are bare spheres.
#include "characters/texttail/PythonTextTail.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/timer/Timer.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/text/GraphicTextInstance.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/ChatFixture.h"
#include "tests/support/SphereObject.h"

#include <deque>
#include <memory>

namespace chartest
{
class TextTailFixture : public CharacterFixture
{
public:
    static constexpr DWORD c_dwRace = 101;
    static constexpr LONG c_lCenter = 12800;

    void SetUp() override
    {
        CharacterFixture::SetUp();
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        m_uPreviousCodePage = GetDefaultCodePage();
        SetDefaultCodePage(1252);
        m_font.AddReference();
        m_italic.AddReference();
        default_font::Reset();
        SetDefaultFontName("arial:12");
        m_timer.UseFixedStepTime();
        m_timer.ResetCurrentTime();
        CGraphicBase::SetPerspective(40.0f, 800.0f / 600.0f, 100.0f, 50000.0f);
        CGraphicBase::SetEyeCamera(float(c_lCenter), -float(c_lCenter) - 2000.0f, 1500.0f, float(c_lCenter),
                                   -float(c_lCenter), 0.0f, 0.0f, 0.0f, 1.0f);
        CPythonTextTail::Initialize();
        MakeRace(c_dwRace);
    }

    void TearDown() override
    {
        m_tails.reset();
        m_instances.clear();
        CPythonTextTail::SetTextTailLivingTime(CPythonTextTail::c_dwDefaultLivingTime);
        CPythonTextTail::EnablePKTitle(true);
        default_font::Reset();
        m_italic.Release();
        m_font.Release();
        SetDefaultCodePage(m_uPreviousCodePage);
        platform::gdi::SetFontRasterizer(nullptr);
        CharacterFixture::TearDown();
    }

    // A monster at the pixel position, kept until the test ends.
    CInstanceBase* Spawn(DWORD dwVID, LONG lx = c_lCenter, LONG ly = c_lCenter, DWORD dwStateFlags = 0)
    {
        CInstanceBase::SCreateData kData = Record(CInstanceBase::INSTANCE_TYPE_ENEMY, c_dwRace, dwVID, lx, ly);
        kData.m_dwStateFlags = dwStateFlags;
        TInstancePtr pkInst = Create(kData);
        EXPECT_TRUE(pkInst);
        if (!pkInst)
            return nullptr;
        // The tests register the tails they look at themselves: the instance's own name label goes.
        pkInst->DetachTextTail();
        // The actor's own position follows its pixel position from the first update on.
        pkInst->Update();
        pkInst->Transform();
        m_instances.push_back(std::move(pkInst));
        return m_instances.back().get();
    }

    // A ground item's model at the world position.
    CGraphicObjectInstance* Ground(float fx = float(c_lCenter), float fy = -float(c_lCenter), float fz = 0.0f)
    {
        m_grounds.emplace_back(10.0f);
        m_grounds.back().SetPosition(fx, fy, fz);
        return &m_grounds.back();
    }

    // One frame's steps as the scripts run them.
    void Frame()
    {
        Tails().UpdateAllTextTail();
        Tails().HideAllTextTail();
        Tails().ShowAllTextTail();
        Tails().UpdateShowingTextTail();
        Tails().ArrangeTextTail();
    }

    CPythonTextTail& Tails() { return *m_tails; }
    static const D3DXCOLOR& White()
    {
        static const D3DXCOLOR s_kWhite(1.0f, 1.0f, 1.0f, 1.0f);
        return s_kWhite;
    }
    static int Width(const CGraphicTextInstance* pText)
    {
        int w = 0, h = 0;
        pText->GetTextSize(&w, &h);
        return w;
    }
    static int Height(const CGraphicTextInstance* pText)
    {
        int w = 0, h = 0;
        pText->GetTextSize(&w, &h);
        return h;
    }

    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
    UINT m_uPreviousCodePage = 0;
    CGraphicText m_font{"arial:12.fnt"};
    CGraphicText m_italic{"arial:12i.fnt"};
    testsupport::CTestFontSource m_fontSource{m_font, m_italic};
    CTimer m_timer;
    std::deque<testsupport::CSphereObject> m_grounds;
    std::vector<TInstancePtr> m_instances;
    std::unique_ptr<CPythonTextTail> m_tails = std::make_unique<CPythonTextTail>();
};
} // namespace chartest
