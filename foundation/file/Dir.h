#pragma once
// Walks the entries of one folder and hands folders and files to a subclass. A subclass that wants the whole tree
// calls Create again from OnFolder.
#include "platform/File.h"

#include <string>

class CDir
{
public:
    CDir() { Initialize(); }
    virtual ~CDir() { Destroy(); }
    CDir(const CDir&) = delete;
    CDir& operator=(const CDir&) = delete;

    // The filter is one extension (any case) or two separated by ';' (exact case). True when the walk ends or the
    // folder cannot be opened; false when a callback stopped it.
    bool Create(const char* c_szFilter, const char* c_szPath = "", bool bCheckedExtension = false);

    // Paths are handed on with a trailing backslash. False stops the walk.
    virtual bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) = 0;
    virtual bool OnFile(const char* c_szPath, const char* c_szName) = 0;

protected:
    bool IsFolder() const { return m_findData.isFolder; }
    void Initialize();
    void Destroy();

private:
    platform::SFolderEntry m_findData;
    platform::CFolderWalk m_walk;
};
