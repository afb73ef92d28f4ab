/*
 * Turns a tagged multi-byte string into a row of cached glyphs with one colour each, and draws
 * that row as textured quads. Update does the layout: it cuts the text at code page tags, converts
 * each piece to UTF-16 and appends glyphs, colours and links to the member vectors. Render reads
 * only that result, so after a change of text Update has to run first. The view test and the quad
 * building share one glyph walk, so both wrap and cut alike. Quads gather in static vectors common
 * to all instances and are handed to the text batch before Render ends. For links,
 * SetHyperlinkCursor comes before the frame's Render calls and GetHyperlink after them.
 */
#include "graphics/text/GraphicTextInstance.h"

#include "foundation/base/Saturate.h"
#include "foundation/codepage/CodePage.h"
#include "foundation/ime/IME.h"
#include "foundation/log/Debug.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/ArabicShaping.h"
#include "graphics/text/CodePage1258.h"
#include "graphics/text/TextBatch.h"
#include "graphics/text/TextTag.h"

#include <algorithm>
#include <array>
#include <cfloat>

CGraphicTextInstance::TPool CGraphicTextInstance::ms_kPool;

namespace
{
// The default code page alone decides the direction of a text; code page tags inside it change the
// conversion but not the direction.
constexpr UINT c_uArabicCodePage = 1256;
constexpr DWORD c_dwCompositionColor = 0x7FFFFFFF;
constexpr DWORD c_dwCursorColor = 0xFFFFFFFF;
constexpr DWORD c_dwTargetClauseColor = 0xFFFF0000;
// Line height used when the font has no glyph for the space.
constexpr int c_iDefaultHeight = 12;

// "AARRGGBB"; any other character than a hexadecimal digit gives white.
DWORD ParseTagColor(const std::u16string& c_rDigits)
{
    // Each digit moves the earlier ones up four bits, so "80FF0000" ends as 0x80FF0000: alpha
    // 0x80, full red. An empty string leaves 0.
    DWORD dwColor = 0;
    for (char16_t wch : c_rDigits)
    {
        DWORD digit;
        if (wch >= u'0' && wch <= u'9')
            digit = DWORD(wch - u'0');
        else if (wch >= u'a' && wch <= u'f')
            digit = DWORD(wch - u'a' + 10);
        else if (wch >= u'A' && wch <= u'F')
            digit = DWORD(wch - u'A' + 10);
        else
            return 0xFFFFFFFF;
        dwColor = (dwColor << 4) | digit;
    }
    return dwColor;
}

DWORD ToColorByte(float fValue)
{
    // Both ends are cut off before the conversion, because turning a float outside the range of
    // DWORD into one is undefined. In between it rounds to the nearest: 0.5 gives 127.5 + 0.5 =
    // 128.
    if (fValue >= 1.0f)
        return 255;
    if (!(fValue > 0.0f)) // NaN too
        return 0;
    return DWORD(fValue * 255.0f + 0.5f);
}

DWORD PackColor(float r, float g, float b, float a)
{
    return (ToColorByte(a) << 24) | (ToColorByte(r) << 16) | (ToColorByte(g) << 8) | ToColorByte(b);
}

bool IsRightToLeft()
{
    return GetDefaultCodePage() == c_uArabicCodePage;
}
} // namespace

CGraphicTextInstance::CGraphicTextInstance() = default;

CGraphicTextInstance::~CGraphicTextInstance()
{
    Destroy();
}

CGraphicTextInstance* CGraphicTextInstance::New()
{
    return ms_kPool.Alloc();
}

void CGraphicTextInstance::Delete(CGraphicTextInstance* pkInst)
{
    if (!pkInst)
        return;
    // Gives up the font reference and the text's memory now, so an instance waiting in the pool
    // holds neither.
    pkInst->Destroy();
    ms_kPool.Free(pkInst);
}

void CGraphicTextInstance::DestroySystem()
{
    ms_kPool.Destroy();
}

void CGraphicTextInstance::SetHyperlinkCursor(int x, int y)
{
    ms_iHyperlinkMouseX = x;
    ms_iHyperlinkMouseY = y;
    // Without this a link hit in the last frame would still be reported after the mouse has left
    // it. When linked texts overlap, the one rendered last overwrites the earlier hit.
    ms_hyperlinkText.clear();
}

