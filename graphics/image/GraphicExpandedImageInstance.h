#pragma once
// An image instance that also scales, rotates about an origin, widens or crops its drawn area and blends in a mode
// of its own.
#include "graphics/image/GraphicImageInstance.h"

class CGraphicExpandedImageInstance : public CGraphicImageInstance, public TInstancePool<CGraphicExpandedImageInstance>
{
public:
    enum ERenderingMode
    {
        RENDERING_MODE_NORMAL,
        RENDERING_MODE_SCREEN,
        RENDERING_MODE_COLOR_DODGE,
        RENDERING_MODE_MODULATE,
    };

    using TInstancePool<CGraphicExpandedImageInstance>::New;
    using TInstancePool<CGraphicExpandedImageInstance>::Delete;
    using TInstancePool<CGraphicExpandedImageInstance>::CreateSystem;
    using TInstancePool<CGraphicExpandedImageInstance>::DestroySystem;

    static TType Type();

    CGraphicExpandedImageInstance() = default;
    ~CGraphicExpandedImageInstance() override = default;

    // The base's Destroy, then origin, scale, rotation, rendering rectangle and mode reset.
    void Destroy();

    void SetOrigin(float fx, float fy) { m_v2Origin = {fx, fy}; }
    void SetScale(float fx, float fy) { m_v2Scale = {fx, fy}; }
    void SetRotation(float fRotation) { m_fRotation = fRotation; }
    // Fractions of the image's size by which each edge moves out (negative: in). Nothing while empty.
    void SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom);
    void SetRenderingMode(int iMode) { m_iRenderingMode = iMode; }

    const RECT& GetRenderingRect() const { return m_RenderingRect; }
    const D3DXVECTOR2& GetOrigin() const { return m_v2Origin; }

protected:
    void OnRender() override;
    void OnSetImagePointer() override;
    bool OnIsType(TType type) const override { return type == Type() || CGraphicImageInstance::OnIsType(type); }

private:
    void Reset();

    D3DXVECTOR2 m_v2Origin{0.0f, 0.0f};
    D3DXVECTOR2 m_v2Scale{1.0f, 1.0f};
    float m_fRotation = 0.0f;
    RECT m_RenderingRect{};
    int m_iRenderingMode = RENDERING_MODE_NORMAL;
};
