#pragma once
// Text drawn in painter's order in as few draws as keep its pixels: while a batch is open, the text instances queue
// their glyph quads and the draw goes out only when the glyph page changes, another kind of draw comes between or the
// batch closes. Boxes and bars in the drawing colour join the same draw as quads on the page's white block, where
// texture times diffuse gives the diffuse colour an untextured shape has.
#include "graphics/base/GraphicBase.h"

#include <span>
#include <vector>

class CGraphicFontTexture;

class CTextBatch
{
public:
    // Opens the batch (the text's render states saved and set) unless one is open: then this one joins it, and the
    // one opened first draws and restores at its end. Without a state manager none opens.
    CTextBatch();
    ~CTextBatch();
    CTextBatch(const CTextBatch&) = delete;
    CTextBatch& operator=(const CTextBatch&) = delete;

    static bool IsOpen() { return ms_pOpen != nullptr; }

    // Quads of four vertices each (the two triangles their strip makes), quad i on glyph page pages[i] of the font.
    static void AppendGlyphs(CGraphicFontTexture& rFont, std::span<const DWORD> pages,
                             std::span<const SPDTVertex> vertices);
    // CScreen::RenderBox2d and CScreen::RenderBar2d in the drawing colour, in the batch's draw where the pixels stay
    // those of the untextured lines and strip (on a page of the font when no glyph run is queued); otherwise drawn
    // by CScreen between the batch's draws.
    static void AppendBox2d(CGraphicFontTexture* pFont, float sx, float sy, float ex, float ey, float z);
    static void AppendBar2d(CGraphicFontTexture* pFont, float sx, float sy, float ex, float ey, float z);

    // The stage and vertex states text draws with, set by each text instance as it renders.
    static void SetTextStates();
    // Draws what is queued.
    static void Flush();
    // Draws what is queued and gives the render states back, for drawing of another kind; Resume sets them again.
    static void Suspend();
    static void Resume();

private:
    static void Begin();
    static void End();
    static void AppendQuad(CGraphicFontTexture& rFont, DWORD dwPage, const SPDTVertex* c_pQuad);
    // A quad from (l, t) to (r, b) in the drawing colour, on the white block of the page in use.
    static void AppendSolid(CGraphicFontTexture& rFont, float l, float t, float r, float b, float z);
    // An axis-aligned line between whole coordinates as the quad over the pixels it covers.
    static void AppendLine(CGraphicFontTexture& rFont, float sx, float sy, float ex, float ey, float z);

    // 16-bit indices reach 65,536 vertices.
    static constexpr UINT c_uMaxQuadsPerDraw = 16384;

    static inline CTextBatch* ms_pOpen = nullptr;
    // Whether the states the batch found give an untextured shape the colour the batch's white quads give.
    static inline bool ms_isShapeJoining = false;
    static inline CGraphicFontTexture* ms_pFont = nullptr; // the queue's page
    static inline DWORD ms_dwPage = 0;
    static inline std::vector<SPDTVertex> ms_vertices;
};
