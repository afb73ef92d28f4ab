#pragma once
// A file written beside its target and put in the target's place only once complete, so a write that fails part-way
// leaves whatever was there before. A target reached through a link is replaced where the link points, and keeps
// its permissions. A target that is no regular file (a device, a pipe) is written in place.
#include <cstdio>
#include <string>

class CReplacingFile
{
public:
    CReplacingFile() = default;
    // An open write that was not committed is abandoned.
    ~CReplacingFile();
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    // False when nothing can be written for the name.
    bool Open(const char* c_szFileName);
    FILE* Stream() const { return m_pFile; }
    // Closes the stream and puts the file in its place; false, with a log line, when either fails (the target is
    // then as it was).
    bool Commit();
    // Closes the stream and removes what was written beside the target.
    void Abandon();

private:
    FILE* m_pFile = nullptr;
    // Empty when writing in place.
    std::string m_strPartPath;
    std::string m_strTargetPath;
};
