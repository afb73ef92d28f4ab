#pragma once
// Resources of the headless device, backed by memory: they lock and unlock for real.
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"
#include "platform/d3d/RefCounted.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace platform::d3d
{
// What resources know of their device; outlives the device, which clears the pointer when it goes.
struct SDeviceLink
{
    IDirect3DDevice8* pDevice = nullptr;
    // Live resources of the default pool that the application made; a reset is refused while there are any.
    UINT defaultPoolResources = 0;
};
using DeviceLinkPtr = std::shared_ptr<SDeviceLink>;

class CHeadlessSurface;

// What a drawing backend keeps beside a resource (its copy in the graphics API); it dies with the resource.
struct SBackendData
{
    virtual ~SBackendData() = default;
    // The backend holds newer pixels than the surface's memory (a render target): copies them in before a read.
    virtual void Fetch(CHeadlessSurface& surface) {}
};

// Counts a resource of the default pool for as long as it lives.
class CPoolTicket
{
public:
    CPoolTicket(DeviceLinkPtr link, D3DPOOL pool, bool bCounted);
    ~CPoolTicket();
    CPoolTicket(const CPoolTicket&) = delete;
    CPoolTicket& operator=(const CPoolTicket&) = delete;

    const DeviceLinkPtr& Link() const { return m_link; }
    HRESULT GetDevice(IDirect3DDevice8** ppDevice) const;

private:
    DeviceLinkPtr m_link;
    bool m_bCounted;
};

class CHeadlessSurface final : public TRefCounted<IDirect3DSurface8>
{
public:
    // Level is the mip level inside a texture, or -1 for a surface of its own (recorded with locks).
    CHeadlessSurface(DeviceLinkPtr link, const D3DSURFACE_DESC& desc, bool bLockable, bool bCounted, int level = -1);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return m_ticket.GetDevice(ppDevice); }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    const D3DSURFACE_DESC& Desc() const { return m_desc; }
    UINT Pitch() const { return m_pitch; }
    BYTE* Bits() { return m_bits.data(); }
    size_t Size() const { return m_bits.size(); }
    bool IsLocked() const { return m_locks > 0; }
    // Grows whenever the memory's pixels change (a writing unlock, a copy into the surface).
    uint64_t Generation() const { return m_generation; }
    void MarkWritten() { ++m_generation; }
    // The memory brought up to date with the backend before it is read.
    void FetchForRead()
    {
        if (backend)
            backend->Fetch(*this);
    }

    std::unique_ptr<SBackendData> backend;

private:
    CPoolTicket m_ticket;
    D3DSURFACE_DESC m_desc;
    UINT m_pitch;
    std::vector<BYTE> m_bits;
    bool m_bLockable;
    int m_level;
    UINT m_locks = 0;
    bool m_bWriting = false;
    uint64_t m_generation = 0;
};

class CHeadlessTexture final : public TRefCounted<IDirect3DTexture8>
{
public:
    CHeadlessTexture(DeviceLinkPtr link, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                     D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return m_ticket.GetDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return DWORD(m_levels.size()); }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    CHeadlessSurface* Level(UINT level) { return level < m_levels.size() ? m_levels[level].Get() : nullptr; }
    D3DPOOL Pool() const { return m_levels.front()->Desc().Pool; }

    std::unique_ptr<SBackendData> backend;

private:
    CPoolTicket m_ticket;
    std::vector<ComPtr<CHeadlessSurface>> m_levels;
};

// The vertex and index buffers share their memory and lock rules.
class CHeadlessBufferMemory
{
public:
    // What was written since the last TakeDirty: the bytes [begin, end) and how. A dynamic buffer's writing lock may
    // discard the contents (the draws that follow read only what is written from then on) or promise that no byte a
    // pending draw reads is overwritten; other buffers' lock flags say nothing.
    struct SWrites
    {
        size_t begin = SIZE_MAX;
        size_t end = 0;
        bool bDiscard = false;
        // Every writing lock since the last take was a no-overwrite one.
        bool bNoOverwrite = false;
        bool Empty() const { return begin >= end; }
    };

    explicit CHeadlessBufferMemory(UINT size, bool bDynamic = false) : m_bytes(size), m_bDynamic(bDynamic) {}
    HRESULT Lock(D3DRESOURCETYPE type, UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags);
    HRESULT Unlock(D3DRESOURCETYPE type);
    const std::vector<BYTE>& Bytes() const { return m_bytes; }
    bool IsDynamic() const { return m_bDynamic; }
    SWrites TakeDirty()
    {
        SWrites writes = std::exchange(m_dirty, SWrites{});
        writes.bNoOverwrite = writes.bNoOverwrite && !std::exchange(m_bPlainWrite, false);
        return writes;
    }

    std::unique_ptr<SBackendData> backend;

private:
    std::vector<BYTE> m_bytes;
    bool m_bDynamic;
    UINT m_locks = 0;
    // Locked for writing, not yet unlocked.
    SWrites m_pending;
    bool m_bPendingPlain = false;
    SWrites m_dirty;
    bool m_bPlainWrite = false;
};

class CHeadlessVertexBuffer final : public TRefCounted<IDirect3DVertexBuffer8>
{
public:
    CHeadlessVertexBuffer(DeviceLinkPtr link, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return m_ticket.GetDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override
    {
        return m_memory.Lock(D3DRTYPE_VERTEXBUFFER, OffsetToLock, SizeToLock, ppbData, Flags);
    }
    HRESULT Unlock() override { return m_memory.Unlock(D3DRTYPE_VERTEXBUFFER); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    const std::vector<BYTE>& Bytes() const { return m_memory.Bytes(); }
    CHeadlessBufferMemory& Memory() { return m_memory; }

private:
    CPoolTicket m_ticket;
    D3DVERTEXBUFFER_DESC m_desc;
    CHeadlessBufferMemory m_memory;
};

class CHeadlessIndexBuffer final : public TRefCounted<IDirect3DIndexBuffer8>
{
public:
    CHeadlessIndexBuffer(DeviceLinkPtr link, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override { return m_ticket.GetDevice(ppDevice); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) override
    {
        return m_memory.Lock(D3DRTYPE_INDEXBUFFER, OffsetToLock, SizeToLock, ppbData, Flags);
    }
    HRESULT Unlock() override { return m_memory.Unlock(D3DRTYPE_INDEXBUFFER); }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    const std::vector<BYTE>& Bytes() const { return m_memory.Bytes(); }
    D3DFORMAT Format() const { return m_desc.Format; }
    CHeadlessBufferMemory& Memory() { return m_memory; }

private:
    CPoolTicket m_ticket;
    D3DINDEXBUFFER_DESC m_desc;
    CHeadlessBufferMemory m_memory;
};
} // namespace platform::d3d
