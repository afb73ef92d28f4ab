#pragma once
// A placed, animated model object: ground items, the map's placed objects and, derived, every actor. It is made of
// parts, each a level-of-detail controller built from a numbered set of model files (main model first, then the
// lower-detail ones); motions are model files filed under 32-bit keys. It keeps its own animation clock, hangs parts
// on bones of other parts, draws through the object passes and answers bounding, picking and height queries.
#include "graphics/object/GraphicObjectInstance.h"
#include "models/lod/GrannyLODController.h"

#include <map>
#include <memory>
#include <vector>

class CGraphicThing;
class CGraphicImage;
struct SMaterialData;

class CGraphicThingInstance : public CGraphicObjectInstance
{
public:
    static constexpr DWORD c_dwType = 0xADF21F13;
    static constexpr float c_fInitialAverageElapsedTime = 0.03f;

    static DWORD Type() { return c_dwType; }
    // From the pool, initialised.
    static CGraphicThingInstance* New();
    static void Delete(CGraphicThingInstance* pkInst);
    static void DestroySystem();

    CGraphicThingInstance();
    ~CGraphicThingInstance() override;

    DWORD GetType() const override { return c_dwType; }
    void OnInitialize() override;
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override;
    void OnRender() override;
    void OnBlendRender() override;
    void OnRenderShadow() override;
    void OnRenderShadowReceiver() override;
    void OnRenderPCBlocker() override;
    void OnClear() override;
    void OnUpdate() override;
    void OnDeform() override;
    void OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector) override;
    void OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance) override;
    bool OnGetObjectHeight(float fx, float fy, float* pfHeight) override;
    // The union of the parts' model-space boxes, and its corners placed in the world.
    virtual void UpdateBoundingBox();
    // Part 0's model-space box; true.
    virtual bool GetBoundingAABB(D3DXVECTOR3& v3Min, D3DXVECTOR3& v3Max);

    // Parts and model files.
    void ReserveModelThing(int iCount);
    void RegisterModelThing(int iModelThing, CGraphicThing* pModelThing);
    void RegisterLODThing(int iModelThing, CGraphicThing* pModelThing);
    void ReserveModelInstance(int iCount);
    bool SetModelInstance(int iDstModelInstance, int iSrcModelThing, int iSrcModel, int iSkelInstance = -1);
    // Null for an index without a part.
    CGrannyLODController* GetLODControllerPointer(int iModelInstance) const;
    int GetModelInstanceCount() const { return int(m_LODControllerVector.size()); }
    int GetModelThingCount() const { return int(m_modelThingSetVector.size()); }
    // Entries of a set; 0 for an index without one.
    int GetModelThingSetSize(int iModelThing) const;
    void AttachModelInstance(int iDstModelInstance, const char* c_szBoneName, CGraphicThingInstance& rSrcInstance,
                             int iSrcModelInstance);
    void AttachModelInstance(int iDstModelInstance, const char* c_szBoneName, int iSrcModelInstance);
    // Without a bone: the source part follows the destination part's model itself.
    void AttachModelInstance(int iDstModelInstance, CGraphicThingInstance& rSrcInstance, int iSrcModelInstance);
    void DetachModelInstance(int iDstModelInstance, CGraphicThingInstance& rSrcInstance, int iSrcModelInstance);
    bool FindBoneIndex(int iModelInstance, const char* c_szBoneName, int* piRetBone) const;
    bool GetBoneMatrix(int iModelInstance, int iBoneIndex, const D3DXMATRIX** ppMatrix) const;
    bool GetCompositeBoneMatrix(int iModelInstance, int iBoneIndex, const D3DXMATRIX** ppMatrix) const;
    bool HasBlendModel() const;
    // The runtime instance of the part's current model (what its pose is sampled from), null without one.
    const granny_model_instance* GetGrannyModelInstance(int iModelInstance) const;

    // Motions and time.
    void RegisterMotionThing(DWORD dwMotionKey, CGraphicThing* pMotionThing);
    bool HasMotionThing(DWORD dwMotionKey) const { return m_roMotionThingMap.count(dwMotionKey) != 0; }
    bool HasMotionThings() const { return !m_roMotionThingMap.empty(); }
    bool GetMotionThingPointer(DWORD dwMotionKey, CGraphicThing** ppMotionThing) const;
    bool SetMotion(DWORD dwMotionKey, float fBlendTime = 0.0f, int iLoopCount = 0, float fSpeedRatio = 1.0f);
    bool ChangeMotion(DWORD dwMotionKey, int iLoopCount = 0, float fSpeedRatio = 1.0f);
    void SetMotionAtEnd();
    void SetAllMotionsAtEnd();
    void UpdateTime();
    void UpdateLODLevel();
    void SetDelayTime(float fDelayTime) { m_fDelayTime = fDelayTime; }
    float GetDelayTime() const { return m_fDelayTime; }
    float GetLastLocalTime() const { return m_fLastLocalTime; }
    float GetLocalTime() const { return m_fLocalTime; }
    float GetElapsedTime() const { return m_fSecondsElapsed; }
    float GetAverageElapsedTime() const { return m_fAverageSecondsElapsed; }
    void SetLocalTime(float fLocalTime);
    void ResetLocalTime();
    // The part's root motion over the interval applied to the matrix.
    void UpdateTransform(D3DXMATRIX* pMatrix, float fSecondsElapsed, int iModelInstanceIndex);

    // Posing and drawing.
    void DeformAll();
    void DeformNoSkin();
    bool IsDeformed() const { return m_bUpdated; }
    void RenderModelInstances();
    void BlendRenderModelInstances();

    // Materials, for every level of a part.
    void SetMaterialImagePointer(UINT ePart, const char* c_szImageName, CGraphicImage* pImage);
    void SetMaterialData(UINT ePart, const char* c_szImageName, const SMaterialData& c_rkMaterialData);
    void SetSpecularInfo(UINT ePart, const char* c_szMtrlName, bool bEnable, float fPower);

    // Queries.
    void GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max);
    bool GetModelInstanceBoundBox(int iModelInstance, D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max);
    // Centre at the midpoint of part 0's box, radius half its diagonal + 50; the centre stays in model space.
    void CalculateBoundingSphere();
    void CalculateBoundingAABB();
    const D3DXVECTOR3& GetBoundingSphereCenter() const { return m_v3Center; }
    float GetBoundingSphereRadius() const { return m_fRadius; }
    const D3DXVECTOR3& GetBoundBoxMin() const { return m_v3BBoxMin; }
    const D3DXVECTOR3& GetBoundBoxMax() const { return m_v3BBoxMax; }
    float GetHeight();
    bool Intersect(float* pu, float* pv, float* pt);
    bool PickHeightInstance(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Direction, float* pfx,
                            float* pfy) const;

