/*
 * Starts and stops the Miles runtime by a shared use count and keeps one CSoundData per key for
 * all sound channels. The map owns the data, so the pointers handed out are valid only until the
 * last ShutDown clears it. FindSoundData and SoundFileNameCRC agree on the key, so it finds only
 * data that was stored under the CRC of its name.
 */
#include "sound/channel/SoundBase.h"

#include "foundation/base/Crc32.h"

#include <cstdlib>
#include <cstring>

namespace
{
void ShutdownAtExit()
{
    AIL_shutdown();
}
} // namespace

void CSoundBase::StartUp()
{
    if (++ms_iRefCount != 1)
        return;
    AIL_set_redist_directory("miles");
    // A local static is initialised once, so later restarts of the runtime do not register the
    // handler again.
    static const bool s_isRegistered = std::atexit(ShutdownAtExit) == 0;
    (void)s_isRegistered;
    AIL_startup();
    ms_ProviderVector.clear();
    ms_pProviderDefault = nullptr;
    ms_dataMap.clear();
}

void CSoundBase::ShutDown()
{
    if (ms_iRefCount > 1)
    {
        --ms_iRefCount;
        return;
    }
    ms_iRefCount = 0;
    ms_dataMap.clear();
    AIL_shutdown();
}

CSoundData* CSoundBase::GetSoundData(DWORD dwKey, const char* c_szFileName)
{
    // operator[] adds an empty entry for a new key, filled just below. For a known key
    // c_szFileName is ignored.
    std::unique_ptr<CSoundData>& rpData = ms_dataMap[dwKey];
    if (!rpData)
    {
        rpData = std::make_unique<CSoundData>();
        rpData->Assign(c_szFileName);
    }
    return rpData.get();
}

const CSoundData* CSoundBase::FindSoundData(const char* c_szFileName)
{
    const auto it = ms_dataMap.find(SoundFileNameCRC(c_szFileName));
    return it == ms_dataMap.end() ? nullptr : it->second.get();
}

std::vector<const CSoundData*> CSoundBase::GetSoundData()
{
    std::vector<const CSoundData*> data;
    data.reserve(ms_dataMap.size());
    for (const auto& [dwKey, pData] : ms_dataMap)
        data.push_back(pData.get());
    return data;
}

DWORD SoundFileNameCRC(const char* c_szFileName)
{
    // A null name gets key 0.
    return c_szFileName ? GetCRC32(c_szFileName, std::strlen(c_szFileName)) : 0;
}
