#pragma once
// The player's client settings: display mode, volumes, gamma, shadows, interface options and the remembered login
// id, kept in "tesra2.cfg"; the display modes the adapter offers; and the status of ten interface windows, kept in
// "interface.cfg".
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonObjectRef.h"
#include "platform/Types.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Read from and written to PRE_LOADING_DELAY_TIME; nothing else uses it.
extern int g_iPreLoadingDelayTime;

class CPythonSystem : public CSingleton<CPythonSystem>
{
public:
    enum
    {
        WINDOW_STATUS,
        WINDOW_INVENTORY,
        WINDOW_ABILITY,
        WINDOW_SOCIETY,
        WINDOW_JOURNAL,
        WINDOW_COMMAND,
        WINDOW_QUICK,
        WINDOW_GAUGE,
        WINDOW_MINIMAP,
        WINDOW_CHAT,
        WINDOW_MAX_NUM,
    };

    enum
    {
        FREQUENCY_MAX_NUM = 20,
        RESOLUTION_MAX_NUM = 100,
        SAVE_ID_SIZE = 20,
        WINDOW_STATUS_VALUE_NUM = 5,
    };

    enum ESoftwareTiling : BYTE
    {
        SOFTWARE_TILING_AUTO,
        SOFTWARE_TILING_ON,
        SOFTWARE_TILING_OFF,
    };

    struct SResolution
    {
        DWORD dwWidth;
        DWORD dwHeight;
        DWORD dwBPP;
        DWORD adwFrequency[FREQUENCY_MAX_NUM];
        BYTE byFrequencyCount;
    };

    struct SConfig
    {
        DWORD dwWidth;
        DWORD dwHeight;
        DWORD dwBPP;
        DWORD dwFrequency;
        bool bSoftwareCursor;
        bool bObjectCulling;
        int iDistance;
        int iShadowLevel;
        float fMusicVolume;
        BYTE bySoundVolume;
        int iGamma;
        int isSaveID;
        char szSaveID[SAVE_ID_SIZE];
        bool bWindowed;
        bool bDecompressedTexture;
        bool bNoSoundCard;
        bool bUseDefaultIME;
        BYTE bySoftwareTiling;
        bool bViewChat;
        bool bAlwaysShowName;
        bool bShowDamage;
        bool bShowSalesText;
    };

    using SWindowStatus = std::array<int, WINDOW_STATUS_VALUE_NUM>;

public:
    // Reads "tesra2.cfg" and "interface.cfg" of the current folder.
    CPythonSystem();
    ~CPythonSystem() override;

    void SetDefaultConfig();
    bool LoadConfig();
    bool SaveConfig();
    // What reading a "tesra2.cfg" text found besides the settings themselves.
    struct SReadReport
    {
        // Lines whose key is a setting's.
        int iKnownKeys = 0;
        // One line for each value outside its setting's range, which took its default instead.
        std::vector<std::string> badValues;
    };
    // The settings of a "tesra2.cfg" text over the live configuration.
    static SReadReport ReadConfigText(std::string_view text, SConfig* pConfig);
    // The defaults a configured value outside its range falls back to.
    static constexpr DWORD DEFAULT_WIDTH = 1024;
    static constexpr DWORD DEFAULT_HEIGHT = 768;
    static constexpr float DEFAULT_MUSIC_VOLUME = 1.0f;
    static constexpr BYTE DEFAULT_SOUND_VOLUME = 5;

    bool LoadInterfaceStatus();
    void SaveInterfaceStatus();
    bool IsInterfaceConfig() const { return m_isInterfaceConfig; }

    void ApplyConfig();
    void ApplyVolume();

    // Held with a strong reference until DestroyInterfaceHandler or Clear, which run before the interpreter stops.
    void SetInterfaceHandler(PyObject* poHandler);
    void DestroyInterfaceHandler();
    void Clear();

