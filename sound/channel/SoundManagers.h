#pragma once
// The three channels: 4 voices without position, 32 positioned voices with the listener, 3 music streams (one per
// music slot). A request takes the first free voice from a cursor that moves one place per request; a busy voice is
// never cut off.
#include "sound/channel/SoundInstance.h"

#include <array>

class CSoundManager2D : public CSoundBase
{
public:
    enum
    {
        INSTANCE_MAX_COUNT = 4
    };

    ~CSoundManager2D() override;
    bool Initialize();
    void Destroy();
    // None when all four are busy; an instance that could not take the file is returned all the same.
    ISoundInstance* GetInstance(const char* c_szFileName);
    bool IsStarted() const { return ms_DIGDriver != nullptr; }

private:
    std::array<CSoundInstance2D, INSTANCE_MAX_COUNT> m_Instances;
};

class CSoundManager3D : public CSoundBase
{
public:
    enum
    {
        INSTANCE_MAX_COUNT = 32
    };

    ~CSoundManager3D() override;
    bool Initialize();
    void Destroy();
    // The instance index, or -1.
    int GetInstance(const char* c_szFileName);
    ISoundInstance* GetInstanceByIndex(DWORD dwIndex);
    void SetListenerPosition(float fX, float fY, float fZ);
    void SetListenerOrientation(float fXFace, float fYFace, float fZFace, float fXNormal, float fYNormal,
                                float fZNormal);
    bool IsStarted() const { return m_bInit; }

private:
    std::array<CSoundInstance3D, INSTANCE_MAX_COUNT> m_Instances;
    H3DPOBJECT m_pListener = nullptr;
    bool m_bInit = false;
};

class CSoundManagerStream : public CSoundBase
{
public:
    enum
    {
        MUSIC_INSTANCE_MAX_NUM = 3
    };

    ~CSoundManagerStream() override;
    bool Initialize();
    void Destroy();
    bool SetInstance(DWORD dwIndex, const char* c_szFileName);
    CSoundInstanceStream* GetInstance(DWORD dwIndex);
    bool CheckInstanceIndex(DWORD dwIndex) const { return dwIndex < MUSIC_INSTANCE_MAX_NUM; }
    bool IsStarted() const { return ms_DIGDriver != nullptr; }

private:
    std::array<CSoundInstanceStream, MUSIC_INSTANCE_MAX_NUM> m_Instances;
};
