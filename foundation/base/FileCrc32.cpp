#include "foundation/base/FileCrc32.h"

#include "foundation/base/Crc32.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class CReadOnlyFile
{
public:
    explicit CReadOnlyFile(const char* c_szFileName)
        : m_fd(c_szFileName ? open(c_szFileName, O_RDONLY | O_CLOEXEC) : -1)
    {
    }
    ~CReadOnlyFile()
    {
        if (m_fd >= 0)
            close(m_fd);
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

DWORD GetFileCRC32ByHandle(int hFile)
{
    struct stat st
    {
    };
    if (hFile < 0 || fstat(hFile, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return 0;
    const size_t size = size_t(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, hFile, 0);
    if (view == MAP_FAILED)
        return 0;
    const DWORD crc = GetCRC32(static_cast<const char*>(view), size);
    munmap(view, size);
    return crc;
}

DWORD GetFileSizeByName(const char* c_szFileName)
{
    const CReadOnlyFile file(c_szFileName);
    struct stat st
    {
    };
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0)
        return 0;
    const uint64_t size = uint64_t(st.st_size);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : DWORD(size);
}