int CGraphicTextInstance::GetHyperlink(char* szBuf, int iSize)
{
    if (ms_hyperlinkText.empty() || !szBuf || iSize <= 0)
        return 0;
    return ConvertToMultiByte(GetDefaultCodePage(), 0, ms_hyperlinkText.data(), int(ms_hyperlinkText.size()), szBuf,
                              iSize, nullptr, nullptr);
}

void CGraphicTextInstance::Destroy()
{
    // Pooled instances (the chat's lines) would otherwise each keep the room of the longest text they ever held.
    std::string().swap(m_stText);
    // Swapping with an empty temporary frees the memory, whereas clear() would keep the capacity.
    std::vector<SCharacterInfo*>().swap(m_pCharInfoVector);
    std::vector<DWORD>().swap(m_dwColorInfoVector);
    std::vector<SHyperlink>().swap(m_hyperlinkVector);
    __Initialize();
}

void CGraphicTextInstance::__Initialize()
{
    // The instance owns one reference to its font, taken in SetTextPointer and given back here or
    // when the font is replaced.
    if (m_pText)
        m_pText->Release();
    m_pText = nullptr;

    m_dwOutLineColor = 0xFF000000;
    m_textWidth = 0;
    m_textHeight = 0;
    m_hAlign = HORIZONTAL_ALIGN_LEFT;
    m_vAlign = VERTICAL_ALIGN_TOP;
    m_wMaxLength = 0;
    m_fLimitWidth = 1600.0f;
    m_isCursor = false;
    m_isSecret = false;
    m_isMultiLine = false;
    m_isOutline = false;
    m_fFontFeather = 0.5f;
    m_x = m_y = m_z = 0.0f;
    m_isUpdate = false;
}

void CGraphicTextInstance::__DropLayout()
{
    // These pointers belong to the font's glyph cache and are not owned here, so they are only
    // forgotten, not deleted.
    m_pCharInfoVector.clear();
    m_dwColorInfoVector.clear();
    m_hyperlinkVector.clear();
    m_textWidth = 0;
    m_textHeight = 0;
    m_isUpdate = false;
    m_kExtent.isKnown = false;
}

void CGraphicTextInstance::SetTextPointer(CGraphicText* pText)
{
    if (pText == m_pText)
        return;
    if (pText)
        pText->AddReference();
    if (m_pText)
        m_pText->Release();
    m_pText = pText;
    // The glyphs point into the old font's cache: a laid-out text is laid out again at once with the new font, so
    // its size and character positions stay valid until the next frame.
    const bool bWasLaidOut = m_isUpdate;
    // Clears m_isUpdate, which is why it was copied first; with the flag still set, Update would
    // return without laying anything out. With a null font the layout simply stays empty.
    __DropLayout();
    if (bWasLaidOut)
        Update();
}

void CGraphicTextInstance::SetValue(const char* c_szText, size_t uLength)
{
    std::string_view value;
    if (c_szText)
        value = uLength == std::string::npos ? std::string_view(c_szText) : std::string_view(c_szText, uLength);
    // An equal text keeps its layout, so setting the same value each frame costs only a
    // comparison. A null pointer counts as an empty text.
    if (m_stText == value)
        return;
    m_stText.assign(value);
    // The old glyphs and sizes stay readable through the getters until Update runs, but Render
    // draws nothing while the flag is false.
    m_isUpdate = false;
}

void CGraphicTextInstance::SetValueString(const std::string& c_rstValue)
{
    if (m_stText == c_rstValue)
        return;
    m_stText = c_rstValue;
    m_isUpdate = false;
}

void CGraphicTextInstance::SetColor(DWORD dwColor)
{
    if (m_dwTextColor == dwColor)
        return;
    // Recolours the laid-out glyphs in place, so no new layout is needed. Glyphs are matched by
    // value: with white as the old colour, white glyphs change and those a tag made red stay red.
    for (DWORD& rdwColor : m_dwColorInfoVector)
        if (rdwColor == m_dwTextColor)
            rdwColor = dwColor;
    m_dwTextColor = dwColor;
}

void CGraphicTextInstance::SetColorRGBA(float r, float g, float b, float a)
{
    SetColor(PackColor(r, g, b, a));
}

void CGraphicTextInstance::SetOutLineColor(float r, float g, float b, float a)
{
    m_dwOutLineColor = PackColor(r, g, b, a);
}

void CGraphicTextInstance::SetPosition(float fx, float fy, float fz)
{
    m_x = fx;
    m_y = fy;
    m_z = fz;
}

