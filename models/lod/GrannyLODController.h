#pragma once
// One part of a placed object (a body, a hair, a weapon) at every level of detail: one model instance per level, the
// least detailed at index 0 and the main model last. It picks the level from the camera's distances each frame,
// switches without interrupting the running motion, keeps other parts hung on its bones across switches and lends
// all its instances one deform buffer.
#include "graphics/base/GraphicBase.h"
#include "models/instance/GrannyModelInstance.h"

#include <deque>
#include <string>
#include <vector>

class CGraphicThing;
class CGraphicImage;

class CGrannyLODController : public CGraphicBase
{
public:
    struct SAttachingModelData
    {
        CGrannyLODController* pkLODController;
        std::string strBoneName;
        // Hung on the model itself (its root bone) rather than on a named bone.
        bool isBoneless = false;
    };

    static constexpr UINT c_uMaxUpdateFrequency = 120;
    static constexpr UINT c_uMinUpdateFrequency = 30;
    // Within this horizontal distance of the camera's target a part shows its most detailed model.
    static constexpr float c_fNearDistance = 500.0f;

    // Class-wide: the distance rule picks level 0, the least detailed model.
    static void SetMinLODMode(bool isEnable) { ms_isMinLODMode = isEnable; }
    static bool IsMinLODMode() { return ms_isMinLODMode; }

    CGrannyLODController() = default;
    ~CGrannyLODController() override;
    CGrannyLODController(const CGrannyLODController&) = delete;
    CGrannyLODController& operator=(const CGrannyLODController&) = delete;

    // The main model first, then each lower-detail one. A skeleton controller lends its current instance's pose.
    void AddModel(CGraphicThing* pThing, int iSrcModel, CGrannyLODController* pSkelLODController = nullptr);
    void Clear();

    CGrannyModelInstance* GetModelInstance() const { return m_pCurrentModelInstance; }
    // Null past the count.
    CGrannyModelInstance* GetModelInstanceByIndex(size_t uIndex) const;
    size_t GetModelInstanceCount() const { return m_que_pkModelInst.size(); }

    void AttachModelInstance(CGrannyLODController* pSrcLODController, const char* c_szBoneName);
    // Without a bone: the source follows this part's model itself, its root.
    void AttachModelInstance(CGrannyLODController* pSrcLODController);
    void DetachModelInstance(CGrannyLODController* pSrcLODController);
    void RefreshAttachedModelInstance();
    const std::vector<SAttachingModelData>& GetAttachedModelData() const { return m_AttachedModelDataVector; }
    CGrannyLODController* GetParentLODController() const { return m_pAttachedParentModel; }

    // a: horizontal distance (x and y) from the camera's target, b: distance from the camera's eye.
    void UpdateLODLevel(float fDistanceFromCenter, float fDistanceFromCamera);
    void SetLODLevel(BYTE bLodLevel);
    BYTE GetLODLevel() const { return m_bLODLevel; }
    void SetLODLimit(float fLODLimit) { m_fLODLimit = fLODLimit; }
    float GetLODLimit() const { return m_fLODLimit; }
    UINT GetUpdateFrequency() const { return m_dwCurUpdateFrame; }

    void UpdateTime(float fElapsedTime);
    void SetLocalTime(float fLocalTime);
    void ResetLocalTime();
    void SetMotion(CGrannyMotion* pMotion, float fBlendTime, int iLoopCount, float fSpeedRatio);
    void ChangeMotion(CGrannyMotion* pMotion, int iLoopCount, float fSpeedRatio);
    void SetMotionAtEnd();

    void Deform(const D3DXMATRIX* c_pWorldMatrix);
    void DeformNoSkin(const D3DXMATRIX* c_pWorldMatrix);
    void DeformAll(const D3DXMATRIX* c_pWorldMatrix);

    void Render();
    void BlendRender();
    void RenderWithoutTexture();

    void GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max);
    bool Intersect(const D3DXMATRIX* c_pMatrix, float* pu, float* pv, float* pt);

    void SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage);
    void SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData);
    void SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower);

    CGraphicVertexBuffer* GetSharedDeformBuffer() const { return m_pkSharedDeformableVertexBuffer; }

private:
    void __ReserveSharedDeformableVertexBuffer(UINT uDeformableVertexCount);
    void __SetCurrentModelInstance(CGrannyModelInstance* pkNewModelInst);
    void __RemoveAttachedRecords(const CGrannyLODController* pkLODController);
    void __AttachRecord(CGrannyLODController* pSrcLODController, const char* c_szBoneName, bool isBoneless);
    void __HangOnCurrent(CGrannyModelInstance* pkChild, const SAttachingModelData& c_rData) const;

    static inline bool ms_isMinLODMode = false;

    float m_fLODLimit = 0.0f;
    UINT m_dwCurUpdateFrame = c_uMaxUpdateFrequency;
    std::vector<SAttachingModelData> m_AttachedModelDataVector;
    CGrannyLODController* m_pAttachedParentModel = nullptr;
    BYTE m_bLODLevel = 0;
    CGrannyModelInstance* m_pCurrentModelInstance = nullptr;
    std::deque<CGrannyModelInstance*> m_que_pkModelInst;
    CGraphicVertexBuffer* m_pkSharedDeformableVertexBuffer = nullptr;
    // Each model file whose model went into an instance: held until Clear, so the file cannot be emptied under it.
    std::vector<CGraphicThing*> m_vct_pkThing;
};
