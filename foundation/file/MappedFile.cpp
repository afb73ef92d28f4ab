/*
 * Keeps one run of bytes readable through a pointer, a size and a read position, whether it comes
 * from a mapped view, linked memory, a decompressed object or an appended copy. Each source ends
 * in Show, which sets pointer and size and puts the position back to 0; Read and Seek then work on
 * that state alone. Map needs an open file, so Open comes first, and Create does both. A view or
 * an appended block stays held after another source is shown, until the next of its kind or
 * Destroy.
 */
#include "foundation/file/MappedFile.h"

#include "foundation/log/Debug.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CMappedFile::~CMappedFile()
{
    Destroy();
}

// What was held for the previous file goes first; after a successful Open there are still no bytes
// to read until Map shows some.
bool CMappedFile::Open(const char* c_szFileName)
{
    Destroy();
    return CFileBase::Create(c_szFileName, FILEMODE_READ);
}

DWORD CMappedFile::Map(const void** pDest, DWORD dwOffset, DWORD dwSize)
{
    uint64_t fileSize = 0;
    if (!IsOpen() || !platform::FileSize(GetHandle(), &fileSize))
        return 0;
    // The stored size may be stale; the file as it is now is what gets mapped.
    if (fileSize > GetSize())
        fileSize = GetSize();

    // Size 0 asks for the whole file, wherever the offset stands: with an offset it reaches past the end and maps
    // nothing. A caller that wants the rest of the file names its size.
    if (dwSize == 0)
        dwSize = DWORD(fileSize);
    // The sum is made in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and
    // pass.
    if (dwSize == 0 || uint64_t(dwOffset) + dwSize > fileSize)
        return 0;

    const size_t granularity = platform::GetAllocationGranularity();
    // A view can only start on a multiple of the granularity, so the start is rounded down and the
    // length grows by the same amount. With 4096, offset 5000 and size 100 map 1004 bytes from
    // 4096, and the data begins 904 bytes into the view.
    const uint64_t viewOffset = dwOffset - dwOffset % granularity;
    const size_t viewLength = size_t(uint64_t(dwOffset) + dwSize - viewOffset);
    const void* view = platform::MapFileView(GetHandle(), viewOffset, viewLength);
    if (!view)
    {
        TraceError("CMappedFile::Map !m_lpMapData %lu", static_cast<unsigned long>(errno));
        return 0;
    }

    // The earlier view goes only once the new one exists, so a failed Map leaves the shown bytes
    // as they were. Unmap reads m_viewLength, so it has to run before the new length is stored.
    if (m_pvViewBase)
        Unmap(m_pvViewBase);
    m_pvViewBase = view;
    m_viewLength = viewLength;
    m_pbViewData = static_cast<const BYTE*>(view) + (dwOffset - viewOffset);
    Show(m_pbViewData, dwSize);
    *pDest = m_pbViewData;
    return dwSize;
}

bool CMappedFile::Create(const char* c_szFileName, const void** pDest, DWORD dwOffset, DWORD dwSize)
{
    if (!Open(c_szFileName))
        return false;
    // An empty file gives false too, because Map shows 0 bytes; the file stays open then.
    return Map(pDest, dwOffset, dwSize) > 0;
}

void CMappedFile::Link(DWORD dwSize, const void* c_pData)
{
    Show(static_cast<const BYTE*>(c_pData), dwSize);
}

void CMappedFile::BindLZObject(std::unique_ptr<CLZObject> pLZObj)
{
    // The shown bytes may lie in either object let go here, so Show must follow before anything
    // reads. A null object shows an empty block.
    m_ownLZObj.reset();
    m_pLZObj = std::move(pLZObj);
    // Never more than the buffer holds, whatever the header claimed.
    const DWORD dwSize = m_pLZObj ? std::min(m_pLZObj->GetSize(), m_pLZObj->GetBufferSize()) : 0;
    Show(m_pLZObj ? m_pLZObj->GetBuffer() : nullptr, dwSize);
}

void CMappedFile::BindLZObjectWithBufferedSize(std::unique_ptr<CLZObject> pLZObj)
{
    m_ownLZObj.reset();
    m_pLZObj = std::move(pLZObj);
    Show(m_pLZObj ? m_pLZObj->GetBuffer() : nullptr, m_pLZObj ? m_pLZObj->GetBufferSize() : 0);
}

const BYTE* CMappedFile::AppendDataBlock(const void* c_pData, DWORD dwSize)
{
    const uint64_t total = uint64_t(m_dwDataSize) + dwSize;
    if (total > UINT32_MAX)
    {
        TraceError("CMappedFile::AppendDataBlock - %llu bytes do not fit", static_cast<unsigned long long>(total));
        return nullptr;
    }
    // The shown bytes may live in the previous own buffer: copy before letting it go.
    auto block = std::make_unique<BYTE[]>(size_t(total));
    if (m_dwDataSize)
        std::memcpy(block.get(), m_pbData, m_dwDataSize);
    if (dwSize)
        std::memcpy(block.get() + m_dwDataSize, c_pData, dwSize);
    // This frees the previous block. Both copies are done by now, so c_pData may itself point into
    // the shown bytes.
    m_pbAppendResultDataBlock = std::move(block);
    Show(m_pbAppendResultDataBlock.get(), DWORD(total));
    return m_pbAppendResultDataBlock.get();
}

bool CMappedFile::Read(void* pDest, DWORD dwSize)
{
    if (uint64_t(m_dwSeekPosition) + dwSize > m_dwDataSize)
        return false;
    // An empty block may have a null m_pbData, which memcpy must not be given even for 0 bytes.
    if (dwSize)
        std::memcpy(pDest, m_pbData + m_dwSeekPosition, dwSize);
    m_dwSeekPosition += dwSize;
    return true;
}

DWORD CMappedFile::Seek(int64_t lOffset, int iSeekType)
{
    int64_t position;
    switch (iSeekType)
    {
    case SEEK_TYPE_BEGIN:
        position = lOffset;
        break;
    case SEEK_TYPE_CURRENT:
        position = int64_t(m_dwSeekPosition) + lOffset;
        break;
    case SEEK_TYPE_END:
        // The offset counts backwards here: with 100 bytes, an offset of 10 gives position 90, and
        // a negative one is clamped to 100.
        position = int64_t(m_dwDataSize) - lOffset;
        break;
    default:
        return m_dwSeekPosition;
    }
    // Read and GetCurrentSeekPoint rely on the position never passing the end of the data.
    if (position < 0)
        position = 0;
    else if (position > int64_t(m_dwDataSize))
        position = m_dwDataSize;
    m_dwSeekPosition = DWORD(position);
    return m_dwSeekPosition;
}

void CMappedFile::Unmap(const void* c_pView)
{
    if (!platform::UnmapFileView(c_pView, m_viewLength))
        TraceError("CMappedFile::Unmap - Error");
}

// Leaves m_pbData as it was, possibly pointing into freed memory; Destroy clears it with Show
// right after.
void CMappedFile::ReleaseAll()
{
    m_pLZObj.reset();
    if (m_pvViewBase)
    {
        Unmap(m_pvViewBase);
        m_pvViewBase = nullptr;
        m_viewLength = 0;
        m_pbViewData = nullptr;
    }
    m_pbAppendResultDataBlock.reset();
}
