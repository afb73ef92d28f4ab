#pragma once
// Serves one font for every default-font name, holding no references: for benchmarks and fuzz targets that draw
// text with a font they own.
#include "graphics/font/DefaultFont.h"

namespace testsupport
{
class CSingleFontSource : public IDefaultFontSource
{
public:
    explicit CSingleFontSource(CGraphicText& rFont) : m_rFont(rFont) {}
    CGraphicText* GetFontResource(const char*) override { return &m_rFont; }
    void AddReference(CGraphicText*) override {}
    void Release(CGraphicText*) override {}

private:
    CGraphicText& m_rFont;
};
} // namespace testsupport
