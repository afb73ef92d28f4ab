#pragma once
// An open file and its size.
#include "platform/Types.h"

#include <string>

class CFileBase
{
public:
    enum EFileMode
    {
        FILEMODE_READ = 1,  // read only; the file must exist
        FILEMODE_WRITE = 2, // read and write; created when missing
    };

    CFileBase() = default;
    virtual ~CFileBase();
    CFileBase(const CFileBase&) = delete;
    CFileBase& operator=(const CFileBase&) = delete;

    // Any other mode opens for reading and creates the file when missing.
    bool Create(const char* c_szFileName, int iMode);
    // Inline: every pack read ends here with no file open.
    void Close()
    {
        if (m_hFile >= 0)
            CloseFile();
    }
    void Destroy()
    {
        Close();
        m_dwSize = 0;
    }
    // Writes at the current position and refreshes the size.
    virtual bool Write(const void* c_pData, DWORD dwSize);

    bool IsOpen() const { return m_hFile >= 0; }
    DWORD GetSize() const { return m_dwSize; }
    int GetMode() const { return m_iMode; }
    const char* GetFileName() const { return m_filename.c_str(); }

protected:
    int GetHandle() const { return m_hFile; }

private:
    void CloseFile();

    int m_iMode = 0;
    std::string m_filename;
    int m_hFile = -1;
    DWORD m_dwSize = 0;
};
