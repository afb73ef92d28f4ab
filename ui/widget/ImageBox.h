#pragma once
// Windows that show images: one image, one transformable image, one guild-mark cell, and a sequence of images
// shown in turn. Their instances come from and go back to the instance pools.
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "ui/window/Window.h"

#include <vector>

namespace UI
{
class CImageBox : public CWindow
{
public:
    explicit CImageBox(PyObject* ppyObject) : CWindow(ppyObject) {}
    ~CImageBox() override;

    virtual void CreateImageInstance();
    virtual void DestroyImageInstance();

    // False for an empty name (the current image stays), a name without an image, or an empty image.
    bool LoadImage(const char* c_szFileName);
    // The image's own size; 0 without an instance.
    int GetWidth() const;
    int GetHeight() const;
    void SetDiffuseColor(float fr, float fg, float fb, float fa);
    CGraphicImageInstance* GetImageInstance() const { return m_pImageInstance; }

protected:
    void OnRender() override;
    void OnUpdate() override {}
    void OnPositionChanged() override;

    CGraphicImageInstance* m_pImageInstance = nullptr;
};

class CExpandedImageBox : public CImageBox
{
public:
    static DWORD Type();

    explicit CExpandedImageBox(PyObject* ppyObject) : CImageBox(ppyObject) {}
    ~CExpandedImageBox() override;

    void CreateImageInstance() override;
    void DestroyImageInstance() override;

    void SetScale(float fx, float fy);
    void SetOrigin(float fx, float fy);
    void SetRotation(float fRotation);
    void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);
    void SetRenderingMode(int iMode);

    bool IsType(DWORD dwType) override { return dwType == Type(); }

private:
    CGraphicExpandedImageInstance* Expanded() const
    {
        return static_cast<CGraphicExpandedImageInstance*>(m_pImageInstance);
    }
};

class CMarkBox : public CWindow
{
public:
    explicit CMarkBox(PyObject* ppyObject) : CWindow(ppyObject) {}
    ~CMarkBox() override;

    virtual void CreateImageInstance();
    virtual void DestroyImageInstance();

    // Sizes the window to the cell (0 by 0 without a mark page).
    void LoadImage(const char* c_szFileName);
    void SetIndex(UINT uIndex);
    void SetScale(float fScale);
    void SetDiffuseColor(float fr, float fg, float fb, float fa);
    CGraphicMarkInstance* GetMarkInstance() const { return m_pMarkInstance; }

protected:
    void OnRender() override;
    void OnUpdate() override {}
    void OnPositionChanged() override;

    CGraphicMarkInstance* m_pMarkInstance = nullptr;
};

class CAniImageBox : public CWindow
{
public:
    static DWORD Type();

    explicit CAniImageBox(PyObject* ppyObject) : CWindow(ppyObject) {}
    ~CAniImageBox() override;

    // Appends a frame and restarts at a random frame; a name without an image or an empty image adds nothing.
    void AppendImage(const char* c_szFileName);
    void SetDelay(int iDelay) { m_byDelay = BYTE(iDelay); }
    void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);
    void SetRenderingMode(int iMode);
    void ResetFrame() { m_bycurIndex = 0; }
    virtual void OnEndFrame();

    size_t GetFrameCount() const { return m_ImageVector.size(); }
    BYTE GetCurrentFrame() const { return m_bycurIndex; }
    bool IsType(DWORD dwType) override { return dwType == Type(); }

protected:
    void OnRender() override;
    void OnUpdate() override;
    void OnPositionChanged() override;

    BYTE m_bycurDelay = 0;
    BYTE m_byDelay = 4;
    BYTE m_bycurIndex = 0;
    std::vector<CGraphicExpandedImageInstance*> m_ImageVector;
};
} // namespace UI
