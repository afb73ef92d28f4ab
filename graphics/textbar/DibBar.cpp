/*
 * Keeps one drawing canvas and the textures that show it. Create makes the canvas, cuts it into
 * tiles and then calls OnCreate, so a derived class finds both ready. Drawing into the canvas
 * changes nothing on screen until Invalidate passes the whole area to the tiles; Render and the
 * clip rectangle simply go to each tile in turn.
 */
#include "graphics/textbar/DibBar.h"

#include "foundation/log/Debug.h"

#include <cstring>

CDibBar::~CDibBar() = default;

DWORD CDibBar::GetNextPowerOfTwo(DWORD dwValue)
{
    if (dwValue == 0)
        return 0;
    DWORD dwPower = 1;
    while (dwPower < dwValue)
        dwPower <<= 1;
    return dwPower;
}

bool CDibBar::Create(HDC hDC, DWORD dwWidth, DWORD dwHeight)
{
    // The tiles hold a pointer to m_dib, so the old ones go before the canvas is made anew.
    m_kList_pkBlockTexture.clear();
    if (!m_dib.Create(hDC, int(dwWidth), int(dwHeight)))
    {
        Tracef(" Failed to create CDibBar\n");
        return false;
    }
    m_dwWidth = int(dwWidth);
    m_dwHeight = int(dwHeight);
    __BuildTextureBlockList(dwWidth, dwHeight);
    OnCreate();
    return true;
}

void CDibBar::__AddBlock(const RECT& c_rRect, DWORD dwTextureWidth, DWORD dwTextureHeight)
{
    if (dwTextureWidth == 0 || dwTextureHeight == 0)
        return;
    auto pBlock = std::make_unique<CBlockTexture>();
    if (pBlock->Create(&m_dib, c_rRect, dwTextureWidth, dwTextureHeight))
        m_kList_pkBlockTexture.push_back(std::move(pBlock));
}

void CDibBar::__BuildTextureBlockList(DWORD dwWidth, DWORD dwHeight)
{
    // A 600 x 300 bar gives 2 columns with 88 left and 1 row with 44 left. That makes two 256 x
    // 256 tiles, one 88 x 256 in a 128-wide texture, and below them two 256 x 44 and one 88 x 44
    // in 64-high textures.
    const DWORD size = DWORD(c_iTileSize);
    const DWORD columns = dwWidth / size, restWidth = dwWidth % size;
    const DWORD rows = dwHeight / size, restHeight = dwHeight % size;
    const DWORD restTextureWidth = GetNextPowerOfTwo(restWidth);
    const DWORD restTextureHeight = GetNextPowerOfTwo(restHeight);
    const auto rect = [](DWORD x, DWORD y, DWORD w, DWORD h) {
        return RECT{LONG(x), LONG(y), LONG(x + w), LONG(y + h)};
    };

    for (DWORD r = 0; r < rows; ++r)
    {
        for (DWORD c = 0; c < columns; ++c)
            __AddBlock(rect(c * size, r * size, size, size), size, size);
        __AddBlock(rect(columns * size, r * size, restWidth, size), restTextureWidth, size);
    }
    for (DWORD c = 0; c < columns; ++c)
        __AddBlock(rect(c * size, rows * size, size, restHeight), size, restTextureHeight);
    // When a side is a multiple of 256 its rest is 0, and __AddBlock drops the empty tile.
    __AddBlock(rect(columns * size, rows * size, restWidth, restHeight), restTextureWidth, restTextureHeight);
}

void CDibBar::Invalidate()
{
    const RECT whole = {0, 0, m_dwWidth, m_dwHeight};
    for (auto& pBlock : m_kList_pkBlockTexture)
        pBlock->InvalidateRect(whole);
}

void CDibBar::SetClipRect(const RECT& c_rRect)
{
    for (auto& pBlock : m_kList_pkBlockTexture)
        pBlock->SetClipRect(c_rRect);
}

void CDibBar::ClearBar()
{
    if (void* pvBits = m_dib.GetPointer())
        std::memset(pvBits, 0, size_t(m_dib.GetWidth()) * size_t(m_dib.GetHeight()) * 4);
    Invalidate();
}

void CDibBar::Render(int ix, int iy)
{
    for (auto& pBlock : m_kList_pkBlockTexture)
        pBlock->Render(ix, iy);
}
