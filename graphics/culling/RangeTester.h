#pragma once
// Hands each object a sphere-tree query finds to a functor taking the object instance.
#include "graphics/culling/SpherePack.h"

class CGraphicObjectInstance;

template <typename F>
class RangeTester : public SpherePackCallback
{
public:
    // fRangeLimit: ray queries longer than this are ignored; 0 or less means no limit.
    explicit RangeTester(F* pFunctor, float fRangeLimit = 0.0f) : m_pFunctor(pFunctor), m_fRangeLimit(fRangeLimit) {}

    void RangeTestCallback(const D3DXVECTOR3&, float, SpherePack* pkNode, int iState) override
    {
        if (iState != VS_OUTSIDE)
            (*m_pFunctor)(GetObject(pkNode));
    }
    void PointTest2dCallback(const D3DXVECTOR3&, SpherePack* pkNode, int iState) override
    {
        if (iState != VS_OUTSIDE)
            (*m_pFunctor)(GetObject(pkNode));
    }
    void RayTestCallback(const D3DXVECTOR3&, const D3DXVECTOR3&, float fLength, const D3DXVECTOR3&,
                         SpherePack* pkNode) override
    {
        if (m_fRangeLimit <= 0.0f || m_fRangeLimit >= fLength)
            (*m_pFunctor)(GetObject(pkNode));
    }

private:
    static CGraphicObjectInstance* GetObject(SpherePack* pkNode)
    {
        return static_cast<CGraphicObjectInstance*>(pkNode->GetUserData());
    }

    F* m_pFunctor;
    float m_fRangeLimit;
};
