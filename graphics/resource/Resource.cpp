/*
 * Takes a resource through its states: empty, then loaded or failed, then empty again. The first
 * reference runs Load, which goes through ReadAndLoad to the derived class's OnLoad; the last
 * release leads to Clear, either at once or later through the manager. Reload clears first and
 * reads again whatever the state was.
 */
#include "graphics/resource/Resource.h"

#include "foundation/base/Crc32.h"
#include "foundation/file/MappedFile.h"
#include "foundation/log/Debug.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/ResourceManager.h"

#include <cstring>

DWORD GetCRC32OfString(const char* c_szString)
{
    return GetCRC32(c_szString, std::strlen(c_szString));
}

CResource::CResource(const char* c_szFileName) : m_stFileName(c_szFileName ? c_szFileName : "")
{
}

CResource::TType CResource::Type()
{
    static const TType s_type = GetCRC32OfString("CResource");
    return s_type;
}

bool CResource::ReadAndLoad(bool* pbFound)
{
    // Drops the flag on every way out, exceptions included; while it is set, Load and Reload
    // return at once, so a nested reference cannot recurse.
    struct SLoadingMark
    {
        explicit SLoadingMark(bool& rbLoading) : m_rbLoading(rbLoading) { m_rbLoading = true; }
        ~SLoadingMark() { m_rbLoading = false; }
        bool& m_rbLoading;
    } mark(m_bLoading);
    const DWORD dwStart = GetRunningMSec();
    CMappedFile file;
    const void* pvData = nullptr;
    CVeskPackManager* pPackManager = CVeskPackManager::InstancePtr();
    *pbFound = pPackManager && pPackManager->Get(file, m_stFileName.c_str(), &pvData);
    if (!*pbFound)
        return OnLoad(0, nullptr);
    // Taken before OnLoad runs, so it covers getting the file and not parsing it.
    m_dwLoadCostMiliiSecond = GetRunningMSec() - dwStart;
    return OnLoad(int(file.Size()), pvData);
}

void CResource::Load()
{
    if (m_state != STATE_EMPTY || m_bLoading)
        return;
    bool bFound = false;
    if (ReadAndLoad(&bFound))
    {
        m_state = STATE_EXIST;
        return;
    }
    if (bFound)
        Tracef("CResource::Load Error %s\n", GetFileName());
    else
        Tracef("CResource::Load file not exist %s\n", GetFileName());
    m_state = STATE_ERROR;
}

void CResource::Reload()
{
    if (m_bLoading)
        return;
    Clear();
    Tracef("CResource::Reload %s\n", GetFileName());
    bool bFound = false;
    m_state = ReadAndLoad(&bFound) ? STATE_EXIST : STATE_ERROR;
}

void CResource::Clear()
{
    OnClear();
    m_state = STATE_EMPTY;
}

void CResource::OnSelfDestruct()
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    // Without a manager nothing would come back later to empty the resource.
    if (ms_bDeleteImmediately || !pManager)
        Clear();
    else
        pManager->ReserveDeletingResource(this);
}
