#pragma once
// One posed, animated and drawable copy of a model: its runtime instance, a world pose of its own or a borrowed
// skeleton, the control of its current motion, one matrix per mesh, the buffer its deformable meshes are skinned
// into and a copy of the model's palette. Pooled; a class-wide cache lends deform buffers by size class.
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "graphics/collision/GraphicCollisionObject.h"
#include "models/model/GrannyModel.h"
#include "models/model/GrannyMotion.h"

#include <vector>

class CGrannyModelInstance : public CGraphicCollisionObject
{
public:
    struct SBoundBox
    {
        float sx, sy, sz;
        float ex, ey, ez;
        int meshIndex;
        int boneIndex;
    };
    static constexpr int c_iBoundBoxPoolCapacity = 1024;
    static constexpr int c_iDeformBufferClasses = 9;
    static constexpr int c_iDeformBufferClassSize = 500;

    static CGrannyModelInstance* New();
    static void Delete(CGrannyModelInstance* pkInst);
    static void DestroySystem();

    static void CreateDeformVertexBufferCache();
    static void DestroyDeformVertexBufferCache();
    static CGraphicVertexBuffer* __AllocDeformVertexBuffer(unsigned uDeformableVertexCount);
    static void __FreeDeformVertexBuffer(CGraphicVertexBuffer* pkDeformVertexBuffer);
    // Free buffers a size class holds. For tests.
    static size_t GetCachedDeformBufferCount(int iClass);

    CGrannyModelInstance() = default;
    ~CGrannyModelInstance() override;

    void SetModel(CGrannyModel* pModel, CGraphicVertexBuffer* pkSharedDeformableVertexBuffer = nullptr,
                  CGrannyModelInstance** ppkSkeletonInst = nullptr);
    void SetModelWithBuffer(CGrannyModel* pModel, CGraphicVertexBuffer* pkSharedDeformableVertexBuffer)
    {
        SetModel(pModel, pkSharedDeformableVertexBuffer, nullptr);
    }
    void Clear();
    bool IsEmpty() const;
    CGrannyModel* GetModel() const { return m_pModel; }
    granny_model* GetGrannyModel() const { return m_pModel ? m_pModel->GetGrannyModelPointer() : nullptr; }
    granny_model_instance* GetGrannyModelInstance() const { return m_pgrnModelInstance; }

    void SetParentModelInstance(const CGrannyModelInstance* c_pParentModelInstance, const char* c_szBoneName);
    void SetParent(const CGrannyModelInstance* c_pParentModelInstance, int iBone);

    void AdvanceTime(float fElapsedTime);
    void SetLocalTime(float fLocalTime) { m_fLocalTime = fLocalTime; }
    void ResetLocalTime() { m_fLocalTime = 0.0f; }
    float GetLocalTime() const { return m_fLocalTime; }
    void SetModelClock(UINT uUpdateFreq);

    void SetMotion(CGrannyMotion* pMotion, float fBlendTime = 0.0f, int iLoopCount = 0, float fSpeedRatio = 1.0f);
    void ChangeMotion(CGrannyMotion* pMotion, int iLoopCount = 0, float fSpeedRatio = 1.0f);
    void CopyMotion(CGrannyModelInstance* pModelInstance, bool bIsFreeSourceControl = false);
    bool IsMotionPlaying() const;
    void SetMotionAtEnd();
    granny_control* GetCurrentControl() const { return m_pgrnCtrl; }
    void UpdateTransform(D3DXMATRIX* pMatrix, float fSecondsElapsed);

    void Deform(const D3DXMATRIX* c_pWorldMatrix);
    void DeformNoSkin(const D3DXMATRIX* c_pWorldMatrix);
    bool FindBoneIndex(const char* c_szBoneName, int* piBoneIndex) const;
    // Null for a bone outside the pose in use, or without one.
    const D3DXMATRIX* GetBoneMatrix(int iBone) const;
    const D3DXMATRIX* GetCompositeBoneMatrix(int iBone) const;
    const D3DXMATRIX* GetMeshMatrix(int iMesh) const;
    void GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max);
    bool Intersect(const D3DXMATRIX* c_pMatrix, float* pu, float* pv, float* pt);

    void SetMaterialImagePointer(const char* c_szImageName, CGraphicImage* pImage);
    void SetMaterialData(const char* c_szImageName, const SMaterialData& c_rkMaterialData);
    void SetSpecularInfo(const char* c_szMtrlName, bool bEnable, float fPower);
    CGrannyMaterialPalette& GetMaterialPalette() { return m_kMtrlPal; }

    void RenderNormalGroups();
    void RenderBlendGroups();
    void RenderWithoutTextures();
    void RenderMeshListWithMaterials(int eMeshType, int eMtrlType);
    void RenderMeshListWithTextures(int eMeshType, int eMtrlType);
    void RenderMeshListWithoutTextures(int eMeshType, int eMtrlType);
    CGraphicVertexBuffer* GetDeformVertexBuffer();
    // Moves an instance that skins into a shared buffer over to another one (its owner grew the buffer).
    void SetSharedDeformableVertexBuffer(CGraphicVertexBuffer* pkBuffer)
    {
        m_pkSharedDeformableVertexBuffer = pkBuffer;
    }

private:
    enum ERenderMode
    {
        RENDER_WITH_MATERIALS,
        RENDER_WITH_TEXTURES,
        RENDER_WITHOUT_TEXTURES,
    };

    granny_world_pose* __GetWorldPose() const;
    // The world pose in use has a matrix for this bone.
    bool __IsBoneInPose(int iBone) const;
    void __DeformSkeleton();
    void __UpdateMeshMatrices(const D3DXMATRIX* c_pWorldMatrix);
    void __Skin();
    void __RenderMeshList(int eMeshType, int eMtrlType, ERenderMode eMode);
    void __RenderPass(int eMtrlType);
    // Each bone box of each mesh placed by its bone in the pose in use: (mesh, bone binding, corner, corner).
    template <typename FBox>
    void __ForEachBoneBox(FBox onBox) const;

    CGrannyModel* m_pModel = nullptr;
    granny_model_instance* m_pgrnModelInstance = nullptr;
    granny_control* m_pgrnCtrl = nullptr;
    granny_animation* m_pgrnAni = nullptr;
    std::vector<D3DXMATRIX> m_meshMatrices;
    const CGrannyModelInstance* m_pParentInstance = nullptr;
    int m_iParentBoneIndex = 0;
    float m_fLocalTime = 0.0f;
    float m_fSecondsElapsed = 0.0f;
    DWORD m_dwOldUpdateFrame = 0;
    CGrannyMaterialPalette m_kMtrlPal;
    granny_world_pose* m_pgrnWorldPose = nullptr;
    std::vector<granny_mesh_binding*> m_vct_pgrnMeshBinding;
    CGraphicVertexBuffer* m_pkSharedDeformableVertexBuffer = nullptr;
    CGraphicVertexBuffer m_kLocalDeformableVertexBuffer;
    CGrannyModelInstance** m_ppkSkeletonInst = nullptr;
    bool m_bBadBindingLogged = false;
};
