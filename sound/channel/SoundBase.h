#pragma once
// What the sound channels share, once for the program: the runtime's use count, the digital driver, the 3D
// providers and the chosen one, the sound data cache and the instance cursors.
#include "platform/sound/Mss.h"
#include "sound/data/SoundData.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSoundBase
{
public:
    struct TProvider
    {
        const char* name = nullptr;
        HPROVIDER hProvider = 0;
    };

    CSoundBase() = default;
    virtual ~CSoundBase() = default;

    // Counts one more user of the runtime; the first starts it.
    void StartUp();
    // Counts one user less; the last frees the sound data and shuts the runtime down.
    void ShutDown();
    CSoundData* GetSoundData(DWORD dwKey, const char* c_szFileName);

    static int GetUseCount() { return ms_iRefCount; }
    static size_t GetSoundDataCount() { return ms_dataMap.size(); }
    // The sound data of the name, if it was ever asked for; never made here.
    static const CSoundData* FindSoundData(const char* c_szFileName);
    // Every sound data asked for.
    static std::vector<const CSoundData*> GetSoundData();

protected:
    static inline int ms_iRefCount = 0;
    static inline HDIGDRIVER ms_DIGDriver = nullptr;
    static inline std::vector<TProvider> ms_ProviderVector;
    static inline TProvider* ms_pProviderDefault = nullptr;
    static inline std::map<DWORD, std::unique_ptr<CSoundData>> ms_dataMap;
    static inline DWORD ms_dwInstance2DCursor = 0;
    static inline DWORD ms_dwInstance3DCursor = 0;
};

// The cache key: the CRC-32 of the name as written.
DWORD SoundFileNameCRC(const char* c_szFileName);