int CGraphicTextInstance::__AppendGlyph(WORD wCodePage, char16_t wch, DWORD dwColor)
{
    SCharacterInfo* pInfo = m_pText->GetFontTexturePointer()->GetCharacterInfo(wCodePage, wch);
    // A character without a glyph adds to neither vector. Both must keep the same length, since
    // drawing uses one index for a glyph and its colour.
    if (!pInfo)
        return 0;
    m_pCharInfoVector.push_back(pInfo);
    m_dwColorInfoVector.push_back(dwColor);
    const int advance = int(pInfo->advance);
    m_textWidth = WORD(m_textWidth + advance);
    // Only ever grows during a layout; Update starts it at the height of the space.
    m_textHeight = std::max<WORD>(m_textHeight, WORD(pInfo->height));
    return advance;
}

void CGraphicTextInstance::__AppendLaidOut(SLayoutState& rState, char16_t wch)
{
    const int advance = __AppendGlyph(rState.wCodePage, wch, rState.dwColor);
    rState.x += advance;
    // While link text is being laid out its right end follows the pen: a link starting at 40 with
    // advances of 8 and 9 ends at 57.
    if (rState.iLinkState == 2)
        rState.kLink.ex = short(rState.kLink.ex + advance);
    // Right to left, links are measured from the right edge: whatever comes later pushes them right.
    if (rState.isRightToLeft)
        for (SHyperlink& rLink : m_hyperlinkVector)
        {
            // Only closed links are in the vector, so the open one is not moved by its own glyphs.
            // A closed link at 0 to 20 followed by 30 pixels of glyphs ends up at 30 to 50.
            rLink.sx = short(rLink.sx + advance);
            rLink.ex = short(rLink.ex + advance);
        }
}

void CGraphicTextInstance::__LayoutTagged(SLayoutState& rState, const char16_t* c_pwszText, int iCount)
{
    // GetTextTag sets this to the number of units it matched, and the loop steps by it, so a tag
    // is passed over whole.
    int length = 1;
    std::u16string digits;
    for (int i = 0; i < iCount; i += length)
    {
        switch (GetTextTag(c_pwszText + i, iCount - i, length, &digits))
        {
        case TEXT_TAG_PLAIN:
        case TEXT_TAG_TAG:
            // Link data is collected for the hit test and makes no glyphs. For TEXT_TAG_TAG only
            // the first unit of the match is used; the step skips the rest.
            if (rState.iLinkState == 1)
                rState.kLink.text += c_pwszText[i];
            else
                __AppendLaidOut(rState, c_pwszText[i]);
            break;
        case TEXT_TAG_COLOR:
            // Kept in the layout state, so the colour holds on past a code page tag until another
            // colour tag or a restore.
            rState.dwColor = ParseTagColor(digits);
            break;
        case TEXT_TAG_RESTORE_COLOR:
            rState.dwColor = m_dwTextColor;
            break;
        case TEXT_TAG_HYPERLINK_START:
            rState.iLinkState = 1;
            rState.kLink.text.clear();
            break;
        case TEXT_TAG_HYPERLINK_END:
            // The same tag ends both parts of a link. Start, "item", end, "Sword", end: the first
            // end closes the data "item" and opens an empty box at the pen, "Sword" widens the
            // box, and the second end stores the link. A link whose second end never comes is not
            // stored.
            if (rState.iLinkState == 1)
            {
                rState.iLinkState = 2;
                rState.kLink.sx = rState.kLink.ex = rState.isRightToLeft ? 0 : short(rState.x);
            }
            else
            {
                m_hyperlinkVector.push_back(rState.kLink);
                rState.kLink.text.clear();
                rState.iLinkState = 0;
            }
            break;
        }
    }
}

