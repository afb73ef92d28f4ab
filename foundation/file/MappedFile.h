#pragma once
// A block of bytes with a read position: a read-only view of a file, memory someone else owns, an own copy, or the
// output of a compressed object. Exactly one of them owns what is shown; Destroy releases them all.
#include "foundation/file/FileBase.h"
#include "foundation/lzo/LZObject.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

class CMappedFile : public CFileBase
{
public:
    enum ESeekType
    {
        SEEK_TYPE_BEGIN = 0,
        SEEK_TYPE_CURRENT = 1,
        SEEK_TYPE_END = 2,
    };

    CMappedFile() = default;
    ~CMappedFile() override;

    bool Open(const char* c_szFileName);
    // Shows size bytes from offset (size 0: the whole file, so only from offset 0); the shown size, or 0.
    DWORD Map(const void** pDest, DWORD dwOffset = 0, DWORD dwSize = 0);
    bool Create(const char* c_szFileName, const void** pDest, DWORD dwOffset = 0, DWORD dwSize = 0);
    // Shows memory the caller keeps alive; nothing is freed for it.
    void Link(DWORD dwSize, const void* c_pData);
    // Take the object and show its decompressed data (GetSize), or its whole buffer (GetBufferSize).
    void BindLZObject(std::unique_ptr<CLZObject> pLZObj);
    void BindLZObjectWithBufferedSize(std::unique_ptr<CLZObject> pLZObj);
    // An object kept inside this file for a pack entry to decompress into, cleared: a read then allocates no object.
    // ShowOwnLZObject shows it once it holds the data, as BindLZObject (or, bBufferedSize, the other Bind) would.
    CLZObject& PrepareOwnLZObject()
    {
        m_pLZObj.reset();
        if (m_ownLZObj)
            m_ownLZObj->Clear();
        else
            m_ownLZObj.emplace();
        return *m_ownLZObj;
    }
    void ShowOwnLZObject(bool bBufferedSize)
    {
        if (!m_ownLZObj)
        {
            Show(nullptr, 0);
            return;
        }
        const DWORD dwBuffer = m_ownLZObj->GetBufferSize();
        Show(m_ownLZObj->GetBuffer(), bBufferedSize ? dwBuffer : std::min(m_ownLZObj->GetSize(), dwBuffer));
    }
    // Shows a copy of the shown bytes followed by the given ones; null when the sum does not fit.
    const BYTE* AppendDataBlock(const void* c_pData, DWORD dwSize);

    DWORD Size() const { return m_dwDataSize; }
    const BYTE* GetCurrentSeekPoint() const { return m_pbData + m_dwSeekPosition; }
    // False, copying nothing, when fewer than dwSize bytes remain.
    bool Read(void* pDest, DWORD dwSize);
    // Origin 0 from the start, 1 from the position, 2 back from the end; the result is clamped to the data.
    DWORD Seek(int64_t lOffset, int iSeekType = SEEK_TYPE_BEGIN);

    // Inline: a pack read starts and ends here, mostly with nothing or only the own object to let go.
    void Destroy()
    {
        if (m_pLZObj || m_pvViewBase || m_pbAppendResultDataBlock)
            ReleaseAll();
        m_ownLZObj.reset();
        Show(nullptr, 0);
        CFileBase::Destroy();
    }

private:
    void ReleaseAll();
    void Unmap(const void* c_pView);
    void Show(const BYTE* c_pbData, DWORD dwSize)
    {
        m_pbData = c_pbData;
        m_dwDataSize = dwSize;
        m_dwSeekPosition = 0;
    }

    const BYTE* m_pbData = nullptr;
    DWORD m_dwDataSize = 0;

    std::unique_ptr<BYTE[]> m_pbAppendResultDataBlock;
    DWORD m_dwSeekPosition = 0;

    const void* m_pvViewBase = nullptr;
    size_t m_viewLength = 0;
    const BYTE* m_pbViewData = nullptr;

    std::unique_ptr<CLZObject> m_pLZObj;
    std::optional<CLZObject> m_ownLZObj;
};
