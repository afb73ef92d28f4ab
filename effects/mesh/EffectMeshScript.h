#pragma once
// The mesh element of an effect script: which mesh file, how its frames advance, and per sub-mesh how it faces the
// camera, blends, colours and fades.
#include "effects/base/EffectElementBase.h"

#include <string>
#include <vector>

class CEffectMeshScript : public CEffectElementBase
{
public:
    enum EBillboardType
    {
        MESH_BILLBOARD_TYPE_NONE,
        MESH_BILLBOARD_TYPE_ALL,
        MESH_BILLBOARD_TYPE_Y,
        MESH_BILLBOARD_TYPE_MOVE,
    };

    // One sub-mesh of the file, in the file's order.
    struct SMeshData
    {
        BYTE byBillboardType = MESH_BILLBOARD_TYPE_NONE;
        BOOL bBlendingEnable = 0;
        BYTE byBlendingSrcType = 0;
        BYTE byBlendingDestType = 0;
        BYTE byColorOperationType = 4; // modulate
        D3DXCOLOR ColorFactor{1.0f, 1.0f, 1.0f, 1.0f};
        BOOL bTextureAnimationLoopEnable = 0;
        float fTextureAnimationFrameDelay = 0.0f;
        int iTextureAnimationStartFrame = 0; // the mesh frame at which the texture animation begins
        TTimeEventTableFloat TimeEventAlpha; // local seconds -> alpha factor
    };

    CEffectMeshScript();
    ~CEffectMeshScript() override = default;

    const char* GetMeshFileName() const { return m_strMeshFileName.c_str(); }
    bool IsMeshAnimationLoop() const { return m_isMeshAnimationLoop != 0; }
    DWORD GetMeshAnimationLoopCount() const { return m_dwMeshAnimationLoopCount; }
    float GetMeshAnimationFrameDelay() const { return m_fMeshAnimationFrameDelay; }
    DWORD GetMeshElementCount() const { return DWORD(m_MeshDataVector.size()); }

    // Each false or 0 for an index not below the element count.
    bool GetMeshElementPointer(DWORD dwIndex, const SMeshData** ppMeshData) const;
    BYTE GetBillboardType(DWORD dwIndex) const;
    BOOL IsBlendingEnable(DWORD dwIndex) const;
    BYTE GetBlendingSrcType(DWORD dwIndex) const;
    BYTE GetBlendingDestType(DWORD dwIndex) const;
    bool GetColorOperationType(DWORD dwIndex, BYTE* pbyType) const;
    bool GetColorFactor(DWORD dwIndex, D3DXCOLOR* pColor) const;
    bool GetTimeEventAlphaPointer(DWORD dwIndex, const TTimeEventTableFloat** ppTimeEventAlpha) const;

protected:
    void OnClear() override;
    bool OnIsData() const override;
    bool OnLoadScript(CTextFileLoader& rTextFileLoader) override;

private:
    const SMeshData* Element(DWORD dwIndex) const;

    BOOL m_isMeshAnimationLoop = 0;
    DWORD m_dwMeshAnimationLoopCount = 0;
    float m_fMeshAnimationFrameDelay = 0.02f;
    std::vector<SMeshData> m_MeshDataVector;
    std::string m_strMeshFileName;
};