// Glyphs are stored in drawing order from left to right, so reading the text from its last unit
// puts its beginning at the right. Runs of other text are found backwards but laid out forwards,
// which keeps their words readable and their tags whole.
void CGraphicTextInstance::__LayoutRightToLeft(SLayoutState& rState, const char16_t* c_pwszText, int iCount)
{
    // The buffer is as long as the input, which relies on shaping never making the text longer.
    std::u16string shaped(size_t(iCount), u'\0');
    const int n = ShapeArabicText(c_pwszText, iCount, shaped.data());
    if (n <= 0)
        return;

    // Walked from the end: Arabic and neutral characters go out at once (mirrored), runs of other text keep their
    // own order and their tags.
    bool isInRun = !arabic::IsNeutral(shaped[size_t(n - 1)]);
    // Index of the last unit of the current run, inclusive; it has meaning only while isInRun is
    // true.
    int runEnd = n - 1;
    for (int i = n - 1; i >= 0; --i)
    {
        const char16_t wch = shaped[size_t(i)];
        const bool isOther = !arabic::IsPresentationForm(wch) && !arabic::IsNeutral(wch);
        if (!isInRun)
        {
            if (isOther)
            {
                isInRun = true;
                runEnd = i;
            }
            else
                __AppendLaidOut(rState, MirrorBracket(wch));
            continue;
        }
        if (isOther)
            continue;
        if (arabic::IsNeutral(wch))
        {
            // A neutral character at the very front stays with the run and goes out with it after
            // the loop.
            if (i == 0)
                continue;
            // A neutral character ends a run only where Arabic adjoins it; a space between two
            // Latin words stays inside, or the words would change places. A '|' never ends a run,
            // since it may belong to a tag that __LayoutTagged has to see.
            const bool isNextArabic =
                i + 1 < n && (arabic::IsPresentationForm(shaped[size_t(i + 1)]) || shaped[size_t(i + 1)] == u'|');
            const bool endsRun = EndsWithPresentationForm(shaped.data(), i - 1) || isNextArabic;
            if (!endsRun || wch == u'|')
                continue;
        }
        // The run spans i + 1 to runEnd. For one Arabic letter followed by "ab cd", i reaches 0
        // with runEnd 5, so five units from index 1 go out in reading order and the letter lands
        // to their right. When the text ends in an Arabic letter the first run is empty and the
        // count is 0.
        __LayoutTagged(rState, shaped.data() + i + 1, runEnd - i);
        __AppendLaidOut(rState, MirrorBracket(wch));
        isInRun = false;
    }
    // The run that reaches the front of the text has nothing before it to end it. A text without
    // Arabic comes out here in one piece.
    if (isInRun)
        __LayoutTagged(rState, shaped.data(), runEnd + 1);
}

void CGraphicTextInstance::__LayoutSegment(SLayoutState& rState, const char16_t* c_pwszText, int iCount)
{
    if (m_isSecret)
    {
        // One star for each UTF-16 unit, colour and link tags included, since these are not
        // interpreted here. Code page tags make no star, as Update has already taken them out.
        for (int i = 0; i < iCount; ++i)
            __AppendLaidOut(rState, u'*');
        return;
    }
    if (rState.isRightToLeft)
        __LayoutRightToLeft(rState, c_pwszText, iCount);
    else
        __LayoutTagged(rState, c_pwszText, iCount);
}

void CGraphicTextInstance::Update()
{
    // Calling this each frame is cheap once the text is laid out. The early returns below leave
    // the flag false, so a later call tries again when the font is ready.
    if (m_isUpdate)
        return;
    if (!m_pText)
    {
        Tracef("CGraphicTextInstance::Update - "
               "\xC6\xF9\xC6\xAE\xB0\xA1\x20\xBC\xB3\xC1\xA4\xB5\xC7\xC1\xF6\x20\xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4"
               "\xD9\n");
        return;
    }
    if (m_pText->IsEmpty())
        return;
    CGraphicFontTexture* pFontTexture = m_pText->GetFontTexturePointer();

    const UINT uDefaultCodePage = GetDefaultCodePage();
    m_kExtent.isKnown = false;
    m_pCharInfoVector.clear();
    m_dwColorInfoVector.clear();
    m_hyperlinkVector.clear();
    m_textWidth = 0;
    // The space only supplies a starting height and is not added to the glyphs. It gives an empty
    // text a height, which the edit cursor needs.
    const SCharacterInfo* pSpace = pFontTexture->GetCharacterInfo(WORD(uDefaultCodePage), u' ');
    m_textHeight = pSpace ? WORD(pSpace->height) : WORD(c_iDefaultHeight);

    // One state serves all segments, so colour, pen position and a half-read link carry on across
    // a code page tag.
    SLayoutState state;
    state.wCodePage = WORD(uDefaultCodePage);
    state.dwColor = m_dwTextColor;
    state.isRightToLeft = uDefaultCodePage == c_uArabicCodePage;

    const char* begin = m_stText.data();
    const char* end = begin + m_stText.size();
    std::u16string wide;
    while (begin < end)
    {
        // Without a further tag this is the end of the text. For three bytes, a tag and two bytes,
        // the first pass converts three in the default code page and the second converts two in
        // the tag's own.
        const char* tag = FindCodePageTag(begin, end);
        const int length = int(tag - begin);
        // Zero when the text starts with a tag or two tags stand side by side.
        if (length > 0)
        {
            // No code page makes more UTF-16 units than bytes.
            wide.resize(size_t(length));
            // The count can be smaller than the byte length, as with double-byte characters, where
            // four bytes give two units. Only that many are laid out; the rest of the buffer is
            // left over.
            const int count = ConvertToWide(state.wCodePage, 0, begin, length, wide.data(), length);
            __LayoutSegment(state, wide.data(), std::max(count, 0));
        }
        if (tag == end)
            break;
        state.wCodePage = WORD(ParseCodePageTag(tag));
        begin = tag + CODE_PAGE_TAG_LENGTH;
    }

    pFontTexture->UpdateTexture();
    m_isUpdate = true;
}

