#pragma once
// One drawable string: tagged multi-byte text laid out into glyphs of a font's glyph cache (each with its own
// colour), drawn as textured quads with wrapping, outline, the edit cursor and composition marks, and a hyperlink
// test under the mouse.
#include "foundation/base/Pool.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/font/GraphicText.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct SHyperlink
{
    short sx = 0; // pixels; from the text's left edge, or its right edge for right-to-left text
    short ex = 0;
    std::u16string text; // link data, handed on as it is
};

class CGraphicTextInstance
{
public:
    using SCharacterInfo = CGraphicFontTexture::SCharacterInfo;
    using TPool = CDynamicPool<CGraphicTextInstance>;

    enum EHorizontalAlign
    {
        HORIZONTAL_ALIGN_LEFT = 0x01,
        HORIZONTAL_ALIGN_CENTER = 0x02,
        HORIZONTAL_ALIGN_RIGHT = 0x03,
    };
    enum EVerticalAlign
    {
        VERTICAL_ALIGN_TOP = 0x10,
        VERTICAL_ALIGN_CENTER = 0x20,
        VERTICAL_ALIGN_BOTTOM = 0x30,
    };

    static constexpr DWORD c_dwDefaultTextColor = 0xFFFFFFFF;

    // Told of each text Render draws, with where its first glyph's pen starts (its alignments applied) and the clip;
    // only the picture checks listen (app/demo/ScreenShotText.h).
    using TRenderListener =
        std::function<void(const CGraphicTextInstance& c_rText, float fStartX, float fStartY, const RECT* pClipRect)>;
    static void SetRenderListener(TRenderListener fnListener) { ms_fnRenderListener = std::move(fnListener); }

    CGraphicTextInstance();
    virtual ~CGraphicTextInstance();
    CGraphicTextInstance(const CGraphicTextInstance&) = delete;
    CGraphicTextInstance& operator=(const CGraphicTextInstance&) = delete;

    static CGraphicTextInstance* New();
    static void Delete(CGraphicTextInstance* pkInst);
    static void DestroySystem();
    // How many instances the pool has made, and how many of them are free.
    static size_t GetPoolCapacity() { return ms_kPool.GetCapacity(); }
    static size_t GetPoolFreeCount() { return ms_kPool.GetFreeCount(); }

    // The mouse position of this frame's hyperlink test; empties the current hyperlink.
    static void SetHyperlinkCursor(int x, int y);
    // The hyperlink under the mouse in the default code page (no terminator); 0 when there is none.
    static int GetHyperlink(char* szBuf, int iSize);

    void Destroy();

    void Update();
    void Render(const RECT* pClipRect = nullptr);

    void SetTextPointer(CGraphicText* pText);
    // Without a length the text runs to its terminating zero.
    void SetValue(const char* c_szText, size_t uLength = std::string::npos);
    void SetValueString(const std::string& c_rstValue);
    const std::string& GetValueStringReference() const { return m_stText; }

    void SetColor(DWORD dwColor);
    void SetColorRGBA(float r, float g, float b, float a = 1.0f);
    DWORD GetColor() const { return m_dwTextColor; }
    void SetOutLineColor(float r, float g, float b, float a = 1.0f);
    void SetPosition(float fx, float fy, float fz = 0.0f);
    float GetPositionX() const { return m_x; }
    float GetPositionY() const { return m_y; }
    void SetHorizontalAlign(int hAlign) { m_hAlign = BYTE(hAlign); }
    void SetVerticalAlign(int vAlign) { m_vAlign = BYTE(vAlign); }
    int GetHorizontalAlign() const { return m_hAlign; }
    void SetLimitWidth(float fWidth) { m_fLimitWidth = fWidth; }
    void SetMultiLine(bool bEnable) { m_isMultiLine = bEnable; }
    void SetOutline(bool bEnable) { m_isOutline = bEnable; }
    void SetSecret(bool bEnable) { m_isSecret = bEnable; }
    void SetFeather(bool bEnable) { m_fFontFeather = bEnable ? 0.5f : 0.0f; }
    void SetMax(WORD wMax) { m_wMaxLength = wMax; }
    void ShowCursor() { m_isCursor = true; }
    void HideCursor() { m_isCursor = false; }

