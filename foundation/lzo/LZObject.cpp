/*
 * Unpacks and builds compressed blocks, recycling output buffers between them. Unpacking takes two
 * steps: BeginDecompress proves the header's sizes against the block and takes a buffer, then
 * Decompress deciphers if needed and expands into it. Buffers below 64 KB come from the thread's
 * own slot, then from the locked shared list, then from the heap, and the deleter sends them back
 * the same way. CompressMemory writes the layout that BeginDecompress reads.
 */
#include "foundation/lzo/LZObject.h"

#include "foundation/log/Debug.h"
#include "foundation/lzo/Tea.h"
#include "foundation/lzo/WordIO.h"

#include <array>
#include <cstring>
#include <lzo/lzo1x.h>
#include <mutex>
#include <new>
#include <utility>

namespace
{
// LZO1X spends at least one input byte per 255 output bytes of a run, so no real data decompresses to more.
constexpr uint64_t MaxExpansion(uint64_t compressedSize)
{
    // For example, 10 compressed bytes may claim at most 10 * 256 + 1024 = 3584 real bytes.
    return compressedSize * 256 + 1024;
}

// The shared 64 KB buffers. The loader thread decompresses too, hence the lock. Once the list itself is gone at
// exit, released buffers are freed directly.
bool s_freeListGone = false;

struct SFreeList
{
    std::mutex lock;
    std::vector<BYTE*> buffers;
    ~SFreeList()
    {
        for (BYTE* pb : buffers)
            delete[] pb;
        // The flag is a plain bool outside the list, so a buffer released after this destructor
        // can still read it.
        s_freeListGone = true;
    }
};

SFreeList& FreeList()
{
    // Built on first use, so an object in another source file can release or take a buffer during
    // program start.
    static SFreeList s_list;
    return s_list;
}

// Each thread keeps the last buffer it released, so that reading entry after entry takes no lock.
// Buffers released by objects that outlive the thread's own at exit go to the shared list.
thread_local bool t_threadBufferGone = false;
struct SThreadBuffer
{
    BYTE* pb = nullptr;
    ~SThreadBuffer()
    {
        delete[] pb;
        pb = nullptr;
        t_threadBufferGone = true;
    }
};
thread_local SThreadBuffer t_buffer;

BYTE* TakePooledBuffer()
{
    // The flag is tested before the slot is touched, because the slot may already be destroyed
    // while its thread is ending. The exchange empties the slot, so two live objects on one thread
    // never share a buffer.
    if (!t_threadBufferGone)
        if (BYTE* pb = std::exchange(t_buffer.pb, nullptr))
            return pb;
    SFreeList& list = FreeList();
    {
        std::lock_guard guard(list.lock);
        if (!list.buffers.empty())
        {
            BYTE* pb = list.buffers.back();
            list.buffers.pop_back();
            return pb;
        }
    }
    // Pooled buffers have the full 64 KB whatever size was asked for, so any of them fits the next
    // request.
    return new BYTE[CLZObject::c_dwPooledBufferSize];
}
} // namespace

void CLZObject::SBufferRelease::operator()(BYTE* pb) const
{
    // Buffers of their own size must never enter the pool, where the next taker would assume 64
    // KB. The thread's slot holds a single buffer; a second one released on the same thread goes
    // to the shared list.
    if (!bPooled || s_freeListGone)
    {
        delete[] pb;
        return;
    }
    if (!t_threadBufferGone && !t_buffer.pb)
    {
        t_buffer.pb = pb;
        return;
    }
    SFreeList& list = FreeList();
    std::lock_guard guard(list.lock);
    list.buffers.push_back(pb);
}

void CLZObject::Initialize()
{
    // Forgets the block but keeps the buffer. With no header, GetSize reports the buffer's size
    // and Decompress returns false.
    m_pbHeader = nullptr;
    m_header = {};
    m_length = 0;
}

void CLZObject::Clear()
{
    FreeBuffer();
    Initialize();
}

void CLZObject::FreeBuffer()
{
    m_pbBuffer.reset();
    m_dwBufferSize = 0;
}

