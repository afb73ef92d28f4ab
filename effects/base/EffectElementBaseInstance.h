#pragma once
// One element of one running effect: it waits out the element's start time, then keeps its own clock and draws
// under its owner's matrix.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

class CEffectElementBase;

class CEffectElementBaseInstance
{
public:
    CEffectElementBaseInstance() = default;
    virtual ~CEffectElementBaseInstance() = default;
    CEffectElementBaseInstance(const CEffectElementBaseInstance&) = delete;
    CEffectElementBaseInstance& operator=(const CEffectElementBaseInstance&) = delete;

    // Active, not started, clocks at 0, no matrix; then the element's own reset.
    void Initialize();
    void Destroy();

    // Binds the data; the element waits for the data's start time from now on.
    void SetDataPointer(const CEffectElementBase* pElement);
    void SetGlobalMatrix(const D3DXMATRIX* c_pmatGlobal) { m_pmatGlobal = c_pmatGlobal; }

    // True while the element is alive; a waiting element counts as alive.
    bool Update(float fElapsedTime);
    void Render();

    void Deactivate() { m_isActive = false; }
    bool isActive() const { return m_isActive; }
    bool isStarted() const { return m_bStart; }
    float GetLocalTime() const { return m_fLocalTime; }
    float GetLastElapsedTime() const { return m_fElapsedTime; }
    DWORD GetCreationTime() const { return m_dwStartTime; }
    const CEffectElementBase* GetDataPointer() const { return m_pBase; }
    const D3DXMATRIX* GetGlobalMatrix() const { return m_pmatGlobal; }

protected:
    virtual void OnSetDataPointer(const CEffectElementBase* pElement) = 0;
    virtual void OnInitialize() = 0;
    virtual void OnDestroy() = 0;
    virtual bool OnUpdate(float fElapsedTime) = 0;
    virtual void OnRender() = 0;

    const D3DXMATRIX* m_pmatGlobal = nullptr;
    bool m_isActive = true;
    float m_fLocalTime = 0.0f;
    DWORD m_dwStartTime = 0;
    float m_fElapsedTime = 0.0f;
    float m_fRemainingTime = 0.0f;
    bool m_bStart = false;

private:
    const CEffectElementBase* m_pBase = nullptr;
};
