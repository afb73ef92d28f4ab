#pragma once
// A rasteriser with whole, predictable metrics for layout tests: every character is a solid box of its advance by
// the cell height (A = 0, B = advance, C = 0), the space is blank, and chosen characters cannot be measured.
#include "platform/gdi/FontRasterizer.h"

#include <map>
#include <set>
#include <string>

namespace platform::gdi
{
class CFixedMetricsRasterizer final : public IFontRasterizer
{
public:
    struct SRender
    {
        std::string strFace;
        BYTE byCharset;
        char32_t ch;
    };

    std::unique_ptr<IFontFace> OpenFace(const LOGFONTA& logFont, const char* c_szFaceUTF8) override;

    // The cell height is |lfHeight| (16 for 0); the descent a quarter of it.
    int m_iAdvance = 8;
    std::map<char32_t, int> m_advances;
    std::set<char32_t> m_missing;
    // Every glyph drawn, in order, with the font it was drawn with.
    std::vector<SRender> m_renders;
};
} // namespace platform::gdi