protected:
    bool __IsValidModelInstance(int iModelInstance) const;
    bool __IsValidModelThing(int iModelThing) const;
    // The part's current model instance, or null.
    CGrannyModelInstance* __GetModelInstance(int iModelInstance) const;
    void __ReleaseModelThingSet(std::vector<CGraphicThing*>& rSet);
    template <typename FPart>
    void __ForEachPartWithInstance(FPart onPart) const;
    bool __SetMotion(DWORD dwMotionKey, bool isChange, float fBlendTime, int iLoopCount, float fSpeedRatio);

    D3DXVECTOR3 m_v3BBoxMin{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3BBoxMax{0.0f, 0.0f, 0.0f};
    bool m_bUpdated = false;
    float m_fLastLocalTime = 0.0f;
    float m_fLocalTime = 0.0f;
    float m_fDelayTime = 0.0f;
    float m_fSecondsElapsed = 0.0f;
    float m_fAverageSecondsElapsed = c_fInitialAverageElapsedTime;
    float m_fRadius = -1.0f;
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Min{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Max{0.0f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<CGrannyLODController>> m_LODControllerVector;
    // Each set holds a reference on each of its files.
    std::vector<std::vector<CGraphicThing*>> m_modelThingSetVector;
    std::map<DWORD, CGraphicThing*> m_roMotionThingMap;
};

template <typename FPart>
void CGraphicThingInstance::__ForEachPartWithInstance(FPart onPart) const
{
    for (const auto& pkLOD : m_LODControllerVector)
        if (pkLOD && pkLOD->GetModelInstance())
            onPart(*pkLOD);
}