    void GetTextSize(int* piWidth, int* piHeight) const;
    // Where the laid-out text lies on the screen, its alignments applied; empty before the text is laid out.
    void GetScreenBox(float* pfLeft, float* pfTop, float* pfRight, float* pfBottom) const;
    WORD GetLineCount() const;
    void GetCharacterPosition(int iIndex, float* pfx, float* pfy) const;
    int PixelPositionToCharacterPosition(int iPixelPosition) const;

    bool IsUpdated() const { return m_isUpdate; }
    const CGraphicText* GetTextPointer() const { return m_pText; }
    bool IsOutline() const { return m_isOutline; }
    bool IsMultiLine() const { return m_isMultiLine; }
    bool IsSecret() const { return m_isSecret; }
    float GetLimitWidth() const { return m_fLimitWidth; }
    // The laid-out glyphs, their colours and the hyperlinks found.
    const std::vector<SCharacterInfo*>& GetGlyphs() const { return m_pCharInfoVector; }
    const std::vector<DWORD>& GetGlyphColors() const { return m_dwColorInfoVector; }
    const std::vector<SHyperlink>& GetHyperlinks() const { return m_hyperlinkVector; }

protected:
    void __Initialize();
    int __AppendGlyph(WORD wCodePage, char16_t wch, DWORD dwColor);

private:
    // What one layout pass carries across the code-page segments of the text.
    struct SLayoutState
    {
        WORD wCodePage = 0;
        DWORD dwColor = 0;
        int iLinkState = 0; // 0 none, 1 link data, 2 link text
        SHyperlink kLink;
        int x = 0;
        bool isRightToLeft = false;
    };

    void __LayoutSegment(SLayoutState& rState, const char16_t* c_pwszText, int iCount);
    void __LayoutTagged(SLayoutState& rState, const char16_t* c_pwszText, int iCount);
    void __LayoutRightToLeft(SLayoutState& rState, const char16_t* c_pwszText, int iCount);
    void __AppendLaidOut(SLayoutState& rState, char16_t wch);
    void __DropLayout();

    // Calls visit(index, glyph, left, top) for each glyph drawn, at its place (wrapping, the limit, the clip).
    template <typename TVisit>
    void __PlaceGlyphs(float fStartX, float fStartY, const RECT* pClipRect, TVisit visit) const;
    // Whether every glyph lies outside the view under the current transforms.
    bool __IsOutOfView(float fStartX, float fStartY, const RECT* pClipRect) const;
    // Lays the glyph quads of one pass (the outline's shifts, then the text) out for __DrawGlyphs.
    void __RenderGlyphs(float fStartX, float fStartY, float fShiftX, float fShiftY, const DWORD* pdwColor,
                        const RECT* pClipRect);
    // Hands the quads laid out to the open text batch, which draws each run of quads on one glyph page at once.
    void __DrawGlyphs();
    void __RenderCursor(float fStartX, float fStartY);
    void __HitTestHyperlinks();

    DWORD m_dwTextColor = c_dwDefaultTextColor;
    DWORD m_dwOutLineColor = 0xFF000000;
    WORD m_textWidth = 0;
    WORD m_textHeight = 0;
    BYTE m_hAlign = HORIZONTAL_ALIGN_LEFT;
    BYTE m_vAlign = VERTICAL_ALIGN_TOP;
    WORD m_wMaxLength = 0;
    float m_fLimitWidth = 1600.0f;
    bool m_isCursor = false;
    bool m_isSecret = false;
    bool m_isMultiLine = false;
    bool m_isOutline = false;
    float m_fFontFeather = 0.5f;
    std::string m_stText;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    bool m_isUpdate = false;
    CGraphicText* m_pText = nullptr;

    std::vector<SCharacterInfo*> m_pCharInfoVector;
    std::vector<DWORD> m_dwColorInfoVector;
    std::vector<SHyperlink> m_hyperlinkVector;
    // The glyphs' box from the start of the text, for the view test; kept until the layout or the wrapping changes.
    struct SExtent
    {
        bool isKnown = false;
        BYTE hAlign = 0;
        bool isRightToLeft = false;
        bool isMultiLine = false;
        float fLimitWidth = 0.0f;
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    };
    mutable SExtent m_kExtent;

    static inline int ms_iHyperlinkMouseX = 0;
    static inline int ms_iHyperlinkMouseY = 0;
    static inline std::u16string ms_hyperlinkText;
    static TPool ms_kPool;
    static inline TRenderListener ms_fnRenderListener;
    static inline std::vector<SPDTVertex> ms_glyphVertices;
    static inline std::vector<DWORD> ms_glyphPages;
};