void CLZObject::AllocBuffer(DWORD dwSize)
{
    FreeBuffer();
    // 65535 bytes take a pooled buffer, 65536 an allocation of exactly that size. The deleter is
    // given the same test's result, and the two must agree.
    BYTE* pb = dwSize < c_dwPooledBufferSize ? TakePooledBuffer() : new BYTE[dwSize];
    m_pbBuffer = std::unique_ptr<BYTE, SBufferRelease>(pb, SBufferRelease{dwSize < c_dwPooledBufferSize});
    m_dwBufferSize = dwSize;
}

bool CLZObject::BeginDecompress(const void* c_pvIn, size_t length)
{
    // The old header is dropped first, so after a refused block Decompress cannot run on the
    // previous one.
    Initialize();
    const BYTE* pb = static_cast<const BYTE*>(c_pvIn);
    if (!pb || length < 4 || LoadLE32(pb) != ms_dwFourCC)
    {
        TraceError("LZObject: not a valid data");
        return false;
    }
    // Both kinds of block carry the second code word after the header, so 20 bytes is the least.
    if (length < c_headerSize + 4)
    {
        TraceError("LZObject: block of %zu bytes is too short", length);
        return false;
    }
    THeader header;
    header.dwFourCC = LoadLE32(pb);
    header.dwEncryptSize = LoadLE32(pb + 4);
    header.dwCompressedSize = LoadLE32(pb + 8);
    header.dwRealSize = LoadLE32(pb + 12);

    // Everything is checked in 64 bits against the block before anything is allocated.
    const uint64_t compressed = header.dwCompressedSize;
    // With 101 compressed bytes, a plain block needs 16 + 4 + 101 = 121 bytes. Enciphered, 4 + 101
    // = 105 is padded to 112, so the block needs 128. Extra bytes at the end are accepted and
    // ignored.
    bool valid;
    if (header.dwEncryptSize == 0)
        valid = c_headerSize + 4 + compressed <= length;
    else
        valid = header.dwEncryptSize % 8 == 0 && 4 + compressed <= header.dwEncryptSize &&
                c_headerSize + uint64_t(header.dwEncryptSize) <= length;
    if (!valid)
    {
        TraceError("LZObject: sizes do not fit the block (encrypt %u, compressed %u, block %zu)", header.dwEncryptSize,
                   header.dwCompressedSize, length);
        return false;
    }
    if (header.dwRealSize > c_dwMaxRealSize || header.dwRealSize > MaxExpansion(compressed))
    {
        TraceError("LZObject: real size %u is out of bounds (compressed %u)", header.dwRealSize,
                   header.dwCompressedSize);
        return false;
    }

    m_pbHeader = pb;
    m_header = header;
    m_length = length;
    // Not zeroed: a successful Decompress writes every byte, a failed one clears the buffer.
    AllocBuffer(header.dwRealSize);
    return true;
}

bool CLZObject::Decompress(const DWORD* c_pdwKey)
{
    if (__Decompress(c_pdwKey))
        return true;
    // No stale bytes of an earlier block are left behind in the shared buffer.
    if (m_pbBuffer)
        std::memset(m_pbBuffer.get(), 0, m_dwBufferSize);
    return false;
}

bool CLZObject::__Decompress(const DWORD* c_pdwKey)
{
    if (!m_pbHeader)
        return false;

    // Goes in as the room in the buffer, which the safe decompressor will not exceed, and comes
    // back as the count of bytes written.
    lzo_uint outLength = m_header.dwRealSize;
    if (m_header.dwEncryptSize == 0)
    {
        const int ret = lzo1x_decompress_safe(m_pbHeader + c_headerSize + 4, m_header.dwCompressedSize,
                                              m_pbBuffer.get(), &outLength, nullptr);
        if (ret != LZO_E_OK)
        {
            TraceError("LZObject: Decompress failed : ret %d, CompressedSize %d\n", ret,
                       int(m_header.dwCompressedSize));
            return false;
        }
    }
    else
    {
        if (!c_pdwKey)
        {
            TraceError("LZObject: key incorrect");
            return false;
        }
        // Small blocks are deciphered on the stack.
        constexpr size_t c_stackScratch = 8192;
        alignas(8) std::array<BYTE, c_stackScratch> stackScratch;
        std::unique_ptr<BYTE[]> heapScratch;
        BYTE* scratch = stackScratch.data();
        // BeginDecompress admits only multiples of 8, so 8184 is the largest size that stays on
        // the stack.
        if (m_header.dwEncryptSize >= c_stackScratch)
        {
            heapScratch.reset(new (std::nothrow) BYTE[m_header.dwEncryptSize]);
            if (!heapScratch)
            {
                TraceError("LZObject: cannot alloc %u bytes", m_header.dwEncryptSize);
                return false;
            }
            scratch = heapScratch.get();
        }
        // Deciphered into scratch memory because the block belongs to the caller and stays
        // unchanged. The size is already a multiple of 8, so the cipher's rounding cannot run past
        // the scratch memory.
        TEA_Decrypt(scratch, m_pbHeader + c_headerSize, c_pdwKey, m_header.dwEncryptSize);
        // A wrong key turns the code word into other bytes, which is noticed here before the
        // decompressor sees them.
        if (LoadLE32(scratch) != ms_dwFourCC)
        {
            TraceError("LZObject: key incorrect");
            return false;
        }
        const int ret =
            lzo1x_decompress_safe(scratch + 4, m_header.dwCompressedSize, m_pbBuffer.get(), &outLength, nullptr);
        if (ret != LZO_E_OK)
        {
            TraceError("LZObject: Decompress failed(decrypt) ret %d\n", ret);
            return false;
        }
    }
    // A stream that ends early would leave the buffer's tail unwritten, and the buffer was not
    // zeroed when taken.
    if (outLength != m_header.dwRealSize)
    {
        TraceError("LZObject: Size differs");
        return false;
    }
    return true;
}

