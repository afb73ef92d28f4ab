#pragma once
// The sphere tree: a fixed pool of nodes in two trees, the queues of deferred work, and the queries.
//
// Every object node lives in the leaf tree under a super-sphere; each leaf super-sphere has a link node in the root
// tree, grouped under root super-spheres. Queries walk the root tree and continue into the leaf tree at each link.
//
// The frustum pass walks a query layout instead of the nodes: the nodes it reaches, level by level, with each node's
// children side by side and their bounds and last states in arrays of their own, so that a partly visible node
// classifies all its children in one tight loop. A change of the tree's shape rebuilds the layout before the next
// pass; a moved or resized node updates its entry at once.
#include "graphics/culling/SpherePack.h"
#include "graphics/culling/SpherePackFifo.h"

#include <cstdint>
#include <memory>
#include <vector>

class SpherePackFactory : public SpherePackCallback
{
    friend class SpherePack;

public:
    SpherePackFactory(int iMaxSpheres, float fRootSize, float fLeafSize, float fGravy);
    ~SpherePackFactory() override;
    SpherePackFactory(const SpherePackFactory&) = delete;
    SpherePackFactory& operator=(const SpherePackFactory&) = delete;

    // A new node waiting for integration; none when the pool is exhausted. dwFlags: SPF_ROOT_TREE for a link node.
    SpherePack* AddSphere(const D3DXVECTOR3& c_rv3Center, float fRadius, void* pvUserData, BYTE byUserData,
                          DWORD dwFlags);
    void AddIntegrate(SpherePack* pkNode);
    void AddRecompute(SpherePack* pkNode);
    void Remove(SpherePack* pkNode);
    // The queued shrinking, then the queued insertions.
    void Process();

    void FrustumTest(const Frustum& c_rFrustum, SpherePackCallback* pkCallback);
    // The same pass over the nodes themselves, without the query layout: what FrustumTest falls back on, and what it
    // must agree with in every state, mark and callback.
    void FrustumTestByNodes(const Frustum& c_rFrustum, SpherePackCallback* pkCallback);
    void RangeTest(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback);
    // The direction's length is the ray's length.
    void RayTest(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, SpherePackCallback* pkCallback);
    void PointTest2d(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback);

    // From the root tree into the leaf tree.
    void VisibilityCallback(const Frustum& c_rFrustum, SpherePack* pkNode, int iState) override;
    void RayTestCallback(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                         const D3DXVECTOR3& c_rv3Hit, SpherePack* pkNode) override;
    void RangeTestCallback(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePack* pkNode, int iState) override;
    void PointTest2dCallback(const D3DXVECTOR3& c_rv3Point, SpherePack* pkNode, int iState) override;

    SpherePack* GetRoot() const { return m_pkRoot; }
    SpherePack* GetLeafRoot() const { return m_pkLeafRoot; }
    size_t GetUsedCount() const { return m_uUsedCount; }
    size_t GetFreeCount() const { return m_uFreeCount; }

private:
    enum ELayoutKind : uint8_t
    {
        LAYOUT_OBJECT,
        LAYOUT_SUPERSPHERE,
        LAYOUT_LINK,
    };
    // Structure of arrays over the layout's entries.
    struct SLayout
    {
        std::vector<float> afX, afY, afZ, afRadius;
        std::vector<uint32_t> auFirstChild, auChildCount; // the children's entries, side by side
        std::vector<SpherePack*> apkNode;
        std::vector<uint8_t> abyKind;
        std::vector<int32_t> aiVisibility; // the node's SPF_ visibility bits
        std::vector<int32_t> aiClass;      // this pass's frustum state of the entry, one lane each
        uint32_t uCount = 0;
    };

public:
    // The frustum's planes and sphere as the classifying loop reads them, made once per pass.
    struct SFrustumLanes;

private:
    void InvalidateLayout() { m_bLayoutDirty = true; }
    void UpdateLayoutBounds(const SpherePack* pkNode);
    void UpdateLayoutVisibility(const SpherePack* pkNode);
    // False when the nodes reached do not fit (a damaged tree): the pass then walks the nodes themselves.
    bool BuildLayout();
    bool AppendLayout(SpherePack* pkNode);
    // States into the layout's classes, and a bit in puVisit (zeroed by the caller) for each entry to visit.
    void ClassifyLayout(const SFrustumLanes& c_rLanes, uint32_t uFirst, uint32_t uCount, uint64_t* puVisit);
    bool SameLayoutBounds(uint32_t uA, uint32_t uB) const;
    // Marks the entry with its state; false when its subtree needs no visit.
    bool MarkLayout(uint32_t uEntry, int iState);
    void VisitLayoutChildren(const Frustum& c_rFrustum, const SFrustumLanes& c_rLanes, uint32_t uEntry, int iState);

    SpherePack* AllocNode();
    void FreeNode(SpherePack* pkNode);
    void Integrate(SpherePack* pkNode, SpherePack* pkTop, float fMaxRadius);
    // The leaf super-sphere's link node takes its centre and radius.
    void MoveLink(SpherePack* pkSuperSphere);
    // Forgets the frustum states cached along the path from a super-sphere that gained a child up to the root.
    void ClearVisibilityPath(SpherePack* pkSuperSphere);
    static bool IsLeafSuperSphere(const SpherePack* pkNode);

    std::unique_ptr<SpherePack[]> m_akNodes;
    size_t m_uNodeCount;
    SpherePack* m_pkFree = nullptr;
    size_t m_uUsedCount = 0;
    size_t m_uFreeCount = 0;

    SpherePackFifo m_kIntegrate;
    SpherePackFifo m_kRecompute;

    SpherePack* m_pkRoot = nullptr;
    SpherePack* m_pkLeafRoot = nullptr;
    SpherePackCallback* m_pkQueryCallback = nullptr;

    float m_fRootSize;
    float m_fLeafSize;
    float m_fGravy;

    SLayout m_layout;
    bool m_bLayoutDirty = true;
    std::vector<uint64_t> m_auVisitMasks; // the frustum pass's children to visit, level by level
};
