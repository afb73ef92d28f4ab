/*
 * Wraps POSIX descriptors, read-only mappings and directory walks. FileOpen and CFolderWalk::Open
 * pass the name through ResolvePath, which keeps a component that exists as written and otherwise
 * searches its folder for a match ignoring ASCII case. Reads, writes, size queries and mappings
 * then work on the descriptor FileOpen returned. The open, write, map and folder-open calls also
 * share one table of pending errors, which the test hooks fill.
 */
#include "platform/File.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// Indexed by EFileCall, so a new call kind needs another slot; 0 means no fault.
std::array<std::atomic<int>, 4> s_faults{};

// True (with errno set) when a test asked this call to fail.
bool TakeFault(EFileCall call)
{
    // Reading and clearing in one atomic step makes a fault fire once, even when two threads make
    // the same call.
    const int error = s_faults[size_t(call)].exchange(0);
    if (error == 0)
        return false;
    errno = error;
    return true;
}

bool Exists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is missing still counts as an existing
    // name.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y)
                      {
                          const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
                          return lower(x) == lower(y);
                      });
}

// The entry of folder whose name equals name ignoring ASCII case; the smallest such name when several do.
std::string FindFolded(const std::string& folder, std::string_view name)
{
    std::string found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = readdir(dir))
    {
        const std::string_view candidate(entry->d_name);
        // readdir gives names in no fixed order, so keeping the smallest makes the choice
        // repeatable: with both "data" and "Data" present, "Data" wins because 'D' (68) sorts
        // before 'd' (100).
        if (EqualsIgnoreAsciiCase(candidate, name) && (found.empty() || candidate < found))
            found = candidate;
    }
    closedir(dir);
    return found;
}
} // namespace

bool IsNameInsideFolder(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        // With no separator left, npos is cut to the name's length, so the last part is checked as
        // well. Only a whole ".." part is refused: "a/../b" fails, "a..b" passes.
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string ResolvePath(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || Exists(path))
        return path;

    // For "Data\New.txt" with only a folder "data" on disk, the first part folds to "data", the
    // second finds no match and stays, giving "data/New.txt"; a file being created thus lands in
    // the existing folder.
    std::string resolved = path.front() == '/' ? "/" : "";
    size_t pos = 0;
    bool folding = true;
    while (pos <= path.size())
    {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        if (!resolved.empty() && resolved.back() != '/')
            resolved += '/';
        const std::string exact = resolved + std::string(part);
        if (folding && !Exists(exact) && part != "." && part != "..")
        {
            const std::string folded = FindFolded(resolved, part);
            if (!folded.empty())
            {
                resolved += folded;
                continue;
            }
            // Nothing below a missing component can exist; the rest stays as written.
            folding = false;
        }
        resolved += part;
    }
    if (path.back() == '/' && !resolved.empty() && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

int FileOpen(const char* c_szName, EFileOpen how)
{
    if (TakeFault(EFileCall::Open))
        return -1;
    int flags = O_RDONLY;
    if (how == EFileOpen::ReadWriteCreate)
        flags = O_RDWR | O_CREAT;
    else if (how == EFileOpen::ReadCreate)
        flags = O_RDONLY | O_CREAT;
    const std::string path = ResolvePath(c_szName);
    int fd;
    do
        fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    // open with O_RDONLY succeeds on a folder, so folders are turned away here. errno is set after
    // close, which could overwrite it.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

bool FileSize(int fd, uint64_t* pSize)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    *pSize = uint64_t(st.st_size);
    return true;
}

int64_t FileRead(int fd, void* pDest, size_t count)
{
    size_t done = 0;
    // read may return fewer bytes than asked, so the loop goes on until count is reached or 0
    // marks the end; a result below count therefore means end of file.
    while (done < count)
    {
        const ssize_t n = read(fd, static_cast<char*>(pDest) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool FileWrite(int fd, const void* c_pData, size_t count)
{
    if (TakeFault(EFileCall::Write))
        return false;
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = write(fd, static_cast<const char*>(c_pData) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void FileClose(int fd)
{
    if (fd >= 0)
        close(fd);
}

size_t GetAllocationGranularity()
{
    static const size_t s_granularity = size_t(sysconf(_SC_PAGESIZE));
    return s_granularity;
}

const void* MapFileView(int fd, uint64_t alignedOffset, size_t length)
{
    if (TakeFault(EFileCall::Map))
        return nullptr;
    // mmap needs a page-aligned offset: with 4096-byte pages 8192 passes, while 5000 leaves 904
    // and is refused.
    if (length == 0 || alignedOffset % GetAllocationGranularity() != 0)
    {
        errno = EINVAL;
        return nullptr;
    }
    void* view = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, off_t(alignedOffset));
    return view == MAP_FAILED ? nullptr : view;
}

bool UnmapFileView(const void* c_pBase, size_t length)
{
    return munmap(const_cast<void*>(c_pBase), length) == 0;
}

bool CFolderWalk::Open(const char* c_szFolder)
{
    // Any earlier walk ends first, so its directory stream is not leaked and a failed Open leaves
    // the walk closed.
    Close();
    if (TakeFault(EFileCall::FolderOpen))
        return false;
    m_folder = ResolvePath(c_szFolder);
    if (m_folder.empty())
        m_folder.push_back('.'); // the current folder
    m_pDir = opendir(m_folder.c_str());
    return m_pDir != nullptr;
}

bool CFolderWalk::Next(SFolderEntry* pEntry)
{
    if (!m_pDir)
        return false;
    const dirent* entry = readdir(static_cast<DIR*>(m_pDir));
    if (!entry)
        return false;
    pEntry->name = entry->d_name;
    // d_type saves a stat per entry. File systems that do not fill it in report DT_UNKNOWN, and
    // only those entries and links need the extra call. A broken link fails stat and counts as no
    // folder.
    if (entry->d_type == DT_DIR)
        pEntry->isFolder = true;
    else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
    {
        // A link counts as what it points to, as a folder link does on the original system.
        struct stat st;
        const std::string path = m_folder + (m_folder.back() == '/' ? "" : "/") + pEntry->name;
        pEntry->isFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    else
        pEntry->isFolder = false;
    return true;
}

void CFolderWalk::Close()
{
    if (m_pDir)
        closedir(static_cast<DIR*>(m_pDir));
    m_pDir = nullptr;
}

void FailNextFileCall(EFileCall call, int error)
{
    s_faults[size_t(call)] = error;
}

void ClearFileFaults()
{
    for (auto& fault : s_faults)
        fault = 0;
}
} // namespace platform
