#pragma once
// One kind of projectile (an arrow, a magic bolt) read from a flying script: how it leaves and bends, whether it
// homes on its target, what it hits, how far it flies, the effect where it explodes and the effects flying with it.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <string>
#include <vector>

class CFlyingData
{
public:
    enum
    {
        FLY_ATTACH_TYPE_NONE,
        FLY_ATTACH_TYPE_EFFECT,
    };

    // An effect that flies with the projectile.
    struct TFlyingAttachData
    {
        DWORD iType = FLY_ATTACH_TYPE_NONE;
        DWORD iFlyType = 0;
        std::string strFilename;
        bool bHasTail = false;
        DWORD dwTailColor = 0;
        float fTailLength = 0.0f;
        float fTailSize = 0.0f;
        bool bRectShape = false;
        float fRoll = 0.0f;
        float fDistance = 0.0f;
        float fPeriod = 0.0f;
        float fAmplitude = 0.0f;
    };

    static CFlyingData* New();
    static void Delete(CFlyingData* pData);
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CFlyingData();
    virtual ~CFlyingData() = default;
    CFlyingData(const CFlyingData&) = delete;
    CFlyingData& operator=(const CFlyingData&) = delete;

    // False for a missing file, initialvelocity or range.
    bool LoadScriptFile(const char* c_szFileName);
    void SetBombEffect(const char* c_szFileName);
    // Null past the attach data.
    TFlyingAttachData* GetAttachDataPointer(int iIndex)
    {
        return iIndex >= 0 && size_t(iIndex) < m_AttachDataVector.size() ? &m_AttachDataVector[size_t(iIndex)]
                                                                         : nullptr;
    }
    size_t GetAttachDataCount() const { return m_AttachDataVector.size(); }
    void Destroy();

    std::string m_strFilename;
    bool m_bSpreading = false;
    bool m_bMaintainParallel = false;
    float m_fInitVel = 200.0f;
    float m_fConeAngle = 0.0f;
    float m_fRollAngle = 0.0f;
    D3DXVECTOR3 m_v3AngVel{0.0f, 0.0f, 0.0f};
    float m_fGravity = 0.0f;
    float m_fBombRange = 10.0f;
    std::string m_strBombEffectName;
    DWORD m_dwBombEffectID = 0;
    bool m_bIsHoming = false;
    float m_fHomingMaxAngle = 3.0f;
    float m_fHomingStartTime = 0.0f;
    bool m_bHitOnBackground = false;
    bool m_bHitOnAnotherMonster = false;
    int m_iPierceCount = 0;
    float m_fRange = 500.0f;
    D3DXVECTOR3 m_v3Accel{0.0f, 0.0f, 0.0f};
    std::vector<TFlyingAttachData> m_AttachDataVector;

private:
    // Keeps the name as given and keys it by its normalised form.
    void StoreBombEffect(const std::string& c_rstrFileName, std::string strNormalized);
};
