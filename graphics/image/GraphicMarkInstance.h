#pragma once
// One 16 x 12 cell of a guild-mark page, drawn at a screen position with a colour and a uniform scale. Pooled.
#include "graphics/image/GraphicImage.h"
#include "graphics/image/InstancePool.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>

class CGraphicMarkInstance : public TInstancePool<CGraphicMarkInstance>
{
public:
    using TType = DWORD;
    static constexpr int c_iMarkWidth = 16;
    static constexpr int c_iMarkHeight = 12;

    static TType Type();

    CGraphicMarkInstance() = default;
    virtual ~CGraphicMarkInstance();
    CGraphicMarkInstance(const CGraphicMarkInstance&) = delete;
    CGraphicMarkInstance& operator=(const CGraphicMarkInstance&) = delete;

    // Releases the page and resets colour, position, index and scale; the file name stays.
    void Destroy();

    void SetImageFileName(const char* c_szFileName) { m_stImageFileName = c_szFileName ? c_szFileName : ""; }
    const std::string& GetImageFileName() const { return m_stImageFileName; }
    // Takes the page of the stored name from the resource manager; a missing one is logged and changes nothing.
    void Load();

    void SetIndex(UINT uIndex) { m_uIndex = uIndex; }
    void SetScale(float fScale) { m_fScale = fScale; }
    void SetDiffuseColor(float fr, float fg, float fb, float fa) { m_DiffuseColor = {fr, fg, fb, fa}; }
    void SetPosition(float fx, float fy) { m_v2Position = {fx, fy}; }

    bool IsEmpty() const;
    // The cell's size, not scaled; 0 when empty.
    int GetWidth() const { return IsEmpty() ? 0 : c_iMarkWidth; }
    int GetHeight() const { return IsEmpty() ? 0 : c_iMarkHeight; }
    CGraphicImage* GetGraphicImagePointer() const { return m_pImage; }

    void Render();
    bool IsType(TType type) const { return OnIsType(type); }

protected:
    void __SetImagePointer(CGraphicImage* pImage);

    virtual void OnRender();
    virtual void OnSetImagePointer() {}
    virtual bool OnIsType(TType type) const { return type == Type(); }

private:
    D3DXCOLOR m_DiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXVECTOR2 m_v2Position{0.0f, 0.0f};
    UINT m_uIndex = 0;
    float m_fScale = 1.0f;
    CGraphicImage* m_pImage = nullptr; // one reference held
    std::string m_stImageFileName;
};
