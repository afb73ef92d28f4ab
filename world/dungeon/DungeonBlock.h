#pragma once
// A piece of static indoor geometry placed by an area: every model of one model file, drawn with two texture stages,
// shown by portal ids and receiving the character shadow. It passes for a model instance where objects are told apart
// by type.
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "graphics/object/GraphicObjectInstance.h"
#include "models/instance/GrannyModelInstance.h"

#include <vector>

class CGraphicThing;

class CDungeonModelInstance : public CGrannyModelInstance
{
public:
    CDungeonModelInstance() = default;
    ~CDungeonModelInstance() override;
};

class CDungeonBlock : public CGraphicObjectInstance
{
public:
    CDungeonBlock();
    ~CDungeonBlock() override;

    void Destroy();
    bool Load(const char* c_szFileName);
    void Update();
    void BuildBoundingSphere();
    void Render();

    size_t GetModelInstanceCount() const { return m_ModelInstanceContainer.size(); }
    CDungeonModelInstance* GetModelInstance(size_t i) const { return m_ModelInstanceContainer[i]; }
    float GetBoundingRadius() const { return m_fBoundingRadius; }
    const D3DXVECTOR3& GetBoundingCenter() const { return m_v3Center; }

    DWORD GetType() const override;
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override;
    void OnRender() override {}
    void OnBlendRender() override {}
    void OnRenderShadow() override {}
    void OnRenderShadowReceiver() override;
    void OnRenderPCBlocker() override {}
    void OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector) override;
    void OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance) override;
    bool OnGetObjectHeight(float fx, float fy, float* pfHeight) override;

private:
    void __Clear();
    // Stream 0 of the model when it has its own buffer, under the two-coordinate-pair declaration.
    static void __SetModelStream(CDungeonModelInstance* pInstance);

    D3DXVECTOR3 m_v3Center{0, 0, 0};
    float m_fBoundingRadius = 0;
    CGraphicThing* m_pThing = nullptr;
    std::vector<CDungeonModelInstance*> m_ModelInstanceContainer;
    CGraphicVertexBuffer m_kDeformableVertexBuffer;
};
