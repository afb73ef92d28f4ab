/*
 * Creates, locks and frees an index buffer on the shared device. Create checks and stores the
 * parameters, and CreateDeviceObjects builds the buffer from them, so it can run again after
 * DestroyDeviceObjects.
 */
#include "graphics/buffer/GraphicIndexBuffer.h"

#include "foundation/log/Debug.h"

#include <cstdint>
#include <limits>

CGraphicIndexBuffer::~CGraphicIndexBuffer()
{
    Destroy();
}

bool CGraphicIndexBuffer::Create(int iIndexCount, D3DFORMAT eFormat)
{
    Destroy();

    // Any other format gets size 0 and is refused below. The 64-bit product cannot overflow:
    // 2147483647 indices of 4 bytes make 8589934588, which exceeds a UINT and is rejected.
    const uint64_t u64IndexSize = eFormat == D3DFMT_INDEX32 ? 4 : eFormat == D3DFMT_INDEX16 ? 2 : 0;
    const uint64_t u64Size = uint64_t(iIndexCount < 0 ? 0 : iIndexCount) * u64IndexSize;
    if (iIndexCount <= 0 || u64Size == 0 || u64Size > std::numeric_limits<UINT>::max())
    {
        TraceError("CGraphicIndexBuffer::Create - bad size: %d indices of format %d", iIndexCount, int(eFormat));
        return false;
    }

    m_uIndexCount = UINT(iIndexCount);
    m_uBufferSize = UINT(u64Size);
    m_eFormat = eFormat;
    return CreateDeviceObjects();
}

bool CGraphicIndexBuffer::CreateDeviceObjects()
{
    if (!ms_lpd3dDevice || m_uBufferSize == 0)
        return false;
    return SUCCEEDED(ms_lpd3dDevice->CreateIndexBuffer(m_uBufferSize, D3DUSAGE_WRITEONLY, m_eFormat, D3DPOOL_MANAGED,
                                                       m_lpd3dIdxBuf.GetAddressOf()));
}

void CGraphicIndexBuffer::DestroyDeviceObjects()
{
    // Only the buffer goes; count, size and format remain for making it again.
    m_lpd3dIdxBuf = nullptr;
}

void CGraphicIndexBuffer::Destroy()
{
    DestroyDeviceObjects();
}

bool CGraphicIndexBuffer::Lock(void** ppvData)
{
    if (!m_lpd3dIdxBuf)
        return false;
    BYTE* pbData = nullptr;
    // Offset and size 0 lock the whole buffer.
    if (FAILED(m_lpd3dIdxBuf->Lock(0, 0, &pbData, 0)))
        return false;
    *ppvData = pbData;
    return true;
}

bool CGraphicIndexBuffer::Unlock()
{
    return m_lpd3dIdxBuf && SUCCEEDED(m_lpd3dIdxBuf->Unlock());
}
