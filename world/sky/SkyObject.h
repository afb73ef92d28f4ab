#pragma once
// What every sky shares: the cloud layer (a flat square above the eye whose texture scrolls with time), the table of
// textures by file name, and the placement of the sky around the eye.
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/screen/Screen.h"
#include "world/sky/SkyObjectQuad.h"

#include <map>
#include <memory>
#include <string>

class CSkyObject : public CScreen
{
public:
    enum
    {
        SKY_RENDER_MODE_DEFAULT = 0,
        SKY_RENDER_MODE_DIFFUSE = 1,
        SKY_RENDER_MODE_TEXTURE = 2,
    };

    CSkyObject();
    ~CSkyObject() override = default;
    CSkyObject(const CSkyObject&) = delete;
    CSkyObject& operator=(const CSkyObject&) = delete;

    virtual void Destroy() {}
    virtual void Render() = 0;
    virtual void Update() = 0;
    virtual void StartTransition() = 0;

    void SetSkyBoxScale(const D3DXVECTOR3& c_rv3Scale);
    void SetRenderMode(BYTE byRenderMode) { m_ucRenderMode = byRenderMode; }
    BYTE GetRenderMode() const { return m_ucRenderMode; }

    void SetCloudTexture(const char* c_szFileName);
    void SetCloudScale(const D3DXVECTOR2& c_rv2CloudScale);
    void SetCloudHeight(float fHeight) { m_fCloudHeight = fHeight; }
    void SetCloudTextureScale(const D3DXVECTOR2& c_rv2CloudTextureScale);
    // Texture widths a second.
    void SetCloudScrollSpeed(const D3DXVECTOR2& c_rv2CloudScrollSpeed) { m_v2CloudScrollSpeed = c_rv2CloudScrollSpeed; }
    // Every corner of the cloud: start -> end over the duration, once StartTransition runs.
    void SetCloudColor(const D3DXCOLOR& c_rStart, const D3DXCOLOR& c_rEnd, DWORD dwDuration);
    void RenderCloud();

    const TSkyObjectFace& GetCloudFace() const { return m_FaceCloud; }
    const D3DXMATRIX& GetWorldMatrix() const { return m_matWorld; }
    const D3DXMATRIX& GetCloudWorldMatrix() const { return m_matWorldCloud; }
    const D3DXMATRIX& GetCloudTextureMatrix() const { return m_matTextureCloud; }
    const D3DXVECTOR2& GetCloudScrollPosition() const { return m_v2CloudScrollPosition; }
    bool IsTransitionRunning() const { return m_bTransitionStarted != 0; }
    bool HasTexture(const std::string& c_rFileName) const { return m_GraphicImageInstanceMap.count(c_rFileName) != 0; }

protected:
    // Files the name when missing, with no image; null when there is no loaded picture.
    CGraphicImageInstance* GetImageInstance(const std::string& c_rFileName);
    // Files the name with its image (none when the resource is not a picture); false when it was already filed.
    bool AddTexture(const std::string& c_rFileName);
    void ReleaseTextures() { m_GraphicImageInstanceMap.clear(); }
    void RefreshCloud();
    // Moves the sky and the cloud with the eye.
    void UpdatePlacement();
    static void RenderQuads(const TSkyObjectFace& c_rFace);

    TSkyObjectFace m_FaceCloud;
    D3DXMATRIX m_matWorldCloud;
    D3DXMATRIX m_matTextureCloud;
    D3DXVECTOR2 m_v2CloudScale{0.0f, 0.0f};
    float m_fCloudHeight = 0.0f;
    D3DXVECTOR2 m_v2CloudTextureScale{0.0f, 0.0f};
    D3DXVECTOR2 m_v2CloudScrollSpeed{0.0f, 0.0f};
    D3DXVECTOR2 m_v2CloudScrollPosition{0.0f, 0.0f};
    DWORD m_dwlastTime = 0;

    std::map<std::string, std::unique_ptr<CGraphicImageInstance>> m_GraphicImageInstanceMap;

    D3DXMATRIX m_matWorld;
    D3DXVECTOR3 m_v3EyePosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Scale{1.0f, 1.0f, 1.0f};
    BYTE m_ucRenderMode = SKY_RENDER_MODE_DEFAULT;
    BYTE m_bTransitionStarted = 0;
    BYTE m_bPlacementDirty = 0;
};
