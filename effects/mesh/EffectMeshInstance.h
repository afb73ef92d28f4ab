#pragma once
// One mesh element of one running effect: steps the mesh's frames and each sub-mesh's texture animation, and draws
// every sub-mesh's current frame placed at the element's position, optionally facing the camera or its motion.
#include "effects/base/EffectElementBaseInstance.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/mesh/FrameController.h"
#include "graphics/image/InstancePool.h"

#include <vector>

class CEffectMesh;
struct SEffectFrameData;
class CGraphicImageInstance;
class CStateManager;

// A float colour channel as a device byte: 255 from 1 up, 0 from 0 down (and for NaN), else rounded.
BYTE FloatToColorByte(float fValue);
// (alpha, red, green, blue) as one ARGB colour.
DWORD PackColorARGB(float fAlpha, float fRed, float fGreen, float fBlue);

class CEffectMeshInstance : public CEffectElementBaseInstance, public TInstancePool<CEffectMeshInstance>
{
public:
    // The turn given to the camera-facing billboard: a rotation taking radians is given this many (tuned data
    // relies on it).
    static constexpr float BILLBOARD_ALL_TURN = 90.0f;

    CEffectMeshInstance() = default;
    ~CEffectMeshInstance() override;

    // The element is active, the mesh animation runs and some sub-mesh's texture animation runs at its frame.
    bool IsActive() const;
    const CEffectMesh* GetMesh() const { return m_pEffectMesh; }
    const CFrameController& GetMeshFrameController() const { return m_MeshFrameController; }
    // Null past the sub-meshes or for a sub-mesh the script has no element for.
    const CFrameController* GetTextureFrameController(DWORD dwIndex) const;
    // The corners of every triangle the next render draws, three a triangle, placed in the world as it places them.
    void GetDrawnTriangles(std::vector<D3DXVECTOR3>* pCorners) const;

protected:
    void OnSetDataPointer(const CEffectElementBase* pElement) override;
    void OnInitialize() override {}
    void OnDestroy() override;
    bool OnUpdate(float fElapsedTime) override;
    void OnRender() override;

private:
    struct STextureInstance
    {
        // Null for a sub-mesh the script names no element for: it neither animates nor draws.
        const CEffectMeshScript::SMeshData* pElement = nullptr;
        CFrameController TextureFrameController;
        std::vector<CGraphicImageInstance*> TextureInstanceVector;
    };

    bool IsTextureActive(const STextureInstance& c_rInstance) const;
    // The frame of the sub-mesh drawn now and the world matrix it is drawn with; null when it draws nothing.
    const SEffectFrameData* GetDrawnFrame(DWORD dwIndex, D3DXMATRIX* pWorld) const;
    static size_t DrawnTriangleCount(const SEffectFrameData& c_rFrame);
    // Calls visit(texture instance, frame, world matrix) for each sub-mesh drawn now.
    template <typename TVisit>
    void VisitDrawnFrames(TVisit&& visit) const;
    void RenderFrame(CStateManager& rStateManager, const STextureInstance& c_rInstance,
                     const SEffectFrameData& c_rFrame, const D3DXMATRIX& c_rmatWorld) const;
    void GetBillboardMatrix(BYTE byType, D3DXMATRIX* pMatrix) const;

    const CEffectMeshScript* m_pMeshScript = nullptr;
    CEffectMesh* m_pEffectMesh = nullptr; // one reference held
    CFrameController m_MeshFrameController;
    std::vector<STextureInstance> m_TextureInstanceVector;
};
