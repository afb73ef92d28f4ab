/*
 * Starts and stops the three channels and finds a voice for a request. The 2D and stream channels
 * play on one digital driver, which the 2D channel closes, so streams must be stopped before that;
 * the 3D channel has a provider and a listener of its own. A 2D or 3D request gets its data by the
 * checksum of the file name, then looks for a voice that is done and gives it the data. Streams
 * skip that search: the caller names the slot.
 */
#include "sound/channel/SoundManagers.h"

#include "foundation/log/Debug.h"

#include <cstring>

namespace
{
constexpr const char* c_szProvider3D = "Miles Fast 2D Positional Audio";

// The 2D and the stream channel share the digital driver: the first to start opens it and sets up its instances.
template <typename TInstances>
bool OpenDigitalDriver(HDIGDRIVER& rDriver, TInstances& rInstances)
{
    // The second caller leaves here without its instances being initialized. Streams need no
    // set-up but the 2D samples do, so the 2D channel has to start first.
    if (rDriver)
        return true;
    rDriver = AIL_open_digital_driver(44100, 16, 2, 0);
    if (!rDriver)
        return false;
    for (auto& rInstance : rInstances)
        rInstance.Initialize();
    return true;
}
} // namespace

// 2D

CSoundManager2D::~CSoundManager2D() = default;

bool CSoundManager2D::Initialize()
{
    StartUp();
    return OpenDigitalDriver(ms_DIGDriver, m_Instances);
}

void CSoundManager2D::Destroy()
{
    // The samples are given back before their driver closes. Clearing the driver pointer then
    // makes IsStarted false for the stream channel too.
    for (CSoundInstance2D& rInstance : m_Instances)
        rInstance.Destroy();
    if (ms_DIGDriver)
    {
        AIL_close_digital_driver(ms_DIGDriver);
        ms_DIGDriver = nullptr;
    }
    ShutDown();
}

ISoundInstance* CSoundManager2D::GetInstance(const char* c_szFileName)
{
    // A channel that never started plays nothing and says nothing.
    if (!IsStarted())
        return nullptr;
    CSoundData* pData = GetSoundData(SoundFileNameCRC(c_szFileName), c_szFileName);
    // The cursor moves even when no voice is free. With 4 voices and a start of 6 the search
    // visits 2, 3, 0 and 1, so each voice is tried once.
    const DWORD dwStart = ms_dwInstance2DCursor++;
    for (DWORD i = 0; i < INSTANCE_MAX_COUNT; ++i)
    {
        CSoundInstance2D& rInstance = m_Instances[(dwStart + i) % INSTANCE_MAX_COUNT];
        if (!rInstance.IsDone())
            continue;
        if (!rInstance.SetSound(pData))
            TraceError("CSoundManager2D::GetInstance (filename: %s)", c_szFileName);
        return &rInstance;
    }
    return nullptr;
}

// 3D

CSoundManager3D::~CSoundManager3D() = default;

bool CSoundManager3D::Initialize()
{
    StartUp();
    if (ms_pProviderDefault)
        return true;

    // ms_pProviderDefault will point into this vector, so it must not be resized or refilled while
    // a provider is open; the return above sees to that here.
    ms_ProviderVector.assign(32, {});
    HPROENUM enumeration = HPROENUM_FIRST;
    size_t count = 0;
    // One past the last entry means not found, and is tested before the vector is indexed below.
    // If the name came up twice, the last match would win.
    size_t chosen = ms_ProviderVector.size();
    while (count < ms_ProviderVector.size() &&
           AIL_enumerate_3D_providers(&enumeration, &ms_ProviderVector[count].hProvider,
                                      const_cast<char**>(&ms_ProviderVector[count].name)))
    {
        if (ms_ProviderVector[count].name && std::strcmp(ms_ProviderVector[count].name, c_szProvider3D) == 0)
            chosen = count;
        ++count;
    }
    if (chosen == ms_ProviderVector.size() || AIL_open_3D_provider(ms_ProviderVector[chosen].hProvider) != M3D_NOERR)
    {
        ShutDown();
        return false;
    }
    // Recorded only once it opened: else the next start would take a provider that failed to open for one in use,
    // and Destroy would close what never opened.
    ms_pProviderDefault = &ms_ProviderVector[chosen];

    m_pListener = AIL_open_3D_listener(ms_pProviderDefault->hProvider);
    SetListenerPosition(0.0f, 0.0f, 0.0f);
    for (CSoundInstance3D& rInstance : m_Instances)
        rInstance.Initialize();
    m_bInit = true;
    return true;
}

