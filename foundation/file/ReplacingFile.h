#pragma once
// A file written beside its target and put in the target's place only once complete and on disk, so a write that
// fails part-way leaves whatever was there before. A target reached through a link is replaced where the link points
// (a dangling link's target is made), and keeps its permissions, owner and group.
//
// Where a file beside it cannot take the target's place as the same file, the target itself is written, as a plain
// write would: a folder the user may not write, a target with other hard links, an owner or group the user cannot
// give the new file. A target that is no regular file (a device, a pipe) is written as a stream, in place.
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/stat.h>

class CReplacingFile
{
public:
    CReplacingFile() = default;
    // An open write that was not committed is abandoned.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // False when nothing can be written for the name (Error() says why).
    bool Open(const char* c_szFileName);
    FILE* Stream() const { return m_pFile; }
    // Writes to the stream; false, with the reason kept for Error(), when the write fails.
    bool Write(std::string_view bytes);
    // Closes the stream and puts the file in its place; false when any of it fails (Error() says why). Written beside,
    // the target is then as it was.
    bool Commit();
    // Closes the stream and removes what was written beside the target.
    void Abandon();

    // Why the last Open, Write or Commit failed: the system's words for it ("File too large"). The caller tells it,
    // once, in its own line.
    const std::string& Error() const { return m_strError; }

private:
    // pTarget: the earlier file, null when there is none.
    bool OpenBeside(const struct stat* pTarget);
    bool OpenInPlace();
    // Closes the stream (on disk first when isSynced); false when anything written to it failed.
    bool CloseStream(bool isSynced);
    bool CommitBeside();
    bool CommitInPlace();
    bool Fail(int iError);

    FILE* m_pFile = nullptr;
    // The file beside the target; empty when writing in place.
    std::string m_strPartPath;
    std::string m_strTargetPath;
    // Written in place: the target, opened without cutting it, and what is to go into it, gathered in memory so that
    // the earlier file is touched only once all of it is ready.
    int m_iTargetFd = -1;
    bool m_isTargetMade = false;
    char* m_pInPlaceBytes = nullptr;
    size_t m_inPlaceSize = 0;
    int m_iWriteError = 0;
    std::string m_strError;
};
