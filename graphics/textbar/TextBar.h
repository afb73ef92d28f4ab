#pragma once
// A text bar: a bar with a GDI font of the default code page that scripts draw texts into at pixel positions.
#include "graphics/textbar/DibBar.h"

class CTextBar : public CDibBar
{
public:
    CTextBar(int iFontHeight, bool isBold);
    ~CTextBar() override;

    void TextOut(int ix, int iy, const char* c_szText);
    void SetTextColor(int r, int g, int b);
    void GetTextExtent(const char* c_szText, SIZE* p_size);

protected:
    void OnCreate() override;

    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    int m_fontSize;
    bool m_isBold;
};
