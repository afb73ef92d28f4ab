#pragma once
// A headless device, the fixed-metrics rasteriser (every glyph a solid box, 8 pixels advance, cell as tall as the
// font size) and a default code page, for the font and text tests.
#include "foundation/codepage/CodePage.h"
#include "graphics/font/GraphicText.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/graphics/DeviceFixture.h"

namespace testsupport
{
struct MaxTextureProbe : CGraphicBase
{
    static void Set(DWORD dwWidth, DWORD dwHeight)
    {
        ms_dwMaxTextureWidth = dwWidth;
        ms_dwMaxTextureHeight = dwHeight;
    }
};

class FontFixture : public DeviceFixture
{
public:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        m_previousCodePage = GetDefaultCodePage();
        SetDefaultCodePage(1252);
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    }
    void TearDown() override
    {
        SetDefaultCodePage(m_previousCodePage);
        platform::gdi::SetFontRasterizer(nullptr);
        DeviceFixture::TearDown();
    }

    // Reads one page's 16-bit texels.
    static std::vector<WORD> PageTexels(CGraphicImageTexture& page)
    {
        std::vector<WORD> texels;
        int pitch = 0;
        void* bits = nullptr;
        if (!page.Lock(&pitch, &bits))
            return texels;
        for (int y = 0; y < page.GetHeight(); ++y)
        {
            const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(bits) + y * pitch);
            texels.insert(texels.end(), row, row + page.GetWidth());
        }
        page.Unlock();
        return texels;
    }

    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
    UINT m_previousCodePage = 0;
};
} // namespace testsupport
