/*
 * Owns one Direct3D 8 vertex buffer and the values needed to make it. Create checks the size,
 * stores those values and makes the device object; a later CreateDeviceObjects makes it again from
 * them, and the owner must then fill it anew. A successful lock has to be followed by Unlock.
 */
#include "graphics/buffer/GraphicVertexBuffer.h"

#include "foundation/log/Debug.h"
#include "platform/d3d/D3DX8Mesh.h"

#include <cstdint>
#include <limits>

CGraphicVertexBuffer::~CGraphicVertexBuffer()
{
    Destroy();
}

bool CGraphicVertexBuffer::Create(int iVertexCount, DWORD dwFVF, DWORD dwUsage, D3DPOOL ePool)
{
    Destroy();

    // The 64-bit product cannot wrap: 200,000,000 vertices of 32 bytes give 6,400,000,000, above
    // the UINT limit, and are refused. A negative count is taken as 0.
    const uint64_t u64Size = uint64_t(iVertexCount < 0 ? 0 : iVertexCount) * D3DXGetFVFVertexSize(dwFVF);
    if (iVertexCount <= 0 || u64Size == 0 || u64Size > std::numeric_limits<UINT>::max())
    {
        TraceError("CGraphicVertexBuffer::Create - bad size: %d vertices of format 0x%x", iVertexCount, dwFVF);
        return false;
    }

    m_uVertexCount = UINT(iVertexCount);
    m_dwFVF = dwFVF;
    m_uBufferSize = UINT(u64Size);
    m_dwUsage = dwUsage;
    m_ePool = ePool;
    m_dwLockFlag = 0;
    return CreateDeviceObjects();
}

bool CGraphicVertexBuffer::CreateDeviceObjects()
{
    if (!ms_lpd3dDevice || m_uBufferSize == 0)
        return false;
    return SUCCEEDED(
        ms_lpd3dDevice->CreateVertexBuffer(m_uBufferSize, m_dwUsage, m_dwFVF, m_ePool, m_lpd3dVB.GetAddressOf()));
}

void CGraphicVertexBuffer::DestroyDeviceObjects()
{
    m_lpd3dVB = nullptr;
}

void CGraphicVertexBuffer::Destroy()
{
    // The getters for count, size and format keep answering with the old values afterwards.
    DestroyDeviceObjects();
}

bool CGraphicVertexBuffer::Lock(void** ppvData)
{
    return LockRange(0, ppvData);
}

bool CGraphicVertexBuffer::LockRange(UINT uVertexCount, void** ppvData)
{
    if (!m_lpd3dVB)
        return false;
    const uint64_t u64Size = uint64_t(uVertexCount) * GetVertexStride();
    if (u64Size > m_uBufferSize)
        return false;
    BYTE* pbData = nullptr;
    if (FAILED(m_lpd3dVB->Lock(0, UINT(u64Size), &pbData, m_dwLockFlag)))
        return false;
    *ppvData = pbData;
    return true;
}

bool CGraphicVertexBuffer::Unlock()
{
    return m_lpd3dVB && SUCCEEDED(m_lpd3dVB->Unlock());
}

UINT CGraphicVertexBuffer::GetVertexStride() const
{
    return D3DXGetFVFVertexSize(m_dwFVF);
}
