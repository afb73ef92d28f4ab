/*
 * Pairs a device index buffer with its stored count, byte size and format, which outlive the
 * buffer itself. Indices are written between Lock and Unlock, both of which fail while no buffer
 * exists.
 */
#pragma once
// A device index buffer in the managed pool, with the parameters to make it again.
#include "graphics/base/GraphicBase.h"

class CGraphicIndexBuffer : public CGraphicBase
{
public:
    CGraphicIndexBuffer() = default;
    virtual ~CGraphicIndexBuffer();
    CGraphicIndexBuffer(const CGraphicIndexBuffer&) = delete;
    CGraphicIndexBuffer& operator=(const CGraphicIndexBuffer&) = delete;

    // D3DFMT_INDEX16 or D3DFMT_INDEX32.
    bool Create(int iIndexCount, D3DFORMAT eFormat);
    // Fails without a device or before a Create has accepted its parameters.
    bool CreateDeviceObjects();
    void DestroyDeviceObjects();
    void Destroy();

    // The pointer is written only on success.
    bool Lock(void** ppvData);
    bool Unlock();

    bool IsEmpty() const { return !m_lpd3dIdxBuf; }
    IDirect3DIndexBuffer8* GetD3DIndexBuffer() const { return m_lpd3dIdxBuf.Get(); }
    UINT GetIndexCount() const { return m_uIndexCount; }
    UINT GetBufferSize() const { return m_uBufferSize; }
    D3DFORMAT GetFormat() const { return m_eFormat; }

protected:
    ComPtr<IDirect3DIndexBuffer8> m_lpd3dIdxBuf;
    // In bytes; 0 means no parameters have been accepted yet.
    UINT m_uBufferSize = 0;
    D3DFORMAT m_eFormat = D3DFMT_INDEX16;
    UINT m_uIndexCount = 0;
};