void CGraphicTextInstance::GetTextSize(int* piWidth, int* piHeight) const
{
    // Measures the text as a single line; wrapping does not change these values.
    if (piWidth)
        *piWidth = m_textWidth;
    if (piHeight)
        *piHeight = m_textHeight;
}

WORD CGraphicTextInstance::GetLineCount() const
{
    WORD lines = 1;
    float x = 0.0f;
    for (const SCharacterInfo* pInfo : m_pCharInfoVector)
    {
        // The glyph's full width has to fit, though the pen moves by its advance: with a limit of
        // 100 and the pen at 95, a glyph 8 wide starts a new line. An empty text counts as one
        // line.
        if (float(pInfo->width) + x > m_fLimitWidth)
        {
            ++lines;
            x = 0.0f;
        }
        x += pInfo->advance;
    }
    return lines;
}

void CGraphicTextInstance::GetCharacterPosition(int iIndex, float* pfx, float* pfy) const
{
    // A negative index gives the start and one past the end gives the pen after the last glyph.
    // Only glyphs before the index are tested for wrapping, so at a line break the position is
    // still the end of the upper line.
    const int count = std::clamp(iIndex, 0, int(m_pCharInfoVector.size()));
    float x = 0.0f, y = 0.0f;
    int tallest = 0;
    for (int i = 0; i < count; ++i)
    {
        const SCharacterInfo* pInfo = m_pCharInfoVector[size_t(i)];
        if (float(pInfo->width) + x > m_fLimitWidth)
        {
            x = 0.0f;
            y += float(tallest);
        }
        x += pInfo->advance;
        tallest = std::max(tallest, int(pInfo->height));
    }
    if (pfx)
        *pfx = x;
    if (pfy)
        *pfy = y;
}

int CGraphicTextInstance::PixelPositionToCharacterPosition(int iPixelPosition) const
{
    int right = 0;
    for (size_t i = 0; i < m_pCharInfoVector.size(); ++i)
    {
        // Finds the first glyph whose right edge lies beyond the position: with widths 8 and 7,
        // pixel 7 gives 0, pixel 8 gives 1 and pixel 15 gives -1. Wrapping is not considered.
        right += m_pCharInfoVector[i]->width;
        if (iPixelPosition < right)
            return int(i);
    }
    return -1;
}

template <typename TVisit>
void CGraphicTextInstance::__PlaceGlyphs(float fStartX, float fStartY, const RECT* pClipRect, TVisit visit) const
{
    float x = fStartX, y = fStartY;
    for (size_t i = 0; i < m_pCharInfoVector.size(); ++i)
    {
        const SCharacterInfo& rInfo = *m_pCharInfoVector[i];
        const float width = float(rInfo.width), height = float(rInfo.height);
        // The limit counts from m_x and not from the aligned start, so the alignment affects where
        // lines break; SExtent remembers it for that reason. Without multi-line the walk stops
        // here, and the remaining glyphs are not drawn even if a narrower one would fit.
        if (width + x - m_x > m_fLimitWidth)
        {
            if (!m_isMultiLine)
                break;
            x = fStartX;
            y += height;
        }
        // Only the top of the clip counts: with a top of 50, a glyph at y 50 is left out whole and
        // one at 51 is drawn whole. The half pixel lines texels up with pixels, whose centres lie
        // on whole coordinates in Direct3D 8 and 9.
        if (!pClipRect || float(pClipRect->top) < y)
            visit(i, rInfo, x - 0.5f, y - 0.5f);
        x += rInfo.advance;
    }
}

