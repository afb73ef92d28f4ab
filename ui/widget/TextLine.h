#pragma once
// A line of text in a window: one text instance that lives and dies with the window.
#include "graphics/text/GraphicTextInstance.h"
#include "ui/window/Window.h"

#include <string>

namespace UI
{
class CTextLine : public CWindow
{
public:
    explicit CTextLine(PyObject* ppyObject);

    // Sets the whole text and lays it out at once.
    virtual void SetText(const char* c_szText);
    const std::string& GetText() const { return m_TextInstance.GetValueStringReference(); }
    // Loads the font resource of the name followed by ".fnt".
    void SetFontName(const char* c_szFontName);
    void SetFontColor(DWORD dwColor) { m_TextInstance.SetColor(dwColor); }
    void SetHorizontalAlign(int iType) { m_TextInstance.SetHorizontalAlign(iType); }
    void SetVerticalAlign(int iType) { m_TextInstance.SetVerticalAlign(iType); }
    void SetMax(int iMax) { m_TextInstance.SetMax(WORD(iMax)); }
    void SetLimitWidth(float fWidth) { m_TextInstance.SetLimitWidth(fWidth); }
    void SetMultiLine(bool bFlag) { m_TextInstance.SetMultiLine(bFlag); }
    void SetSecret(bool bFlag) { m_TextInstance.SetSecret(bFlag); }
    void SetOutline(bool bFlag) { m_TextInstance.SetOutline(bFlag); }
    void SetFeather(bool bFlag) { m_TextInstance.SetFeather(bFlag); }
    void ShowCursor() { m_TextInstance.ShowCursor(); }
    void HideCursor() { m_TextInstance.HideCursor(); }
    void GetTextSize(int* piWidth, int* piHeight) const { m_TextInstance.GetTextSize(piWidth, piHeight); }
    // The index of the character under the mouse.
    int GetCursorPosition() const;
    const CGraphicTextInstance& GetTextInstance() const { return m_TextInstance; }

protected:
    void OnUpdate() override;
    void OnRender() override;
    void OnPositionChanged() override;

    CGraphicTextInstance m_TextInstance;
};
} // namespace UI
