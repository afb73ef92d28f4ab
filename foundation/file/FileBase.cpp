/*
 * Holds one open file with its name, mode and 32-bit size. A negative handle means no file is
 * open, and Write then fails.
 */
#include "foundation/file/FileBase.h"

#include "foundation/log/Debug.h"
#include "platform/File.h"

#include <cstdint>

CFileBase::~CFileBase()
{
    Destroy();
}

bool CFileBase::Create(const char* c_szFileName, int iMode)
{
    Destroy();
    m_filename = c_szFileName;

    // Modes other than the two tested below use ReadCreate.
    platform::EFileOpen how = platform::EFileOpen::ReadCreate;
    if (iMode == FILEMODE_READ)
        how = platform::EFileOpen::ReadExisting;
    else if (iMode == FILEMODE_WRITE)
        how = platform::EFileOpen::ReadWriteCreate;

    const int fd = platform::FileOpen(c_szFileName, how);
    if (fd < 0)
        return false;
    uint64_t size = 0;
    // Sizes are 32-bit throughout; a larger file cannot be shown.
    if (!platform::FileSize(fd, &size) || size > UINT32_MAX)
    {
        TraceError("CFileBase::Create - %s is too large", c_szFileName);
        platform::FileClose(fd);
        return false;
    }
    // The handle is stored only after the size check, so a failed Create keeps no descriptor.
    m_hFile = fd;
    m_iMode = iMode;
    m_dwSize = DWORD(size);
    return true;
}

void CFileBase::CloseFile()
{
    platform::FileClose(m_hFile);
    m_hFile = -1;
}

bool CFileBase::Write(const void* c_pData, DWORD dwSize)
{
    if (m_hFile < 0 || !platform::FileWrite(m_hFile, c_pData, dwSize))
        return false;
    // The size is asked again because overwriting need not lengthen the file; it is capped at
    // UINT32_MAX.
    uint64_t size = 0;
    if (platform::FileSize(m_hFile, &size))
        m_dwSize = size > UINT32_MAX ? UINT32_MAX : DWORD(size);
    return true;
}
