#pragma once
// Buttons: four images (up, over, down, disabled) that follow the mouse and report presses and clicks to the
// script; a radio button stays down once pressed, a toggle button flips on each press, and a drag button can be
// dragged inside a restricted area.
#include "graphics/image/GraphicImageInstance.h"
#include "ui/window/Window.h"

#include <string>

namespace UI
{
class CButton : public CWindow
{
public:
    explicit CButton(PyObject* ppyObject);
    ~CButton() override = default;

    // The up visual also becomes the current one; each takes the window to the image's size.
    bool SetUpVisual(const char* c_szFileName);
    bool SetOverVisual(const char* c_szFileName);
    bool SetDownVisual(const char* c_szFileName);
    bool SetDisableVisual(const char* c_szFileName);
    // Empty when the visual holds no image.
    std::string GetUpVisualFileName() const;
    std::string GetOverVisualFileName() const;
    std::string GetDownVisualFileName() const;

    void Enable();
    void Disable();
    bool IsEnable() const { return m_bEnable; }
    void Down();
    void SetUp();
    void Over();
    bool IsDown() const { return m_bIsPressed; }
    void Flash() { m_isFlash = true; }
    bool IsFlash() const { return m_isFlash; }
    // Which visual is drawn: the up, over, down or disabled instance, or null.
    const CGraphicImageInstance* GetCurrentVisual() const { return m_pcurVisual; }
    const CGraphicImageInstance& GetUpVisual() const { return m_upVisual; }
    const CGraphicImageInstance& GetOverVisual() const { return m_overVisual; }
    const CGraphicImageInstance& GetDownVisual() const { return m_downVisual; }
    const CGraphicImageInstance& GetDisableVisual() const { return m_disableVisual; }

protected:
    void OnRender() override;
    void OnUpdate() override {}
    void OnPositionChanged() override;
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseLeftButtonDoubleClick() override;

    void SetCurrentVisual(CGraphicImageInstance* pVisual);
    void __CallEvent();
    void CallScript(const char* c_szMethod) const;

    bool m_bEnable = true;
    bool m_bIsPressed = false;
    bool m_isFlash = false;
    CGraphicImageInstance* m_pcurVisual = nullptr;
    CGraphicImageInstance m_upVisual;
    CGraphicImageInstance m_overVisual;
    CGraphicImageInstance m_downVisual;
    CGraphicImageInstance m_disableVisual;

private:
    bool LoadVisual(CGraphicImageInstance* pVisual, const char* c_szFileName);
};

// The over and up images while not pressed; pressing is for the kinds below.
class CLatchingButton : public CButton
{
public:
    using CButton::CButton;

protected:
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonUp() override { return true; }
};

class CRadioButton : public CLatchingButton
{
public:
    using CLatchingButton::CLatchingButton;

protected:
    bool OnMouseLeftButtonDown() override;
};

class CToggleButton : public CLatchingButton
{
public:
    using CLatchingButton::CLatchingButton;

protected:
    bool OnMouseLeftButtonDown() override;
};

class CDragButton : public CButton
{
public:
    explicit CDragButton(PyObject* ppyObject);

    void SetRestrictMovementArea(int32_t ix, int32_t iy, int32_t iwidth, int32_t iheight);
    const RECT& GetRestrictMovementArea() const { return m_restrictArea; }

protected:
    void OnPositionChanged() override;
    void OnMouseOverIn() override;
    void OnMouseOverOut() override;

    RECT m_restrictArea;
};
} // namespace UI
