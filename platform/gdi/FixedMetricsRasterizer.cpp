/*
 * Provides font faces whose metrics come from simple arithmetic and the rasterizer's tables
 * instead of font files, and logs each glyph rendered. The faces read those tables through a
 * reference on each call, so changes show at once and the rasterizer must outlive its faces.
 */
#include "platform/gdi/FixedMetricsRasterizer.h"

namespace platform::gdi
{
namespace
{
class CFixedFace final : public IFontFace
{
public:
    CFixedFace(CFixedMetricsRasterizer& owner, const LOGFONTA& logFont, std::string face)
        : m_owner(owner), m_face(std::move(face)), m_charset(logFont.lfCharSet)
    {
        // The sign of the height is ignored and 0 means 16. The descent is a rounded-down quarter
        // and the ascent the rest, so -18 gives 4 and 14, which always add up to the height.
        const LONG height = logFont.lfHeight == 0 ? 16 : (logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight);
        m_descent = int(height / 4);
        m_ascent = int(height) - m_descent;
    }

    int GetAscent() const override { return m_ascent; }
    int GetDescent() const override { return m_descent; }

    bool GetABCWidths(char32_t ch, ABCFLOAT& abc) override
    {
        if (m_owner.m_missing.count(ch))
            return false;
        abc = {0.0f, float(Advance(ch)), 0.0f};
        return true;
    }

    bool RenderGlyph(char32_t ch, SGlyphBitmap& bitmap) override
    {
        if (m_owner.m_missing.count(ch))
            return false;
        // Logged before the space check, so spaces are recorded too, though their bitmap stays
        // empty; missing characters are not.
        m_owner.m_renders.push_back({m_face, m_charset, ch});
        bitmap = {};
        if (ch == U' ')
            return true;
        bitmap.iTop = m_ascent;
        bitmap.iWidth = Advance(ch);
        bitmap.iRows = m_ascent + m_descent;
        // The glyph is a solid box, one advance wide and the full height, with each pixel covered.
        bitmap.coverage.assign(size_t(bitmap.iWidth) * size_t(bitmap.iRows), 255);
        return true;
    }

private:
    int Advance(char32_t ch) const
    {
        // A character's own advance wins over the common one.
        auto it = m_owner.m_advances.find(ch);
        return it != m_owner.m_advances.end() ? it->second : m_owner.m_iAdvance;
    }

    CFixedMetricsRasterizer& m_owner;
    std::string m_face;
    BYTE m_charset;
    int m_ascent = 0;
    int m_descent = 0;
};
} // namespace

std::unique_ptr<IFontFace> CFixedMetricsRasterizer::OpenFace(const LOGFONTA& logFont, const char* c_szFaceUTF8)
{
    return std::make_unique<CFixedFace>(*this, logFont, c_szFaceUTF8 ? c_szFaceUTF8 : "");
}
} // namespace platform::gdi