void CSoundManager3D::Destroy()
{
    // A failed start has already called ShutDown itself, so going on here would undo the same
    // start twice.
    if (!m_bInit)
        return;
    for (CSoundInstance3D& rInstance : m_Instances)
        rInstance.Destroy();
    if (m_pListener)
    {
        AIL_close_3D_listener(m_pListener);
        m_pListener = nullptr;
    }
    if (ms_pProviderDefault)
    {
        AIL_close_3D_provider(ms_pProviderDefault->hProvider);
        ms_pProviderDefault = nullptr;
    }
    ShutDown();
    m_bInit = false;
}

int CSoundManager3D::GetInstance(const char* c_szFileName)
{
    if (!m_bInit)
        return -1;
    CSoundData* pData = GetSoundData(SoundFileNameCRC(c_szFileName), c_szFileName);
    const DWORD dwStart = ms_dwInstance3DCursor++;
    for (DWORD i = 0; i < INSTANCE_MAX_COUNT; ++i)
    {
        const DWORD dwIndex = (dwStart + i) % INSTANCE_MAX_COUNT;
        CSoundInstance3D& rInstance = m_Instances[dwIndex];
        if (!rInstance.IsDone())
            continue;
        if (!rInstance.SetSound(pData))
        {
            TraceError("CSoundManager3D::GetInstance (filename: %s)", c_szFileName);
            return -1;
        }
        return int(dwIndex);
    }
    return -1;
}

ISoundInstance* CSoundManager3D::GetInstanceByIndex(DWORD dwIndex)
{
    return dwIndex < INSTANCE_MAX_COUNT ? &m_Instances[dwIndex] : nullptr;
}

void CSoundManager3D::SetListenerPosition(float fX, float fY, float fZ)
{
    // Z changes sign on its way to the runtime. SetListenerOrientation flips its face and normal
    // vectors the same way, so place and direction stay in one coordinate system.
    if (m_pListener)
        AIL_set_3D_position(m_pListener, fX, fY, -fZ);
}

void CSoundManager3D::SetListenerOrientation(float fXFace, float fYFace, float fZFace, float fXNormal, float fYNormal,
                                             float fZNormal)
{
    if (m_pListener)
        AIL_set_3D_orientation(m_pListener, fXFace, fYFace, -fZFace, fXNormal, fYNormal, -fZNormal);
}

// Streams

CSoundManagerStream::~CSoundManagerStream() = default;

bool CSoundManagerStream::Initialize()
{
    StartUp();
    return OpenDigitalDriver(ms_DIGDriver, m_Instances);
}

void CSoundManagerStream::Destroy()
{
    for (CSoundInstanceStream& rInstance : m_Instances)
        rInstance.Stop();
    ShutDown();
}

bool CSoundManagerStream::SetInstance(DWORD dwIndex, const char* c_szFileName)
{
    // Checked before opening, since a stream opened for a bad index would have no slot to own it.
    // If the open fails, the slot keeps the stream it had.
    if (!CheckInstanceIndex(dwIndex))
        return false;
    HSTREAM stream = AIL_open_stream(ms_DIGDriver, c_szFileName, 0);
    if (!stream)
        return false;
    m_Instances[dwIndex].SetStream(stream);
    return true;
}

CSoundInstanceStream* CSoundManagerStream::GetInstance(DWORD dwIndex)
{
    return CheckInstanceIndex(dwIndex) ? &m_Instances[dwIndex] : nullptr;
}