bool CGraphicTextInstance::__IsOutOfView(float fStartX, float fStartY, const RECT* pClipRect) const
{
    // Where the glyphs lie from the start: known from the last call while the layout and the wrapping stay.
    const bool isRightToLeft = IsRightToLeft();
    SExtent& rExtent = m_kExtent;
    if (pClipRect || !rExtent.isKnown || rExtent.hAlign != m_hAlign || rExtent.fLimitWidth != m_fLimitWidth ||
        rExtent.isMultiLine != m_isMultiLine || rExtent.isRightToLeft != isRightToLeft)
    {
        // Starts inside out, so the first glyph sets all four sides; if no glyph is visited, left
        // stays greater than right.
        float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
        __PlaceGlyphs(fStartX, fStartY, pClipRect,
                      [&](size_t, const SCharacterInfo& c_rInfo, float x, float y)
                      {
                          left = std::min(left, x - fStartX);
                          top = std::min(top, y - fStartY);
                          right = std::max(right, x - fStartX + float(c_rInfo.width));
                          bottom = std::max(bottom, y - fStartY + float(c_rInfo.height));
                      });
        // Stored as offsets from the start, so moving the text needs no new walk. A clip is a
        // fixed place on the screen, so a box made with one is not marked as known.
        rExtent = {!pClipRect, m_hAlign, isRightToLeft, m_isMultiLine, m_fLimitWidth, left, top, right, bottom};
    }
    if (rExtent.left > rExtent.right)
        return true;
    float left = fStartX + rExtent.left, top = fStartY + rExtent.top;
    float right = fStartX + rExtent.right, bottom = fStartY + rExtent.bottom;
    // The outline's shifts reach one pixel further each way; a pixel more covers rounding.
    const float margin = m_isOutline ? 2.0f : 1.0f;
    left -= margin;
    top -= margin;
    right += margin;
    bottom += margin;
    // In clip space a quad lies wholly outside the view when all its corners lie beyond one of the side planes
    // (x or y against +-w); whatever w is, no part of it is then drawn.
    D3DXMATRIX world, view, projection;
    STATEMANAGER.GetTransform(D3DTS_WORLD, &world);
    STATEMANAGER.GetTransform(D3DTS_VIEW, &view);
    STATEMANAGER.GetTransform(D3DTS_PROJECTION, &projection);
    // Direct3D multiplies row vectors from the left, so the world transform comes first.
    const D3DXMATRIX matrix = world * view * projection;
    const std::array<D3DXVECTOR3, 4> corners = {
        {{left, top, m_z}, {right, top, m_z}, {left, bottom, m_z}, {right, bottom, m_z}}};
    std::array<int, 4> beyond = {};
    for (const D3DXVECTOR3& c_rCorner : corners)
    {
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &c_rCorner, &matrix);
        // Counts the corners beyond each plane. All four must lie beyond the same one: a text
        // wider than the view has two beyond the left and two beyond the right, and is still
        // drawn.
        beyond[0] += clip.x < -clip.w;
        beyond[1] += clip.x > clip.w;
        beyond[2] += clip.y < -clip.w;
        beyond[3] += clip.y > clip.w;
    }
    return std::find(beyond.begin(), beyond.end(), 4) != beyond.end();
}

void CGraphicTextInstance::__RenderGlyphs(float fStartX, float fStartY, float fShiftX, float fShiftY,
                                          const DWORD* pdwColor, const RECT* pClipRect)
{
    __PlaceGlyphs(fStartX, fStartY, pClipRect,
                  [&](size_t i, const SCharacterInfo& c_rInfo, float x, float y)
                  {
                      const float left = x + fShiftX, top = y + fShiftY;
                      const float right = left + float(c_rInfo.width), bottom = top + float(c_rInfo.height);
                      // An outline pass gives one colour for all glyphs; null means each glyph's
                      // own colour from the layout.
                      const DWORD color = pdwColor ? *pdwColor : m_dwColorInfoVector[i];
                      // One page entry goes with four vertices, in the order left top, left
                      // bottom, right top, right bottom. The two vectors must stay in step, as the
                      // batch receives them together.
                      ms_glyphPages.push_back(DWORD(c_rInfo.index));
                      const size_t uFirst = ms_glyphVertices.size();
                      ms_glyphVertices.resize(uFirst + 4);
                      SPDTVertex* pVertex = &ms_glyphVertices[uFirst];
                      pVertex[0] = {{left, top, m_z}, color, {c_rInfo.left, c_rInfo.top}};
                      pVertex[1] = {{left, bottom, m_z}, color, {c_rInfo.left, c_rInfo.bottom}};
                      pVertex[2] = {{right, top, m_z}, color, {c_rInfo.right, c_rInfo.top}};
                      pVertex[3] = {{right, bottom, m_z}, color, {c_rInfo.right, c_rInfo.bottom}};
                  });
}

