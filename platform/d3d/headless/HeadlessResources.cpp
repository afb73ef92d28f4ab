/*
 * Backs the headless device's surfaces, textures and buffers with plain vectors, so a lock hands
 * out a pointer into real memory. Each resource holds a CPoolTicket, which shares the device link
 * and keeps the count of default-pool resources there. A texture is a row of surfaces and forwards
 * its locks to them, while both buffer kinds go through CHeadlessBufferMemory. Writes become
 * visible to a backend only at the last unlock: surfaces raise a generation number, and buffers
 * merge a dirty range that TakeDirty hands over.
 */
#include "platform/d3d/headless/HeadlessResources.h"

#include "platform/d3d/D3DFormat.h"
#include "platform/d3d/headless/HeadlessCall.h"

#include <algorithm>

namespace platform::d3d
{
CPoolTicket::CPoolTicket(DeviceLinkPtr link, D3DPOOL pool, bool bCounted)
    : m_link(std::move(link)), m_bCounted(bCounted && pool == D3DPOOL_DEFAULT)
{
    if (m_bCounted)
        ++m_link->defaultPoolResources;
}

// The link is shared, so the count can still be lowered when the resource outlives its device.
CPoolTicket::~CPoolTicket()
{
    if (m_bCounted)
        --m_link->defaultPoolResources;
}

// Hands out a reference the caller must release. Once the device has cleared its pointer in the
// link, this fails and leaves null in *ppDevice.
HRESULT CPoolTicket::GetDevice(IDirect3DDevice8** ppDevice) const
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    *ppDevice = m_link->pDevice;
    if (!*ppDevice)
        return D3DERR_INVALIDCALL;
    (*ppDevice)->AddRef();
    return D3D_OK;
}

CHeadlessSurface::CHeadlessSurface(DeviceLinkPtr link, const D3DSURFACE_DESC& desc, bool bLockable, bool bCounted,
                                   int level)
    : m_ticket(std::move(link), desc.Pool, bCounted), m_desc(desc), m_pitch(RowPitch(desc.Format, desc.Width)),
      m_bits(size_t(SurfaceBytes(desc.Format, desc.Width, desc.Height))), m_bLockable(bLockable), m_level(level)
{
    // Size is replaced by the bytes really allocated, whatever the caller's description held.
    m_desc.Size = UINT(m_bits.size());
}

HRESULT CHeadlessSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

// Locks may nest: each success needs its own UnlockRect. Without a rectangle the whole surface is
// taken, and a refused lock changes neither the lock count nor the writing state.
HRESULT CHeadlessSurface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    HEADLESS_CALL("LockRect", DWORD(m_level), Flags, pRect ? 1u : 0u);
    if (pRect)
        call.SetData(pRect, sizeof(RECT));
    if (!pLockedRect || !m_bLockable)
        return call.Return(D3DERR_INVALIDCALL);

    RECT r = {0, 0, LONG(m_desc.Width), LONG(m_desc.Height)};
    if (pRect)
    {
        // Empty or inverted rectangles are refused as well as those that reach outside the
        // surface.
        if (pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
            pRect->right > r.right || pRect->bottom > r.bottom)
            return call.Return(D3DERR_INVALIDCALL);
        r = *pRect;
    }
    size_t offset;
    if (IsBlockCompressed(m_desc.Format))
    {
        // Compressed pixels are addressed in blocks of 4x4, so the corner must sit on a multiple
        // of 4. With a pitch of 128, a DXT1 lock at left 8, top 4 starts at 1 * 128 + 2 * 8 = byte
        // 144.
        if ((r.left | r.top) & 3)
            return call.Return(D3DERR_INVALIDCALL);
        offset = size_t(r.top / 4) * m_pitch + size_t(r.left / 4) * (m_desc.Format == D3DFMT_DXT1 ? 8 : 16);
    }
    else
    {
        offset = size_t(r.top) * m_pitch + size_t(r.left) * (BitsPerPixel(m_desc.Format) / 8);
    }
    // Done for writing locks too: a caller may change only some of the pixels, and the rest must
    // already be current.
    FetchForRead();
    ++m_locks;
    // Stays set over nested locks, so a read-only lock taken inside a writing one doesn't hide the
    // write.
    m_bWriting = m_bWriting || !(Flags & D3DLOCK_READONLY);
    pLockedRect->Pitch = INT(m_pitch);
    pLockedRect->pBits = m_bits.data() + offset;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessSurface::UnlockRect()
{
    HEADLESS_CALL("UnlockRect", DWORD(m_level));
    if (m_locks == 0)
        return call.Return(D3DERR_INVALIDCALL);
    // The generation rises once for a whole nest of locks, and not at all if each of them was
    // read-only.
    if (--m_locks == 0 && std::exchange(m_bWriting, false))
        ++m_generation;
    return call.Return(D3D_OK);
}

