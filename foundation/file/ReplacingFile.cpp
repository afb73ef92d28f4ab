#include "foundation/file/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Links followed at most on the way to the target, as the system follows them.
constexpr int c_iMaxLinksFollowed = 40;
// Names tried beside the target before giving up on the folder.
constexpr int c_iMaxPartNames = 100;

// The file a name leads to through links: the last link's target, which need not exist yet (a dangling link's
// target is made there); the name itself when it is no link. A relative link's target lies beside the link.
std::string FollowNameLinks(std::string path)
{
    for (int i = 0; i < c_iMaxLinksFollowed; ++i)
    {
        struct stat link;
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t len = readlink(path.c_str(), target.data(), target.size());
        if (len <= 0 || size_t(len) >= target.size())
            return path;
        target.resize(size_t(len));
        const size_t slash = path.rfind('/');
        if (target.front() != '/' && slash != std::string::npos)
            target.insert(0, path, 0, slash + 1);
        path = std::move(target);
    }
    return path;
}

std::string FolderOfPath(const std::string& c_rstrPath)
{
    const size_t slash = c_rstrPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : c_rstrPath.substr(0, slash);
}

// A name beside the target that no one else uses: made with O_EXCL, so a file of that name is never taken over. Where
// the target's name with the ending would be too long for the folder, the name is shortened: the ending alone keeps
// the names apart.
int CreatePartBeside(const std::string& c_rstrTarget, std::string* pstrPart)
{
    const size_t slash = c_rstrTarget.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    long nameMax = pathconf(FolderOfPath(c_rstrTarget).c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    for (int i = 0; i < c_iMaxPartNames; ++i)
    {
        std::string ending(1, '.');
        ending.append(std::to_string(getpid())).append(1, '.').append(std::to_string(i)).append(".part");
        std::string name = c_rstrTarget.substr(nameStart);
        if (name.size() + ending.size() > size_t(nameMax))
            name.resize(size_t(nameMax) > ending.size() ? size_t(nameMax) - ending.size() : 0);
        *pstrPart = c_rstrTarget.substr(0, nameStart) + name + ending;
        const int fd = open(pstrPart->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// A file system with nothing to put on disk (a pipe's, some virtual ones) refuses the call: nothing is lost there.
bool SyncToDisk(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The rename itself reaches the disk with the folder; where the folder cannot be opened or synced, the file is in
// place all the same.
void SyncFolderOfPath(const std::string& c_rstrPath)
{
    const int fd = open(FolderOfPath(c_rstrPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}
} // namespace

CReplacingFile::~CReplacingFile()
{
    Abandon();
}

bool CReplacingFile::Open(const char* c_szFileName)
{
    Abandon();
    m_strError.clear();
    m_iWriteError = 0;
    m_strTargetPath = FollowNameLinks(c_szFileName);

    struct stat target;
    if (lstat(m_strTargetPath.c_str(), &target) != 0)
        return OpenBeside(nullptr) || OpenInPlace();
    // A device or a pipe, or links that lead on past the system's limit: the plain write, which says why it fails.
    if (!S_ISREG(target.st_mode))
    {
        m_pFile = std::fopen(m_strTargetPath.c_str(), "wb");
        return m_pFile || Fail(errno);
    }
    // A file the user may not write stays as it is, as the plain write would leave it, though the folder would take
    // a new one in its place. The file's other hard links see a new content only when it is written where it is.
    if (target.st_nlink > 1 || faccessat(AT_FDCWD, m_strTargetPath.c_str(), W_OK, AT_EACCESS) != 0)
        return OpenInPlace();
    return OpenBeside(&target) || OpenInPlace();
}

bool CReplacingFile::OpenBeside(const struct stat* pTarget)
{
    const int fd = CreatePartBeside(m_strTargetPath, &m_strPartPath);
    if (fd < 0)
    {
        m_strPartPath.clear();
        return false;
    }
    // The owner before the mode: a change of owner clears the set-id bits. A user who may not give the file the
    // target's owner or group writes the target itself, which keeps them.
    bool isLikeTarget = true;
    if (pTarget)
    {
        struct stat made;
        isLikeTarget = fstat(fd, &made) == 0 &&
                       ((made.st_uid == pTarget->st_uid && made.st_gid == pTarget->st_gid) ||
                        fchown(fd, pTarget->st_uid, pTarget->st_gid) == 0) &&
                       fchmod(fd, pTarget->st_mode & 07777) == 0;
    }
    m_pFile = isLikeTarget ? fdopen(fd, "wb") : nullptr;
    if (!m_pFile)
    {
        close(fd);
        std::remove(m_strPartPath.c_str());
        m_strPartPath.clear();
        return false;
    }
    return true;
}

// The earlier file cannot be kept here: it is written over only once all of the new one is ready, but a write cut
// part-way then (a full disk) leaves it cut.
bool CReplacingFile::OpenInPlace()
{
    m_iTargetFd = open(m_strTargetPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_iTargetFd < 0 && errno == ENOENT)
    {
        m_iTargetFd = open(m_strTargetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        m_isTargetMade = m_iTargetFd >= 0;
    }
    if (m_iTargetFd < 0)
        return Fail(errno);
    m_pFile = open_memstream(&m_pInPlaceBytes, &m_inPlaceSize);
    if (!m_pFile)
    {
        const int iError = errno;
        Abandon();
        return Fail(iError);
    }
    return true;
}

bool CReplacingFile::Write(std::string_view bytes)
{
    if (!m_pFile)
        return Fail(EBADF);
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size())
        return true;
    m_iWriteError = errno;
    return Fail(m_iWriteError);
}

bool CReplacingFile::Commit()
{
    if (!m_pFile)
        return m_strError.empty() ? Fail(EBADF) : false;
    bool isCommitted = false;
    if (!m_strPartPath.empty())
        isCommitted = CommitBeside();
    else if (m_iTargetFd >= 0)
        isCommitted = CommitInPlace();
    else
        isCommitted = CloseStream(false);
    if (!isCommitted)
        Abandon();
    return isCommitted;
}

bool CReplacingFile::CloseStream(bool isSynced)
{
    FILE* pFile = std::exchange(m_pFile, nullptr);
    int iError = std::ferror(pFile) ? (m_iWriteError ? m_iWriteError : EIO) : 0;
    if (!iError && std::fflush(pFile) != 0)
        iError = errno;
    if (!iError && isSynced && !SyncToDisk(fileno(pFile)))
        iError = errno;
    if (std::fclose(pFile) != 0 && !iError)
        iError = errno;
    return iError == 0 || Fail(iError);
}

bool CReplacingFile::CommitBeside()
{
    // On disk before it takes the target's name: a crash after the rename finds the new file whole, not empty.
    if (!CloseStream(true))
        return false;
    if (std::rename(m_strPartPath.c_str(), m_strTargetPath.c_str()) != 0)
        return Fail(errno);
    m_strPartPath.clear();
    SyncFolderOfPath(m_strTargetPath);
    return true;
}

bool CReplacingFile::CommitInPlace()
{
    if (!CloseStream(false))
        return false;
    for (size_t done = 0; done < m_inPlaceSize;)
    {
        const ssize_t written = pwrite(m_iTargetFd, m_pInPlaceBytes + done, m_inPlaceSize - done, off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Fail(written < 0 ? errno : EIO);
        done += size_t(written);
    }
    if (ftruncate(m_iTargetFd, off_t(m_inPlaceSize)) != 0 || !SyncToDisk(m_iTargetFd))
        return Fail(errno);
    const int fd = std::exchange(m_iTargetFd, -1);
    m_isTargetMade = false;
    std::free(std::exchange(m_pInPlaceBytes, nullptr));
    m_inPlaceSize = 0;
    return close(fd) == 0 || Fail(errno);
}

void CReplacingFile::Abandon()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    std::free(std::exchange(m_pInPlaceBytes, nullptr));
    m_inPlaceSize = 0;
    if (m_iTargetFd >= 0)
    {
        close(std::exchange(m_iTargetFd, -1));
        // Made here for this write: nothing of the person's is lost with it.
        if (m_isTargetMade)
            unlink(m_strTargetPath.c_str());
    }
    m_isTargetMade = false;
    if (!m_strPartPath.empty())
    {
        std::remove(m_strPartPath.c_str());
        m_strPartPath.clear();
    }
}

bool CReplacingFile::Fail(int iError)
{
    m_strError = std::strerror(iError);
    return false;
}
