#pragma once
// Snow around the player: up to 3,000 camera-facing flakes born in a disc ahead of the view, drawn with one
// dynamic vertex buffer and one static index buffer in a single call.
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/screen/Screen.h"
#include "platform/d3d/ComPtr.h"
#include "world/snow/SnowParticle.h"

#include <memory>
#include <vector>

class CSnowEnvironment : public CScreen
{
public:
    static constexpr DWORD c_dwMaxParticleCount = 3000;
    static constexpr DWORD c_dwBornPerUpdate = 10;
    static constexpr float c_fSpawnAhead = 3500.0f;
    static constexpr DWORD c_dwParticleFVF = D3DFVF_XYZ | D3DFVF_TEX1;

    CSnowEnvironment();
    ~CSnowEnvironment() override;
    CSnowEnvironment(const CSnowEnvironment&) = delete;
    CSnowEnvironment& operator=(const CSnowEnvironment&) = delete;

    bool Create();
    void Destroy();
    // Creates on first use; the snow is on afterwards even when that failed.
    void Enable();
    // Live flakes keep falling until they die.
    void Disable() { m_bSnowEnable = FALSE; }
    bool IsEnable() const { return m_bSnowEnable != FALSE; }

    void SetCenterPosition(const D3DXVECTOR3& c_rv3Center);
    const D3DXVECTOR3& GetCenterPosition() const { return m_v3Center; }
    void Update();
    void Render();

    const std::vector<CSnowParticle*>& GetParticles() const { return m_kVct_pkParticleSnow; }
    // The clock of Update starts again at its next call. For tests.
    static void ResetUpdateClock() { ms_bClockStarted = false; }

protected:
    bool IsActive() const { return m_bSnowEnable || !m_kVct_pkParticleSnow.empty(); }
    bool CreateGeometry();

    ComPtr<IDirect3DVertexBuffer8> m_pVB;
    ComPtr<IDirect3DIndexBuffer8> m_pIB;
    D3DXVECTOR3 m_v3Center{0.0f, 0.0f, 0.0f};
    std::unique_ptr<CGraphicImageInstance> m_pImageInstance;
    std::vector<CSnowParticle*> m_kVct_pkParticleSnow;
    DWORD m_dwParticleMaxNum = c_dwMaxParticleCount;
    BOOL m_bSnowEnable = FALSE;

    static inline bool ms_bClockStarted = false;
    static inline DWORD ms_dwLastTime = 0;
};
