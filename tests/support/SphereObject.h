#pragma once
// A placed object that is only its bounding sphere: it draws nothing and has no collision or height data of its own.
#include "graphics/object/GraphicObjectInstance.h"

namespace testsupport
{
class CSphereObject : public CGraphicObjectInstance
{
public:
    explicit CSphereObject(float fRadius = 100.0f) : m_fRadius(fRadius) {}

    DWORD GetType() const override { return 1; }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override
    {
        v3Center = m_v3Position;
        fRadius = m_fRadius;
        return true;
    }
    void OnRender() override {}
    void OnBlendRender() override {}
    void OnRenderShadow() override {}
    void OnRenderShadowReceiver() override {}
    void OnRenderPCBlocker() override {}
    void OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
    void OnUpdateHeightInstance(CAttributeInstance*) override {}
    bool OnGetObjectHeight(float, float, float*) override { return false; }

    float m_fRadius;
};
} // namespace testsupport