    bool SaveWindowStatus(int iIndex, const SWindowStatus& c_rStatus);
    const SWindowStatus* GetWindowStatusReference(int iIndex) const;

    void SetConfig(const SConfig& c_rConfig) { m_Config = c_rConfig; }
    const SConfig& GetConfig() const { return m_Config; }

    void SetSaveID(int iValue, const char* c_szSaveID);
    void SetShadowLevel(unsigned int uLevel);

    // Lists adapter 0's modes; called before the device is made.
    void GetDisplaySettings();
    // The modes a full screen may use: 800 x 600 or more, 16 or 32 bits; refresh rates gathered per size.
    void ClearDisplayModes();
    void AddDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwFrequency);
    int GetResolutionCount() const { return m_iResolutionCount; }
    bool GetResolution(int iIndex, DWORD* pdwWidth, DWORD* pdwHeight, DWORD* pdwBPP) const;
    int GetFrequencyCount(int iIndex) const;
    bool GetResolutionFrequency(int iResolutionIndex, int iFrequencyIndex, DWORD* pdwFrequency) const;
    int FindResolutionIndex(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) const;
    int FindFrequencyIndex(int iResolutionIndex, DWORD dwFrequency) const;

    DWORD GetWidth() const { return m_Config.dwWidth; }
    DWORD GetHeight() const { return m_Config.dwHeight; }
    DWORD GetBPP() const { return m_Config.dwBPP; }
    DWORD GetFrequency() const { return m_Config.dwFrequency; }
    bool IsSoftwareCursor() const { return m_Config.bSoftwareCursor; }
    bool IsWindowed() const { return m_Config.bWindowed; }
    bool IsNoSoundCard() const { return m_Config.bNoSoundCard; }
    bool IsUseDefaultIME() const { return m_Config.bUseDefaultIME; }
    bool IsAutoTiling() const { return m_Config.bySoftwareTiling == SOFTWARE_TILING_AUTO; }
    bool IsSoftwareTiling() const { return m_Config.bySoftwareTiling == SOFTWARE_TILING_ON; }
    int GetShadowLevel() const { return m_Config.iShadowLevel; }
    float GetMusicVolume() const { return m_Config.fMusicVolume; }
    int GetSoundVolume() const { return m_Config.bySoundVolume; }
    int IsSaveID() const { return m_Config.isSaveID; }
    const char* GetSaveID() const { return m_Config.szSaveID; }
    bool IsViewChat() const { return m_Config.bViewChat; }
    bool IsAlwaysShowName() const { return m_Config.bAlwaysShowName; }
    bool IsShowDamage() const { return m_Config.bShowDamage; }
    bool IsShowSalesText() const { return m_Config.bShowSalesText; }

    void SetMusicVolume(float fVolume) { m_Config.fMusicVolume = fVolume; }
    void SetSoundVolumef(float fVolume);
    void SetViewChatFlag(int iFlag) { m_Config.bViewChat = iFlag == 1; }
    void SetAlwaysShowNameFlag(int iFlag) { m_Config.bAlwaysShowName = iFlag == 1; }
    void SetShowDamageFlag(int iFlag) { m_Config.bShowDamage = iFlag == 1; }
    void SetShowSalesTextFlag(int iFlag) { m_Config.bShowSalesText = iFlag == 1; }
    void SetSoftwareTiling(bool bOn) { m_Config.bySoftwareTiling = bOn ? SOFTWARE_TILING_ON : SOFTWARE_TILING_OFF; }

private:
    std::array<SResolution, RESOLUTION_MAX_NUM> m_ResolutionList{};
    int m_iResolutionCount = 0;

    SConfig m_Config{};
    SConfig m_OldConfig{};

    bool m_isInterfaceConfig = false;
    CPythonObjectRef m_poInterfaceHandler;
    std::array<SWindowStatus, WINDOW_MAX_NUM> m_WindowStatus{};
};
