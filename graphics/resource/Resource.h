#pragma once
// A shared object loaded from one file: read on its first reference, emptied a while after its last release (by
// the resource manager), deleted only at shut-down.
#include "graphics/resource/ReferenceObject.h"
#include "platform/Types.h"

#include <string>

// CRC-32 of a NUL-terminated text: the type ids of the resource classes.
DWORD GetCRC32OfString(const char* c_szString);

class CResource : public CReferenceObject
{
public:
    using TType = DWORD;

    enum EState
    {
        STATE_EMPTY,
        STATE_ERROR,
        STATE_EXIST,
    };

    explicit CResource(const char* c_szFileName);
    ~CResource() override = default;

    // Class-wide: a released resource is emptied at once instead of after the delay.
    static void SetDeleteImmediately(bool isSet) { ms_bDeleteImmediately = isSet; }
    static bool IsDeleteImmediately() { return ms_bDeleteImmediately; }

    static TType Type();
    static bool IsTypeOfResource(TType type) { return type == Type(); }

    // Reads the file once; a failed load is not tried again until the resource is cleared.
    void Load();
    void Reload();
    void Clear();

    bool IsData() const { return m_state != STATE_EMPTY; }
    bool IsEmpty() const { return OnIsEmpty(); }
    bool IsType(TType type) const { return OnIsType(type); }
    EState GetState() const { return m_state; }
    // Inside its own Load or Reload: a nested reference does not load it again.
    bool IsLoading() const { return m_bLoading; }

    const char* GetFileName() const { return m_stFileName.c_str(); }
    const std::string& GetFileNameString() const { return m_stFileName; }
    DWORD GetLoadCostMilliSecond() const { return m_dwLoadCostMiliiSecond; }

    virtual bool CreateDeviceObjects() { return true; }
    virtual void DestroyDeviceObjects() {}

    // Null data (size 0) when the file does not exist; keep a copy of whatever is needed.
    virtual bool OnLoad(int iSize, const void* c_pvBuf) = 0;

protected:
    void OnConstruct() override { Load(); }
    // Empties at once, or hands the resource to the manager's deferred deletion.
    void OnSelfDestruct() override;

    virtual void OnClear() = 0;
    virtual bool OnIsEmpty() const = 0;
    virtual bool OnIsType(TType type) const = 0;

private:
    // Reads the file and runs OnLoad; false when OnLoad refuses. pbFound tells whether the file was there.
    bool ReadAndLoad(bool* pbFound);

    std::string m_stFileName;
    DWORD m_dwLoadCostMiliiSecond = 0;
    EState m_state = STATE_EMPTY;
    bool m_bLoading = false;

    static inline bool ms_bDeleteImmediately = false;
};
