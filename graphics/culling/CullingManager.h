#pragma once
// Every placed object by its bounding sphere in one sphere tree: the per-frame visibility pass shows and hides them,
// and the queries of other code (heights, picking, collisions) run on its factory through a RangeTester.
#include "foundation/base/Singleton.h"
#include "graphics/culling/RangeTester.h"
#include "graphics/culling/SpherePackFactory.h"
#include "graphics/screen/Screen.h"

#include <memory>
#include <vector>

class CGraphicObjectInstance;

class CCullingManager : public CSingleton<CCullingManager>, public SpherePackCallback, public CScreen
{
public:
    using TObjectList = std::vector<CGraphicObjectInstance*>;

    // The tree's capacity and sizes.
    static constexpr int c_iMaxSpheres = 10000;
    static constexpr float c_fRootSize = 6400.0f;
    static constexpr float c_fLeafSize = 1600.0f;
    static constexpr float c_fGravy = 400.0f;

    CCullingManager();
    ~CCullingManager() override;

    // The object's node; none when the pool is used up (the object is then never hidden).
    SpherePack* Register(CGraphicObjectInstance* pObject);
    void Unregister(SpherePack* pNode);
    // The queued tree work, once per processed frame.
    void Update();
    // The visibility pass from the current camera.
    void Process();

    SpherePackFactory* GetFactory() const { return m_pFactory.get(); }

    template <typename F>
    void ForInRange(const D3DXVECTOR3& c_rv3Center, float fRadius, F* pFunctor)
    {
        RangeTester<F> tester(pFunctor);
        m_pFactory->RangeTest(c_rv3Center, fRadius, &tester);
    }
    template <typename F>
    void ForInRange2d(const D3DXVECTOR3& c_rv3Point, F* pFunctor)
    {
        RangeTester<F> tester(pFunctor);
        m_pFactory->PointTest2d(c_rv3Point, &tester);
    }
    template <typename F>
    void ForInRay(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Direction, F* pFunctor)
    {
        RangeTester<F> tester(pFunctor);
        m_pFactory->RayTest(c_rv3Origin, c_rv3Direction, &tester);
    }

    void VisibilityCallback(const Frustum& c_rFrustum, SpherePack* pkNode, int iState) override;
    void RayTestCallback(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                         const D3DXVECTOR3& c_rv3Hit, SpherePack* pkNode) override;
    void RangeTestCallback(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePack* pkNode, int iState) override;

    // What the manager's own range and ray callbacks collected.
    const TObjectList& GetResultList() const { return m_kList_pkResult; }
    void ClearResultList() { m_kList_pkResult.clear(); }
    // Rays longer than this are not collected; 0 or less: no limit.
    void SetRayRangeLimit(float fLimit) { m_fRayRangeLimit = fLimit; }

private:
    TObjectList m_kList_pkResult;
    float m_fRayRangeLimit = 0.0f;
    std::unique_ptr<SpherePackFactory> m_pFactory;
};
