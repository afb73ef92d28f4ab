#pragma once
// The compressed object block: a 16-byte header ("TCOZ", enciphered size, compressed size, real size, all
// little-endian), then LZO1X data, optionally enciphered with XTEA from offset 16.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

class CLZObject
{
public:
    struct THeader
    {
        DWORD dwFourCC;
        DWORD dwEncryptSize;
        DWORD dwCompressedSize;
        DWORD dwRealSize;
    };
    static constexpr size_t c_headerSize = 16;
    static_assert(sizeof(THeader) == c_headerSize);
    static constexpr DWORD ms_dwFourCC = DWORD('T') | DWORD('C') << 8 | DWORD('O') << 16 | DWORD('Z') << 24;
    // No block of ours decompresses to more; a header asking for more is refused before allocating.
    static constexpr DWORD c_dwMaxRealSize = 256u << 20;
    // Buffers up to this size are fixed 64 KB buffers shared through a free list.
    static constexpr DWORD c_dwPooledBufferSize = 65536;

    CLZObject() = default;
    ~CLZObject() = default; // the buffer's deleter returns it to the pool
    CLZObject(const CLZObject&) = delete;
    CLZObject& operator=(const CLZObject&) = delete;

    void Initialize();
    void Clear();

    // Checks the header against the block's length and takes a buffer of the real size, which Decompress fills
    // (or zeroes when it fails). The block stays the caller's and must outlive Decompress.
    bool BeginDecompress(const void* c_pvIn, size_t length);
    // The key is four words, or null for a plain block.
    bool Decompress(const DWORD* c_pdwKey = nullptr);

    // A buffer of dwSize bytes for data deciphered by the caller.
    void AllocBuffer(DWORD dwSize);

    // The size of the decompressed data.
    DWORD GetSize() const { return m_pbHeader ? m_header.dwRealSize : m_dwBufferSize; }
    BYTE* GetBuffer() const { return m_pbBuffer.get(); }
    DWORD GetBufferSize() const { return m_dwBufferSize; }

private:
    struct SBufferRelease
    {
        bool bPooled;
        void operator()(BYTE* pb) const;
    };
    void FreeBuffer();
    bool __Decompress(const DWORD* c_pdwKey);

    std::unique_ptr<BYTE, SBufferRelease> m_pbBuffer;
    DWORD m_dwBufferSize = 0;
    const BYTE* m_pbHeader = nullptr;
    THeader m_header = {};
    size_t m_length = 0;
};

// The process-wide codec: LZO set-up and the compressor's work memory.
class CLZO : public CSingleton<CLZO>
{
public:
    static constexpr size_t c_workMemorySize = 0x70000;

    CLZO();
    ~CLZO() override;

    bool IsReady() const { return m_pbWorkMemory != nullptr; }
    bool Decompress(CLZObject& rObj, const BYTE* c_pbBlock, size_t length, const DWORD* c_pdwKey = nullptr);

    // Writes a whole block for the bytes: plain, or enciphered with the key. The word at offset 16 of a plain block
    // holds the four-character code too, so both kinds look alike.
    bool CompressMemory(std::vector<BYTE>* pBlock, const void* c_pvIn, DWORD dwSize, const DWORD* c_pdwKey = nullptr);

    BYTE* GetWorkMemory() const { return m_pbWorkMemory.get(); }

private:
    std::unique_ptr<BYTE[]> m_pbWorkMemory;
};
