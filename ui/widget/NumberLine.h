#pragma once
// A number drawn from digit images ("0.sub" .. "9.sub" and a few signs) of an image folder, in a row.
#include "graphics/image/GraphicImageInstance.h"
#include "ui/window/Window.h"

#include <string>
#include <vector>

namespace UI
{
class CNumberLine : public CWindow
{
public:
    enum EHorizontalAlign
    {
        HORIZONTAL_ALIGN_LEFT = 0,
        HORIZONTAL_ALIGN_CENTER = 1,
        HORIZONTAL_ALIGN_RIGHT = 2,
    };

    explicit CNumberLine(PyObject* ppyObject);
    // A label its owner places and draws: no script object, not in the parent's children list.
    explicit CNumberLine(CWindow* pParent);
    ~CNumberLine() override;

    void SetPath(const char* c_szPath) { m_strPath = c_szPath ? c_szPath : ""; }
    const std::string& GetPath() const { return m_strPath; }
    // Nothing when the text is unchanged; characters without an image, or whose file is missing, are skipped.
    void SetNumber(const char* c_szNumber);
    const std::string& GetNumber() const { return m_strNumber; }
    void ClearNumber();
    void SetHorizontalAlign(int iAlign) { m_iHorizontalAlign = iAlign; }
    const std::vector<CGraphicImageInstance*>& GetImages() const { return m_ImageInstanceVector; }
    int GetTotalWidth() const { return m_dwWidthSummary; }

    void OnRender() override;
    void OnPositionChanged() override;

private:
    std::string m_strPath = "d:/quor work/ui/game/taskbar/";
    std::string m_strNumber;
    std::vector<CGraphicImageInstance*> m_ImageInstanceVector;
    int m_iHorizontalAlign = HORIZONTAL_ALIGN_LEFT;
    int m_dwWidthSummary = 0;
};

// The image file name of a number line's character after the folder ("7.sub", "colon.sub", ...); empty for a
// character without an image.
std::string GetNumberLineImageName(char c);
} // namespace UI
