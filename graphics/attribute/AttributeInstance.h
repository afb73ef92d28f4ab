#pragma once
// One placed object's height meshes moved into the world: how high its walkable surface is at a point and where a
// ray meets it. Instances come from one global pool.
#include "foundation/base/Pool.h"
#include "graphics/attribute/AttributeData.h"

#include <vector>

class CAttributeInstance
{
public:
    CAttributeInstance();
    virtual ~CAttributeInstance();
    CAttributeInstance(const CAttributeInstance&) = delete;
    CAttributeInstance& operator=(const CAttributeInstance&) = delete;

    static CAttributeInstance* New();
    // Cleared (its data let go) and back on the free list.
    static void Delete(CAttributeInstance* pInstance);
    // Deletes every instance ever made (shutdown, while the resources still exist).
    static void DestroySystem();
    static size_t GetPoolCapacity() { return ms_kPool.GetCapacity(); }

    void Clear();
    // Clears, then holds the data with a reference (none allowed).
    void SetObjectPointer(CAttributeData* pData);
    CAttributeData* GetObjectPointer() const { return m_pData; }

    // Moves every height mesh of the data by the matrix.
    void UpdateTransform(const D3DXMATRIX* c_pmatGlobal);
    bool IsEmpty() const { return m_v3HeightDataVector.empty(); }
    // Within the data's reach of the matrix's translation, horizontally.
    bool IsInHeight(float fx, float fy) const;
    // fy is a map position (the negated world y). *pfz is part of the maximum: pass the lowest acceptable height.
    // True when some triangle lies over the point.
    bool GetHeight(float fx, float fy, float* pfz) const;
    // The hit nearest to the origin horizontally, behind the origin too.
    bool PickRay(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Direction, float* pfx, float* pfy) const;

    const D3DXMATRIX& GetTransform() const { return m_matGlobal; }
    float GetRadius() const { return m_fRadius; }

private:
    float m_fRadius = 0.0f;
    D3DXMATRIX m_matGlobal;
    std::vector<std::vector<D3DXVECTOR3>> m_v3HeightDataVector;
    CAttributeData* m_pData = nullptr;

    static CDynamicPool<CAttributeInstance> ms_kPool;
};