void CGraphicTextInstance::__DrawGlyphs()
{
    CTextBatch::AppendGlyphs(*m_pText->GetFontTexturePointer(), ms_glyphPages, ms_glyphVertices);
    // The vectors are shared by all instances, so glyphs left here would be drawn again with the
    // next text. Clearing keeps their capacity for it.
    ms_glyphPages.clear();
    ms_glyphVertices.clear();
}

void CGraphicTextInstance::__RenderCursor(float fStartX, float fStartY)
{
    const int cursor = CIME::GetCursorPosition();
    const int composition = CIME::GetCompositionLength();
    float left = 0.0f, right = 0.0f, y = 0.0f;
    GetCharacterPosition(cursor, &left, &y);
    DWORD color = c_dwCursorColor;
    // During composition a translucent box covers the composed characters, from the cursor to its
    // end; otherwise the cursor is a bar two pixels wide.
    if (composition > 0)
    {
        GetCharacterPosition(cursor + composition, &right, &y);
        color = c_dwCompositionColor;
    }
    else
        right = left + 2.0f;

    const float top = fStartY + y;
    const float bottom = top + float(m_textHeight);
    const std::array<SPDTVertex, 4> box = {{
        {{fStartX + left, top, 0.0f}, color, {0.0f, 0.0f}},
        {{fStartX + right, top, 0.0f}, color, {0.0f, 0.0f}},
        {{fStartX + left, bottom, 0.0f}, color, {0.0f, 0.0f}},
        {{fStartX + right, bottom, 0.0f}, color, {0.0f, 0.0f}},
    }};
    STATEMANAGER.SetTexture(0, nullptr);
    if (CGraphicBase::SetPDTStream(box.data(), UINT(box.size())))
    {
        CGraphicBase::SetDefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
        STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    }

    // Both ends count from the cursor, not from the start of the text. An empty range means no
    // clause is marked, and no bar is drawn.
    const int targetStart = CIME::GetCompositionTargetStart();
    const int targetEnd = CIME::GetCompositionTargetEnd();
    if (targetStart >= targetEnd)
        return;
    float clauseLeft = 0.0f, clauseRight = 0.0f;
    GetCharacterPosition(cursor + targetStart, &clauseLeft, nullptr);
    GetCharacterPosition(cursor + targetEnd, &clauseRight, nullptr);
    const float barTop = m_y + float(m_textHeight) + y;
    const std::array<SPDTVertex, 4> bar = {{
        {{fStartX + clauseLeft, barTop, 0.0f}, c_dwTargetClauseColor, {0.0f, 0.0f}},
        {{fStartX + clauseRight, barTop, 0.0f}, c_dwTargetClauseColor, {0.0f, 0.0f}},
        {{fStartX + clauseLeft, barTop + 2.0f, 0.0f}, c_dwTargetClauseColor, {0.0f, 0.0f}},
        {{fStartX + clauseRight, barTop + 2.0f, 0.0f}, c_dwTargetClauseColor, {0.0f, 0.0f}},
    }};
    // Two triangles over the corners top left, top right, bottom left, bottom right: 0-2-1 and
    // 2-3-1, sharing the edge from 1 to 2.
    static constexpr std::array<WORD, 6> c_awIndices = {0, 2, 1, 2, 3, 1};
    STATEMANAGER.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, c_awIndices.data(), D3DFMT_INDEX16, bar.data(),
                                        sizeof(SPDTVertex));
}

void CGraphicTextInstance::__HitTestHyperlinks()
{
    if (m_hyperlinkVector.empty())
        return;
    // In 64 bits from saturated positions: a script may place the text anywhere a float reaches.
    int64_t dx = int64_t(ms_iHyperlinkMouseX) - SaturateCast<int32_t>(m_x);
    const int64_t dy = int64_t(ms_iHyperlinkMouseY) - SaturateCast<int32_t>(m_y);
    if (IsRightToLeft())
        dx = -dx;
    if (dx < 0 || dx >= m_textWidth || dy < 0 || dy >= m_textHeight)
        return;
    // The right end is exclusive, so of two links that touch at 50, pixel 50 belongs only to the
    // second.
    for (const SHyperlink& rLink : m_hyperlinkVector)
        if (rLink.sx <= dx && dx < rLink.ex)
        {
            ms_hyperlinkText = rLink.text;
            return;
        }
}

