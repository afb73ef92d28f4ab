/*
 * Holds the live client settings and passes them on to the graphics, cursor, sound and background
 * services. Setters change m_Config, while m_OldConfig keeps the state last applied, so
 * ApplyConfig can tell whether gamma or cursor mode has changed. Each service is looked up at the
 * moment of use and skipped if it does not exist. The window records and the script handler that
 * fills them are also kept here.
 */
#include "foundation/config/PythonSystem.h"

#include "foundation/config/SystemServices.h"

#include <algorithm>
#include <cstring>

CPythonSystem::CPythonSystem()
{
    // Defaults come first because SetDefaultConfig overwrites the whole configuration and would
    // wipe out anything loaded before it.
    SetDefaultConfig();
    LoadConfig();
    ApplyVolume();
    m_isInterfaceConfig = LoadInterfaceStatus();
}

CPythonSystem::~CPythonSystem()
{
    Clear();
}

void CPythonSystem::SetDefaultConfig()
{
    m_Config = SConfig{};
    m_Config.dwWidth = DEFAULT_WIDTH;
    m_Config.dwHeight = DEFAULT_HEIGHT;
    m_Config.dwBPP = 32;
    m_Config.dwFrequency = 0;
    m_Config.bSoftwareCursor = false;
    m_Config.bObjectCulling = true;
    m_Config.iDistance = 3;
    m_Config.iShadowLevel = 3;
    m_Config.fMusicVolume = DEFAULT_MUSIC_VOLUME;
    m_Config.bySoundVolume = DEFAULT_SOUND_VOLUME;
    m_Config.iGamma = 3;
    m_Config.isSaveID = 0;
    m_Config.bWindowed = false;
    m_Config.bDecompressedTexture = false;
    m_Config.bNoSoundCard = false;
    m_Config.bUseDefaultIME = false;
    m_Config.bySoftwareTiling = SOFTWARE_TILING_AUTO;
    m_Config.bViewChat = true;
    m_Config.bAlwaysShowName = true;
    m_Config.bShowDamage = true;
    m_Config.bShowSalesText = true;
    // Makes the defaults the baseline, so ApplyConfig sets gamma or cursor mode only where they
    // differ from it.
    m_OldConfig = m_Config;
}

void CPythonSystem::ApplyConfig()
{
    if (m_Config.iGamma != m_OldConfig.iGamma)
    {
        float fGamma = 1.0f;
        switch (m_Config.iGamma)
        {
        case 0:
            fGamma = 0.4f;
            break;
        case 1:
            fGamma = 0.7f;
            break;
        case 3:
            fGamma = 1.2f;
            break;
        case 4:
            fGamma = 1.4f;
            break;
        // Level 2 and values outside 0 to 4 keep the neutral 1.0.
        default:
            break;
        }
        if (ISystemGraphic* pGraphic = ISystemGraphic::InstancePtr())
            pGraphic->SetGamma(fGamma);
    }

    if (m_Config.bSoftwareCursor != m_OldConfig.bSoftwareCursor)
    {
        if (ISystemCursor* pCursor = ISystemCursor::InstancePtr())
            pCursor->SetCursorMode(m_Config.bSoftwareCursor ? ISystemCursor::CURSOR_MODE_SOFTWARE
                                                            : ISystemCursor::CURSOR_MODE_HARDWARE);
    }

    // Has to come after both comparisons, which would otherwise never see a difference. Volume is
    // then sent on every call, changed or not.
    m_OldConfig = m_Config;
    ApplyVolume();
}

void CPythonSystem::ApplyVolume()
{
    if (ISystemSound* pSound = ISystemSound::InstancePtr())
    {
        pSound->SetMusicVolume(m_Config.fMusicVolume);
        pSound->SetSoundVolumeGrade(m_Config.bySoundVolume);
    }
}

void CPythonSystem::SetInterfaceHandler(PyObject* poHandler)
{
    m_poInterfaceHandler.Set(poHandler);
}

void CPythonSystem::DestroyInterfaceHandler()
{
    m_poInterfaceHandler.Clear();
}

void CPythonSystem::Clear()
{
    DestroyInterfaceHandler();
}

bool CPythonSystem::SaveWindowStatus(int iIndex, const SWindowStatus& c_rStatus)
{
    if (iIndex < 0 || iIndex >= WINDOW_MAX_NUM)
        return false;
    m_WindowStatus[size_t(iIndex)] = c_rStatus;
    return true;
}

const CPythonSystem::SWindowStatus* CPythonSystem::GetWindowStatusReference(int iIndex) const
{
    if (iIndex < 0 || iIndex >= WINDOW_MAX_NUM)
        return nullptr;
    return &m_WindowStatus[size_t(iIndex)];
}

// Any value other than 1 is ignored, so passing 0 neither clears the flag nor erases the stored
// id.
void CPythonSystem::SetSaveID(int iValue, const char* c_szSaveID)
{
    if (iValue != 1)
        return;
    m_Config.isSaveID = 1;
    // At most 19 characters are copied over a zeroed buffer, so the text always ends in a zero; a
    // null pointer stores an empty id.
    const size_t len = c_szSaveID ? strnlen(c_szSaveID, SAVE_ID_SIZE - 1) : 0;
    std::memset(m_Config.szSaveID, 0, sizeof(m_Config.szSaveID));
    if (len)
        std::memcpy(m_Config.szSaveID, c_szSaveID, len);
}

void CPythonSystem::SetShadowLevel(unsigned int uLevel)
{
    // Levels above 5 are capped, so 9 becomes 5. The level is stored before the background is told
    // to refresh.
    m_Config.iShadowLevel = int(std::min(uLevel, 5u));
    if (ISystemBackground* pBackground = ISystemBackground::InstancePtr())
        pBackground->RefreshShadowLevel();
}

void CPythonSystem::SetSoundVolumef(float fVolume)
{
    // Out-of-range floats from a script must not reach an undefined conversion.
    const float fGrade = 5.0f * fVolume;
    // The fraction is cut off, not rounded: 0.5 gives 2.5 and is stored as 2. NaN fails both
    // comparisons and becomes 0.
    m_Config.bySoundVolume = (fGrade > -2147483648.0f && fGrade < 2147483648.0f) ? BYTE(int(fGrade)) : 0;
}