// A failure leaves the work memory null, which IsReady reports and CompressMemory refuses.
// Decompress does not use that memory.
CLZO::CLZO()
{
    if (lzo_init() != LZO_E_OK)
    {
        TraceError("LZO: cannot initialize");
        return;
    }
    m_pbWorkMemory.reset(new (std::nothrow) BYTE[c_workMemorySize]);
    if (!m_pbWorkMemory)
        TraceError("LZO: cannot alloc memory");
}

CLZO::~CLZO() = default;

// rObj keeps the block's address after the call, so calling its own Decompress again needs the
// block still alive.
bool CLZO::Decompress(CLZObject& rObj, const BYTE* c_pbBlock, size_t length, const DWORD* c_pdwKey)
{
    return rObj.BeginDecompress(c_pbBlock, length) && rObj.Decompress(c_pdwKey);
}

// Compresses straight to offset 20, enciphers in place from offset 16, and writes the header last,
// once both sizes are known. When the size is refused or there is no work memory, *pBlock keeps
// its old content; when the compressor fails, it is emptied.
bool CLZO::CompressMemory(std::vector<BYTE>* pBlock, const void* c_pvIn, DWORD dwSize, const DWORD* c_pdwKey)
{
    static_assert(LZO1X_999_MEM_COMPRESS <= c_workMemorySize);
    if (!m_pbWorkMemory || dwSize > CLZObject::c_dwMaxRealSize)
        return false;

    // Room for the header, the second code word, the worst case of LZO1X and padding to a cipher block.
    const size_t bound = size_t(dwSize) + dwSize / 16 + 64 + 3;
    pBlock->assign(CLZObject::c_headerSize + 4 + bound + 8, 0);
    BYTE* pb = pBlock->data();
    lzo_uint compressed = bound;
    if (lzo1x_999_compress(static_cast<const BYTE*>(c_pvIn), dwSize, pb + CLZObject::c_headerSize + 4, &compressed,
                           m_pbWorkMemory.get()) != LZO_E_OK)
    {
        pBlock->clear();
        return false;
    }

    DWORD dwEncryptSize = 0;
    // Stored before enciphering, since the key test in __Decompress expects the code word inside
    // the enciphered part.
    StoreLE32(pb + CLZObject::c_headerSize, CLZObject::ms_dwFourCC);
    if (c_pdwKey)
        dwEncryptSize =
            TEA_Encrypt(pb + CLZObject::c_headerSize, pb + CLZObject::c_headerSize, c_pdwKey, DWORD(4 + compressed));
    StoreLE32(pb, CLZObject::ms_dwFourCC);
    StoreLE32(pb + 4, dwEncryptSize);
    StoreLE32(pb + 8, DWORD(compressed));
    StoreLE32(pb + 12, dwSize);
    // Cuts off the unused worst-case room; an enciphered block keeps its padding, as its header
    // counts it.
    pBlock->resize(CLZObject::c_headerSize + (c_pdwKey ? dwEncryptSize : 4 + compressed));
    return true;
}
