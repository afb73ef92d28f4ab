/*
 * Holds one conversation's wrapped lines with a box size and scroll position, and draws them
 * upwards from a computed start line. Conversations and their lines come from two static pools
 * shared by all partners. Delete hands back the lines before the conversation, and DestroySystem
 * may run only once every conversation has been deleted.
 */
#include "features/chat/Whisper.h"

#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/text/TextBatch.h"

#include <cmath>

// The line pool first: statics go in reverse order, and a conversation still open at exit gives its lines back.
CWhisper::TLinePool CWhisper::ms_kLinePool;
CWhisper::TPool CWhisper::ms_kPool;

CWhisper::~CWhisper()
{
    Destroy();
}

CWhisper* CWhisper::New()
{
    CWhisper* pWhisper = ms_kPool.Alloc();
    // A conversation from the pool may carry the box of its previous partner.
    pWhisper->m_fLineStep = 15.0f;
    pWhisper->m_fWidth = 300.0f;
    pWhisper->m_fHeight = 120.0f;
    pWhisper->m_fEndPos = 1.0f;
    return pWhisper;
}

void CWhisper::Delete(CWhisper* pWhisper)
{
    if (!pWhisper)
        return;
    // New resets only the box and the scroll position, so the old lines must be gone before the
    // conversation is pooled.
    pWhisper->Destroy();
    ms_kPool.Free(pWhisper);
}

void CWhisper::DestroySystem()
{
    ms_kPool.Destroy();
    ms_kLinePool.Destroy();
}

void CWhisper::Destroy()
{
    for (SChatLine* pLine : m_ChatLineDeque)
    {
        pLine->Instance.Destroy();
        ms_kLinePool.Free(pLine);
    }
    m_ChatLineDeque.clear();
}

void CWhisper::AppendChat(int iType, std::string_view text)
{
    CGraphicText* pFont = iType == WHISPER_TYPE_GM ? GetDefaultItalicFont() : GetDefaultFont();
    if (!pFont)
    {
        TraceError("CWhisper::AppendChat - CANNOT_FIND_DEFAULT_FONT");
        return;
    }

    SChatLine* pLine = ms_kLinePool.Alloc();
    CGraphicTextInstance& rInstance = pLine->Instance;
    rInstance.SetValue(text.data(), text.size());
    rInstance.SetTextPointer(pFont);
    // Width and wrapping are set before __ArrangeChat updates the line's layout.
    rInstance.SetLimitWidth(m_fWidth);
    rInstance.SetMultiLine(true);
    switch (iType)
    {
    case WHISPER_TYPE_GM:
        rInstance.SetColor(c_dwGMColor);
        break;
    case WHISPER_TYPE_SYSTEM:
        rInstance.SetColor(c_dwSystemColor);
        break;
    default:
        rInstance.SetColor(c_dwChatColor);
        break;
    }
    m_ChatLineDeque.push_back(pLine);
    __ArrangeChat();
}

void CWhisper::__ArrangeChat()
{
    for (SChatLine* pLine : m_ChatLineDeque)
        pLine->Instance.Update();
}

// Picks the lowest entry to draw; -1 means draw nothing. Height 120 and step 15 give a fit of 8 -
// 1 = 7. With 20 entries, end position 1 starts at 6 + 13 = 19, the newest, and 0 starts at 6. Up
// to seven entries always start at the newest.
long long CWhisper::GetRenderStartLine(float fx, float fy) const
{
    const long long n = static_cast<long long>(m_ChatLineDeque.size());
    if (n == 0)
        return -1;
    for (float f : {fx, fy, m_fWidth, m_fHeight, m_fEndPos})
        if (!std::isfinite(f))
            return -1;

    // In doubles: a hostile box or position only moves the start, which is then kept to the lines there are.
    const double dFit = std::trunc(double(m_fHeight) / double(m_fLineStep)) - 1.0;
    double dStart = double(n - 1);
    if (double(n) > dFit)
        dStart = dFit - 1.0 + std::trunc((double(n) - dFit) * double(m_fEndPos));
    if (!std::isfinite(dStart) || dStart < 0.0)
        return -1;
    return dStart > double(n - 1) ? n - 1 : static_cast<long long>(dStart);
}

void CWhisper::Render(float fx, float fy)
{
    const long long lStart = GetRenderStartLine(fx, fy);
    if (lStart < 0)
        return;

    const float fBottom = fy + m_fHeight;
    const RECT kClip = {SaturateCast<LONG>(fx), SaturateCast<LONG>(fy), SaturateCast<LONG>(double(fx) + m_fWidth),
                        SaturateCast<LONG>(double(fy) + m_fHeight)};

    float fCur = fBottom;
    CTextBatch batch;
    for (long long i = lStart; i >= 0; --i)
    {
        CGraphicTextInstance& rInstance = m_ChatLineDeque[size_t(i)]->Instance;
        // The start is counted in entries but space is used in rows: one wrapped to three rows
        // moves up three steps.
        fCur -= float(rInstance.GetLineCount()) * m_fLineStep;
        rInstance.SetPosition(fx, fCur);
        rInstance.Render(&kClip);
        // The entry that crosses the top edge is still drawn, cut by the clip rectangle, and ends
        // the walk.
        if (fy > fCur)
            break;
    }
}

void CWhisper::SetBoxSize(float fWidth, float fHeight)
{
    m_fWidth = fWidth;
    m_fHeight = fHeight;
    // New lines take m_fWidth when appended; those already here must be told.
    for (SChatLine* pLine : m_ChatLineDeque)
        pLine->Instance.SetLimitWidth(fWidth);
}

void CWhisper::SetPosition(float fPosition)
{
    // Stored unclamped: GetRenderStartLine limits the resulting start line.
    m_fEndPos = fPosition;
    __ArrangeChat();
}
