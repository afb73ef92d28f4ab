#pragma once
// Files, read-only views and folder walks on the host. Names may use '\' or '/' as separators; a name that does not
// exist as written is looked up again with ASCII case folded, component by component, since the data was made on a
// case-insensitive file system.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform
{
enum class EFileOpen
{
    ReadExisting,    // read only; the file must exist
    ReadWriteCreate, // read and write; created when missing
    ReadCreate,      // read only; created when missing
};

// A descriptor, or -1 with errno set.
int FileOpen(const char* c_szName, EFileOpen how);
bool FileSize(int fd, uint64_t* pSize);
// Reads up to count bytes at the current position; the number read, or -1.
int64_t FileRead(int fd, void* pDest, size_t count);
// Writes all bytes at the current position.
bool FileWrite(int fd, const void* c_pData, size_t count);
void FileClose(int fd);

// Views start on this boundary (the page size).
size_t GetAllocationGranularity();
// A read-only view of length bytes from alignedOffset (a multiple of the granularity); null with errno set.
const void* MapFileView(int fd, uint64_t alignedOffset, size_t length);
bool UnmapFileView(const void* c_pBase, size_t length);

// The host path a name resolves to: separators unified, case folded where the name as written does not exist.
std::string ResolvePath(std::string_view name);

// Relative, no drive, no ".." component ('/' or '\\' separate): the name stays below the current folder.
bool IsNameInsideFolder(std::string_view name);

struct SFolderEntry
{
    std::string name;
    bool isFolder = false;
};

// The entries of one folder, "." and ".." included, in the host's order.
class CFolderWalk
{
public:
    CFolderWalk() = default;
    ~CFolderWalk() { Close(); }
    CFolderWalk(const CFolderWalk&) = delete;
    CFolderWalk& operator=(const CFolderWalk&) = delete;

    bool Open(const char* c_szFolder);
    bool Next(SFolderEntry* pEntry);
    void Close();
    bool IsOpen() const { return m_pDir != nullptr; }

private:
    void* m_pDir = nullptr;
    std::string m_folder;
};

// Test hooks: the next call of a kind fails with the given errno.
enum class EFileCall
{
    Open,
    Write,
    Map,
    FolderOpen,
};
void FailNextFileCall(EFileCall call, int error);
void ClearFileFaults();
} // namespace platform
