/*
 * Gives the CRC-32 or the size of a file, by name or by open handle. The by-name calls hold the
 * file in a CReadOnlyFile, which closes it on every return path.
 */
#include "foundation/base/FileCrc32.h"

#include "foundation/base/Crc32.h"
#include "platform/File.h"

#include <cstdint>

namespace
{
class CReadOnlyFile
{
public:
    explicit CReadOnlyFile(const char* c_szFileName)
        : m_fd(c_szFileName ? platform::FileOpen(c_szFileName, platform::EFileOpen::ReadExisting) : -1)
    {
    }
    ~CReadOnlyFile()
    {
        if (m_fd >= 0)
            platform::FileClose(m_fd);
    }
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

    int Get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

DWORD GetFileCRC32(const char* c_szFileName)
{
    const CReadOnlyFile file(c_szFileName);
    return file.Get() < 0 ? 0 : GetFileCRC32ByHandle(file.Get());
}

// Maps the whole file and runs GetCRC32 over the view. The handle stays open and belongs to the
// caller. Failure and an empty file both give 0.
DWORD GetFileCRC32ByHandle(int hFile)
{
    uint64_t size = 0;
    if (hFile < 0 || !platform::FileSize(hFile, &size) || size == 0 || size > SIZE_MAX)
        return 0;
    const void* c_pView = platform::MapFileView(hFile, 0, size_t(size));
    if (!c_pView)
        return 0;
    const DWORD crc = GetCRC32(static_cast<const char*>(c_pView), size_t(size));
    platform::UnmapFileView(c_pView, size_t(size));
    return crc;
}

DWORD GetFileSizeByName(const char* c_szFileName)
{
    const CReadOnlyFile file(c_szFileName);
    uint64_t size = 0;
    if (file.Get() < 0 || !platform::FileSize(file.Get(), &size))
        return 0;
    // Sizes beyond 32 bits are reported as 0xFFFFFFFF instead of wrapping: 4 GiB would otherwise
    // become 0.
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(size);
}