// The link is copied here, not moved, because each level's surface needs it too.
CHeadlessTexture::CHeadlessTexture(DeviceLinkPtr link, UINT width, UINT height, UINT levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool)
    : m_ticket(link, pool, true)
{
    // Render targets and depth stencils refuse locks on every level.
    const bool bLockable = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
    for (UINT i = 0; i < levels; ++i)
    {
        D3DSURFACE_DESC desc{};
        desc.Format = format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        // Each level halves the one before, but no side falls below 1: a 64x16 texture has a level
        // 5 of 2x1, as 16 >> 5 would give 0.
        desc.Width = std::max(1u, width >> i);
        desc.Height = std::max(1u, height >> i);
        // The levels go uncounted, since the texture's own ticket already stands for them;
        // otherwise one texture would count several times.
        m_levels.emplace_back().Attach(new CHeadlessSurface(link, desc, bLockable, false, int(i)));
    }
}

HRESULT CHeadlessTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level >= m_levels.size())
        return D3DERR_INVALIDCALL;
    return m_levels[Level]->GetDesc(pDesc);
}

// The caller gets a reference of its own to the level's surface and must release it.
HRESULT CHeadlessTexture::GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel)
{
    if (Level >= m_levels.size() || !ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = m_levels[Level].Get();
    (*ppSurfaceLevel)->AddRef();
    return D3D_OK;
}

HRESULT CHeadlessTexture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (Level >= m_levels.size())
    {
        // Recorded here only for a bad level; for a good one the surface records the call itself,
        // with its level number.
        HEADLESS_CALL("LockRect", Level, Flags, pRect ? 1u : 0u);
        return call.Return(D3DERR_INVALIDCALL);
    }
    return m_levels[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT CHeadlessTexture::UnlockRect(UINT Level)
{
    if (Level >= m_levels.size())
    {
        HEADLESS_CALL("UnlockRect", Level);
        return call.Return(D3DERR_INVALIDCALL);
    }
    return m_levels[Level]->UnlockRect();
}

// Offers the bytes from the offset on and notes a writing lock's range as pending. Flags matter
// only in part: discard and no-overwrite count on a dynamic buffer alone, and any other writing
// lock is a plain one.
HRESULT CHeadlessBufferMemory::Lock(D3DRESOURCETYPE type, UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData,
                                    DWORD Flags)
{
    HEADLESS_CALL("Lock", OffsetToLock, SizeToLock, Flags, type);
    if (!ppbData)
        return call.Return(D3DERR_INVALIDCALL);
    *ppbData = nullptr;
    // A size of 0 means everything from the offset on.
    const uint64_t size = SizeToLock ? SizeToLock : m_bytes.size() - std::min<uint64_t>(OffsetToLock, m_bytes.size());
    // Summed in 64 bits, so offset 0xFFFFFFF0 with size 0x20 can't wrap round to 0x10 and pass. It
    // also refuses a zero size whose offset lies past the end.
    if (uint64_t(OffsetToLock) + size > m_bytes.size())
        return call.Return(D3DERR_INVALIDCALL);
    ++m_locks;
    if (!(Flags & D3DLOCK_READONLY) && size > 0)
    {
        // Nested locks grow one covering range: writes to [0, 16) and [64, 96) become [0, 96), gap
        // included. The empty range starts at SIZE_MAX and 0, so the first write sets both ends.
        m_pending.begin = std::min<size_t>(m_pending.begin, OffsetToLock);
        m_pending.end = std::max<size_t>(m_pending.end, size_t(OffsetToLock + size));
        if (m_bDynamic && (Flags & D3DLOCK_DISCARD))
            m_pending.bDiscard = true;
        if (m_bDynamic && (Flags & D3DLOCK_NOOVERWRITE))
            m_pending.bNoOverwrite = true;
        else
            m_bPendingPlain = true;
    }
    *ppbData = m_bytes.data() + OffsetToLock;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessBufferMemory::Unlock(D3DRESOURCETYPE type)
{
    HEADLESS_CALL("Unlock", type);
    if (m_locks == 0)
        return call.Return(D3DERR_INVALIDCALL);
    if (--m_locks == 0)
    {
        // Pending writes move over only when the last lock goes, so TakeDirty doesn't report bytes
        // still being written. After read-only locks the pending range is empty and the merge
        // changes nothing.
        const SWrites pending = std::exchange(m_pending, SWrites{});
        m_dirty.begin = std::min(m_dirty.begin, pending.begin);
        m_dirty.end = std::max(m_dirty.end, pending.end);
        m_dirty.bDiscard = m_dirty.bDiscard || pending.bDiscard;
        m_dirty.bNoOverwrite = m_dirty.bNoOverwrite || pending.bNoOverwrite;
        // Kept apart from bNoOverwrite because one plain write spoils the promise for the whole
        // merged range; TakeDirty combines the two.
        m_bPlainWrite = m_bPlainWrite || std::exchange(m_bPendingPlain, false);
    }
    return call.Return(D3D_OK);
}

// The dynamic usage bit decides whether the memory heeds the discard and no-overwrite flags.
CHeadlessVertexBuffer::CHeadlessVertexBuffer(DeviceLinkPtr link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : m_ticket(std::move(link), pool, true), m_desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf},
      m_memory(length, usage & D3DUSAGE_DYNAMIC)
{
}

HRESULT CHeadlessVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

CHeadlessIndexBuffer::CHeadlessIndexBuffer(DeviceLinkPtr link, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : m_ticket(std::move(link), pool, true), m_desc{format, D3DRTYPE_INDEXBUFFER, usage, pool, length},
      m_memory(length, usage & D3DUSAGE_DYNAMIC)
{
}

HRESULT CHeadlessIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}
} // namespace platform::d3d
