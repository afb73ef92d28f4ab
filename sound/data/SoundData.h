#pragma once
// One sound file, read once through the sound runtime and kept as a PCM WAV image for every later play; and the
// file callbacks that let the runtime read sounds and music out of the packs.
#include "platform/Types.h"
#include "platform/sound/Mss.h"

#include <string>

class CSoundData
{
public:
    CSoundData() = default;
    virtual ~CSoundData();
    CSoundData(const CSoundData&) = delete;
    CSoundData& operator=(const CSoundData&) = delete;

    // The whole name is kept: the cache keys it whole, so a cut name would make two long names share a file.
    void Assign(const char* c_szFileName);
    // The WAV image, loaded on first use; null when the file cannot be read or decoded (the next call tries again).
    void* Get();
    // The image Get gives, if loaded; never loads.
    const void* GetLoaded() const;
    // A holder lets go; the data stays loaded.
    void Release();
    DWORD GetSize() const { return m_dwSize; }
    const char* GetFileName() const { return m_strFileName.c_str(); }

    // Installs the pack file callbacks and frees their 5 file slots.
    static void InstallPackFileCallbacks();

private:
    bool ReadFile();

    std::string m_strFileName;
    DWORD m_dwSize = 0;
    void* m_pData = nullptr;
    DWORD m_dwFlags = 0;

    enum
    {
        FLAG_DATA_SIZE = 1 << 0, // the data is the read block: its first word is the length, the image follows
    };
};

// The runtime's file callbacks over the pack manager: 5 slots, a handle is the slot index.
U32 SoundFileOpenCallback(const char* c_szFileName, UINTa* pHandle);
void SoundFileCloseCallback(UINTa handle);
S32 SoundFileSeekCallback(UINTa handle, S32 offset, U32 type);
U32 SoundFileReadCallback(UINTa handle, void* pBuffer, U32 bytes);
