#pragma once
// One image drawn at its own size at a screen position, with a colour. Pooled; many may share one image.
#include "graphics/image/GraphicImage.h"
#include "graphics/image/InstancePool.h"
#include "platform/d3d/D3DX8Math.h"

class CGraphicImageInstance : public TInstancePool<CGraphicImageInstance>
{
public:
    using TType = DWORD;

    static TType Type();

    CGraphicImageInstance() = default;
    virtual ~CGraphicImageInstance();
    CGraphicImageInstance(const CGraphicImageInstance&) = delete;
    CGraphicImageInstance& operator=(const CGraphicImageInstance&) = delete;

    // Releases the image and resets colour and position.
    void Destroy();

    // Takes a reference on the new image before releasing the old one.
    void SetImagePointer(CGraphicImage* pImage);
    CGraphicImage* GetGraphicImagePointer() const { return m_pImage; }
    bool IsEmpty() const;
    int GetWidth() const;
    int GetHeight() const;
    CGraphicTexture* GetTexturePointer() const;
    // An image must be attached.
    const CGraphicTexture& GetTextureReference() const;

    void SetDiffuseColor(float fr, float fg, float fb, float fa) { m_DiffuseColor = {fr, fg, fb, fa}; }
    const D3DXCOLOR& GetDiffuseColor() const { return m_DiffuseColor; }
    void SetPosition(float fx, float fy) { m_v2Position = {fx, fy}; }
    const D3DXVECTOR2& GetPosition() const { return m_v2Position; }

    void Render();
    bool IsType(TType type) const { return OnIsType(type); }

protected:
    virtual void OnRender();
    virtual void OnSetImagePointer() {}
    virtual bool OnIsType(TType type) const { return type == Type(); }

    D3DXCOLOR m_DiffuseColor{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXVECTOR2 m_v2Position{0.0f, 0.0f};
    CGraphicImage* m_pImage = nullptr; // one reference held
};