void CGraphicTextInstance::GetScreenBox(float* pfLeft, float* pfTop, float* pfRight, float* pfBottom) const
{
    // The four pointers must not be null. The alignment has to follow the same rules as Render:
    // text is moved left by its width when right-aligned, or when left-aligned and running right
    // to left. At x 300 and width 80, that gives 220 to 300.
    const bool isRightToLeft = IsRightToLeft();
    const float fWidth = float(m_textWidth);
    float fStartX = m_x;
    if (m_hAlign == HORIZONTAL_ALIGN_CENTER)
        fStartX -= float(m_textWidth / 2);
    else if ((m_hAlign == HORIZONTAL_ALIGN_RIGHT) != isRightToLeft)
        fStartX -= fWidth;
    float fStartY = m_y + 1.0f;
    if (m_vAlign == VERTICAL_ALIGN_CENTER)
        fStartY -= float(m_textHeight / 2);
    else if (m_vAlign == VERTICAL_ALIGN_BOTTOM)
        fStartY -= float(m_textHeight);
    const bool isLaidOut = m_isUpdate && m_pText && !m_pText->IsEmpty();
    *pfLeft = fStartX;
    *pfTop = fStartY;
    *pfRight = isLaidOut ? fStartX + fWidth : fStartX;
    *pfBottom = isLaidOut ? fStartY + float(m_textHeight) : fStartY;
}

void CGraphicTextInstance::Render(const RECT* pClipRect)
{
    if (!m_isUpdate || !m_pText || m_pText->IsEmpty() || !CStateManager::InstancePtr())
        return;

    const bool isRightToLeft = IsRightToLeft();
    float fStartX = m_x;
    float fStartY = m_y + 1.0f;
    // Halved as an integer, so centring keeps whole-pixel positions: a width of 81 moves the start
    // by 40.
    const float halfWidth = float(m_textWidth / 2);
    if (isRightToLeft)
    {
        if (m_hAlign == HORIZONTAL_ALIGN_LEFT)
            fStartX -= float(m_textWidth);
        else if (m_hAlign == HORIZONTAL_ALIGN_CENTER)
            fStartX -= halfWidth;
    }
    else
    {
        if (m_hAlign == HORIZONTAL_ALIGN_CENTER)
            fStartX -= halfWidth;
        else if (m_hAlign == HORIZONTAL_ALIGN_RIGHT)
            fStartX -= float(m_textWidth);
    }
    float fAlignY = 0.0f;
    if (m_vAlign == VERTICAL_ALIGN_CENTER)
        fAlignY = float(m_textHeight / 2);
    else if (m_vAlign == VERTICAL_ALIGN_BOTTOM)
        fAlignY = float(m_textHeight);
    fStartY -= fAlignY;

    // Text wholly outside the view (a long board's older lines) draws nothing: its quads are not even made.
    if (__IsOutOfView(fStartX, fStartY, pClipRect) && !m_isCursor)
    {
        // Links are tested even when nothing is drawn. A text without glyphs also counts as out of
        // view, so the cursor check above lets an empty edit field go on and show its cursor.
        __HitTestHyperlinks();
        return;
    }

    if (ms_fnRenderListener)
        ms_fnRenderListener(*this, fStartX, fStartY, pClipRect);
    {
        // Within an open batch the glyphs go out with the text around them.
        CTextBatch batch;
        CTextBatch::SetTextStates();
        // The four shifted copies go in before the text so that it covers them, leaving a
        // one-pixel rim. Ten glyphs then make fifty quads.
        if (m_isOutline)
        {
            static constexpr std::array<std::array<float, 2>, 4> c_aShifts = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
            for (const auto& shift : c_aShifts)
                __RenderGlyphs(fStartX, fStartY, shift[0], shift[1], &m_dwOutLineColor, pClipRect);
        }
        __RenderGlyphs(fStartX, fStartY, 0.0f, 0.0f, nullptr, pClipRect);
        __DrawGlyphs();

        if (m_isCursor)
        {
            // The cursor is drawn directly and not through the batch. Without the flush, glyphs
            // still waiting in an open batch would be drawn later, on top of it.
            CTextBatch::Flush();
            // Cursor positions count from the left end of the glyph row, which for right-to-left
            // text lies one text width left of m_x.
            const float cursorX = isRightToLeft ? m_x - float(m_textWidth) : m_x;
            __RenderCursor(cursorX, m_y - fAlignY);
        }
    }

    __HitTestHyperlinks();
}
