#pragma once
// One node of the sphere tree: an object's sphere, a super-sphere enclosing its children, or a link node that stands
// in the root tree for a super-sphere of the leaf tree.
#include "graphics/culling/Sphere.h"
#include "graphics/culling/SpherePackCallback.h"
#include "platform/Types.h"

#include <cstdint>

class SpherePackFactory;

enum ESpherePackFlag : DWORD
{
    SPF_SUPERSPHERE = 0x1,
    SPF_ROOT_TREE = 0x2,
    SPF_LEAF_TREE = 0x4,
    SPF_ROOTNODE = 0x8,
    SPF_RECOMPUTE = 0x10,
    SPF_INTEGRATE = 0x20,
    // The last frustum state; at most one of the three is set.
    SPF_HIDDEN = 0x40,
    SPF_PARTIAL = 0x80,
    SPF_INSIDE = 0x100,
    SPF_VISIBILITY_MASK = SPF_HIDDEN | SPF_PARTIAL | SPF_INSIDE,
};

class alignas(64) SpherePack : public Sphere
{
    friend class SpherePackFactory;
    friend class SpherePackFifo;

public:
    SpherePack() = default;
    SpherePack(const SpherePack&) = delete;
    SpherePack& operator=(const SpherePack&) = delete;

    // The node moved with the same radius; it leaves its parent only past the binding distance.
    void NewPos(const D3DXVECTOR3& c_rv3Center);
    // The node moved and may have changed size; the parent is always queued for shrinking.
    void NewPosRadius(const D3DXVECTOR3& c_rv3Center, float fRadius);

    // Out of both queues and out of the parent's children.
    void Unlink();
    void LostChild(SpherePack* pkChild);
    // Shrinks a super-sphere around its children; true when it has none left. The waiting-for-recompute flag stays:
    // it says the node has an entry in the queue, which only the queue's processing takes away.
    bool Recompute(float fGravy);

    void VisibilityTest(const Frustum& c_rFrustum, SpherePackCallback* pkCallback, int iState);
    void RangeTest(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback, int iState);
    void PointTest2d(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback, int iState);
    void RayTest(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Dir, float fLength,
                 SpherePackCallback* pkCallback);

    DWORD GetFlags() const { return m_dwFlags; }
    bool HasFlag(DWORD dwFlag) const { return (m_dwFlags & dwFlag) != 0; }
    bool IsSuperSphere() const { return HasFlag(SPF_SUPERSPHERE); }
    bool IsRootNode() const { return HasFlag(SPF_ROOTNODE); }
    // A node of the root tree standing for a super-sphere of the leaf tree.
    bool IsLinkNode() const { return m_byUserData == 1 && !IsSuperSphere() && HasFlag(SPF_ROOT_TREE); }

    SpherePack* GetParent() const { return m_pkParent; }
    SpherePack* GetChildren() const { return m_pkChildren; }
    SpherePack* GetNextSibling() const { return m_pkNextSibling; }
    int GetChildCount() const { return m_iChildCount; }
    float GetBindingDistance2() const { return m_fBindingDistance2; }
    void* GetUserData() const { return m_pvUserData; }
    BYTE GetUserByte() const { return m_byUserData; }

    // Every change of the bounds goes through these, so that the factory's query layout keeps them.
    void SetCenter(const D3DXVECTOR3& c_rv3Center);
    void SetRadius(float fRadius);

private:
    static constexpr uint32_t c_uNoLayoutIndex = UINT32_MAX;

    // The range state of this node for a query: -1 when the query sphere misses it, 0 when it holds all of it, else
    // the state given. Squared distances: no root is taken on the way down.
    int RangeState(const D3DXVECTOR3& c_rv3Center, float fRadius, int iState) const;
    // Children are tested here, so that a call is made only for those the query meets.
    void RangeTestChildren(const D3DXVECTOR3& c_rv3Center, float fRadius, SpherePackCallback* pkCallback, int iState);
    bool MeetsPoint2d(const D3DXVECTOR3& c_rv3Point) const;
    void PointTest2dChildren(const D3DXVECTOR3& c_rv3Point, SpherePackCallback* pkCallback, int iState);

    void Reset();
    void SetFlag(DWORD dwFlag) { m_dwFlags |= dwFlag; }
    void ClearFlag(DWORD dwFlag) { m_dwFlags &= ~dwFlag; }
    void SetVisibility(DWORD dwState);
    // Records the frustum state; false when a wholly inside or outside state was already recorded, so that the
    // subtree is not visited again.
    bool MarkVisibility(int iState);
    // Inserts the child first and counts it.
    void AddChild(SpherePack* pkChild);
    // How far, squared, this node may drift from its parent's centre and still lie inside it.
    void ComputeBindingDistance(const SpherePack* pkParent);

    // What the queries read sits next to the sphere, in the node's first cache line.
    DWORD m_dwFlags = 0;
    SpherePack* m_pkChildren = nullptr;
    SpherePack* m_pkNextSibling = nullptr;
    void* m_pvUserData = nullptr;
    int m_iChildCount = 0;
    BYTE m_byUserData = 0;

    SpherePack* m_pkParent = nullptr;
    SpherePack* m_pkPrevSibling = nullptr;
    SpherePack** m_ppkRecomputeFifo = nullptr;
    SpherePack** m_ppkIntegrateFifo = nullptr;
    float m_fBindingDistance2 = 0.0f;
    SpherePackFactory* m_pkFactory = nullptr;
    // Free list of the pool.
    SpherePack* m_pkNext = nullptr;
    // The node's entry in the factory's query layout.
    uint32_t m_uLayoutIndex = c_uNoLayoutIndex;
};
