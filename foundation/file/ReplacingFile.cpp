#include "foundation/file/ReplacingFile.h"

#include "foundation/log/Debug.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A name beside the target that no one else uses: made with O_EXCL, so a file of that name is never taken over.
int CreatePart(const std::string& c_rstrTarget, std::string* pstrPart)
{
    for (int i = 0; i < 100; ++i)
    {
        *pstrPart = c_rstrTarget + "." + std::to_string(getpid()) + "." + std::to_string(i) + ".part";
        const int fd = open(pstrPart->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

CReplacingFile::~CReplacingFile()
{
    Abandon();
}

bool CReplacingFile::Open(const char* c_szFileName)
{
    Abandon();
    m_strTargetPath = c_szFileName;

    struct stat target;
    const bool isThere = stat(c_szFileName, &target) == 0;
    if (isThere && !S_ISREG(target.st_mode))
    {
        m_pFile = std::fopen(c_szFileName, "wb");
        return m_pFile != nullptr;
    }
    if (isThere)
    {
        // The file itself is replaced, not a link that leads to it.
        char szReal[PATH_MAX];
        if (realpath(c_szFileName, szReal))
            m_strTargetPath = szReal;
    }

    const int fd = CreatePart(m_strTargetPath, &m_strPartPath);
    if (fd < 0)
    {
        TraceError("cannot write beside %s: %s", c_szFileName, std::strerror(errno));
        m_strPartPath.clear();
        return false;
    }
    if (isThere)
        fchmod(fd, target.st_mode & 07777);
    m_pFile = fdopen(fd, "wb");
    if (!m_pFile)
    {
        close(fd);
        Abandon();
        return false;
    }
    return true;
}

bool CReplacingFile::Commit()
{
    if (!m_pFile)
        return false;
    const bool isClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (!isClosed)
    {
        TraceError("cannot finish %s: %s", m_strTargetPath.c_str(), std::strerror(errno));
        Abandon();
        return false;
    }
    if (m_strPartPath.empty())
        return true;
    if (std::rename(m_strPartPath.c_str(), m_strTargetPath.c_str()) != 0)
    {
        TraceError("cannot put %s in place: %s", m_strTargetPath.c_str(), std::strerror(errno));
        Abandon();
        return false;
    }
    m_strPartPath.clear();
    return true;
}

void CReplacingFile::Abandon()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_strPartPath.empty())
    {
        std::remove(m_strPartPath.c_str());
        m_strPartPath.clear();
    }
}
