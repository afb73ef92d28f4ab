#pragma once
// A device vertex buffer with the parameters to make it again (around a device reset, for example).
#include "graphics/base/GraphicBase.h"

class CGraphicVertexBuffer : public CGraphicBase
{
public:
    CGraphicVertexBuffer() = default;
    virtual ~CGraphicVertexBuffer();
    CGraphicVertexBuffer(const CGraphicVertexBuffer&) = delete;
    CGraphicVertexBuffer& operator=(const CGraphicVertexBuffer&) = delete;

    virtual bool Create(int iVertexCount, DWORD dwFVF, DWORD dwUsage, D3DPOOL ePool);
    bool CreateDeviceObjects();
    // The parameters stay for a later CreateDeviceObjects.
    void DestroyDeviceObjects();
    void Destroy();

    virtual bool Lock(void** ppvData);
    // A count of 0 locks the whole buffer.
    bool LockRange(UINT uVertexCount, void** ppvData);
    bool Unlock();

    bool IsEmpty() const { return !m_lpd3dVB; }
    IDirect3DVertexBuffer8* GetD3DVertexBuffer() const { return m_lpd3dVB.Get(); }
    UINT GetVertexStride() const;
    UINT GetVertexCount() const { return m_uVertexCount; }
    UINT GetBufferSize() const { return m_uBufferSize; }
    DWORD GetFlexibleVertexFormat() const { return m_dwFVF; }
    DWORD GetLockFlags() const { return m_dwLockFlag; }

protected:
    ComPtr<IDirect3DVertexBuffer8> m_lpd3dVB;
    UINT m_uBufferSize = 0;
    DWORD m_dwFVF = 0;
    DWORD m_dwUsage = 0;
    D3DPOOL m_ePool = D3DPOOL_MANAGED;
    UINT m_uVertexCount = 0;
    // Owners write what they lock, so no usage locks read-only.
    DWORD m_dwLockFlag = 0;
};
