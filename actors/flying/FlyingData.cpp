/*
 * Turns a flying script into the settings that a projectile reads during its flight, and keeps
 * those settings objects in a pool. LoadScriptFile first resets the object through Destroy, then
 * reads the top node and after it the attachdata child nodes. Effects named by the script are
 * registered with the effect manager while loading, so a launch can create them by key. A load
 * that returns false leaves the object partly filled.
 */
#include "actors/flying/FlyingData.h"

#include "effects/manager/EffectManager.h"
#include "foundation/base/Crc32.h"
#include "foundation/base/Path.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/text/TextFileLoader.h"

namespace
{
CDynamicPool<CFlyingData> s_kFlyingDataPool;

// A flag is set when its key is present and not 0.
bool GetFlag(const CTextFileLoader& c_rLoader, std::string_view c_strKey)
{
    int iValue = 0;
    return c_rLoader.GetTokenInteger(c_strKey, &iValue) && iValue != 0;
}

float GetFloatOr(const CTextFileLoader& c_rLoader, std::string_view c_strKey, float fDefault)
{
    // The default is returned on a failed read whatever fValue holds by then. Callers often pass
    // the field's own value, which keeps what Destroy set.
    float fValue = fDefault;
    return c_rLoader.GetTokenFloat(c_strKey, &fValue) ? fValue : fDefault;
}

// Names without a drive letter are relative to the script's folder.
std::string MakeAbsolute(const std::string& c_rstrFolder, const std::string& c_rstrName)
{
    // An empty name stays empty, since adding the folder would make "no file" look like a file.
    // With the folder "data/fly/", "a.mse" becomes "data/fly/a.mse", while "d:/a.mse" is kept.
    if (c_rstrName.empty() || c_rstrName.find(':') != std::string::npos)
        return c_rstrName;
    return c_rstrFolder + c_rstrName;
}
} // namespace

CFlyingData* CFlyingData::New()
{
    return s_kFlyingDataPool.Alloc();
}

void CFlyingData::Delete(CFlyingData* pData)
{
    if (!pData)
        return;
    // Reset before the object goes back to the pool, so it carries no old names or attach data
    // there.
    pData->Destroy();
    s_kFlyingDataPool.Free(pData);
}

void CFlyingData::DestroySystem()
{
    s_kFlyingDataPool.Destroy();
}

size_t CFlyingData::GetPoolCapacity()
{
    return s_kFlyingDataPool.GetCapacity();
}

CFlyingData::CFlyingData()
{
    // Destroy runs after the header's initialisers and overwrites them, so a changed default has
    // to be changed in both places.
    Destroy();
}

void CFlyingData::Destroy()
{
    m_strFilename.clear();
    m_bSpreading = false;
    m_bMaintainParallel = false;
    m_fInitVel = 200.0f;
    m_fConeAngle = 0.0f;
    m_fRollAngle = 0.0f;
    m_v3AngVel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_fGravity = 0.0f;
    m_fBombRange = 10.0f;
    m_strBombEffectName.clear();
    m_dwBombEffectID = 0;
    m_bIsHoming = false;
    m_fHomingMaxAngle = 3.0f;
    m_fHomingStartTime = 0.0f;
    m_bHitOnBackground = false;
    m_bHitOnAnotherMonster = false;
    m_iPierceCount = 0;
    m_fRange = 500.0f;
    m_v3Accel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_AttachDataVector.clear();
}

// An ID of 0 stands for no bomb effect; CFlyingInstance::__Bomb tests for it. The ID and the
// registration must use the same normalised name, or the two would not refer to one effect.
void CFlyingData::StoreBombEffect(const std::string& c_rstrFileName, std::string strNormalized)
{
    m_strBombEffectName = c_rstrFileName;
    if (strNormalized.empty())
    {
        m_dwBombEffectID = 0;
        return;
    }
    m_dwBombEffectID = GetCaseCRC32(strNormalized);
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        pManager->RegisterEffect(strNormalized.c_str());
}

void CFlyingData::SetBombEffect(const char* c_szFileName)
{
    // A null name is treated as an empty one, which removes the bomb effect.
    std::string strNormalized;
    NormalizePath(c_szFileName ? c_szFileName : "", &strNormalized);
    StoreBombEffect(strNormalized, strNormalized);
}

bool CFlyingData::LoadScriptFile(const char* c_szFileName)
{
    // Needed when an object is loaded again: attach data is appended below and would otherwise
    // pile up on the old entries.
    Destroy();
    NormalizePath(c_szFileName ? c_szFileName : "", &m_strFilename);

    CTextFileLoader rTextFileLoader;
    if (!c_szFileName || !rTextFileLoader.Load(c_szFileName))
        return false;
    rTextFileLoader.SetTopNode();

    // The folder keeps its slash, so names can be added directly: "data/fly/arrow.msf" gives
    // "data/fly/". A name without a slash gives an empty folder.
    const size_t uSlash = m_strFilename.rfind('/');
    const std::string strFolder = uSlash == std::string::npos ? std::string() : m_strFilename.substr(0, uSlash + 1);

    m_bSpreading = GetFlag(rTextFileLoader, "spreadingflag");
    m_bMaintainParallel = GetFlag(rTextFileLoader, "maintainparallelflag");
    // One of the two required keys. A return here leaves the fields below at the values of
    // Destroy.
    if (!rTextFileLoader.GetTokenFloat("initialvelocity", &m_fInitVel))
        return false;
    m_fConeAngle = GetFloatOr(rTextFileLoader, "coneangle", m_fConeAngle);
    m_fRollAngle = GetFloatOr(rTextFileLoader, "rollangle", m_fRollAngle);
    rTextFileLoader.GetTokenVector3("angularvelocity", &m_v3AngVel);
    m_fGravity = GetFloatOr(rTextFileLoader, "gravity", m_fGravity);
    m_bHitOnBackground = GetFlag(rTextFileLoader, "hitonbackground");
    m_bHitOnAnotherMonster = GetFlag(rTextFileLoader, "hitonanothermonster");
    if (!rTextFileLoader.GetTokenInteger("piercecount", &m_iPierceCount))
        m_iPierceCount = 0;
    m_fBombRange = GetFloatOr(rTextFileLoader, "bombrange", m_fBombRange);

    // Stays empty without the key, and StoreBombEffect then sets the ID to 0.
    std::string strBombEffect;
    rTextFileLoader.GetTokenString("bombeffect", &strBombEffect);
    strBombEffect = MakeAbsolute(strFolder, strBombEffect);
    std::string strBombNormalized;
    NormalizePath(strBombEffect, &strBombNormalized);
    StoreBombEffect(strBombEffect, std::move(strBombNormalized));

    m_bIsHoming = GetFlag(rTextFileLoader, "homingflag");
    // Without their keys both homing values become 0, not the values set by Destroy.
    m_fHomingStartTime = GetFloatOr(rTextFileLoader, "homingstarttime", 0.0f);
    m_fHomingMaxAngle = GetFloatOr(rTextFileLoader, "homingmaxangle", 0.0f);
    // The second required key. By now the bomb effect is already registered, but no attach data
    // has been read.
    if (!rTextFileLoader.GetTokenFloat("range", &m_fRange))
        return false;
    if (!rTextFileLoader.GetTokenVector3("acceleration", &m_v3Accel))
        m_v3Accel = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    for (DWORD i = 0; i < rTextFileLoader.GetChildNodeCount(); ++i)
    {
        if (!rTextFileLoader.SetChildNodeByIndex(i))
            break;
        CTextFileLoaderGroupScope scope(rTextFileLoader);

        std::string strNodeName;
        rTextFileLoader.GetCurrentNodeName(&strNodeName);
        StringToLower(strNodeName);
        // The name was lowered first, so the case used in the script does not matter. An unknown
        // node is logged and skipped, and the load goes on.
        if (strNodeName != "attachdata")
        {
            TraceError("CFlyingData::LoadScriptFile Wrong Data : %s", m_strFilename.c_str());
            continue;
        }

        TFlyingAttachData data;
        // An entry without a type is dropped, so an index into m_AttachDataVector counts kept
        // entries, not the script's child nodes.
        if (!rTextFileLoader.GetTokenDoubleWord("type", &data.iType))
            continue;
        rTextFileLoader.GetTokenDoubleWord("flytype", &data.iFlyType);
        rTextFileLoader.GetTokenString("attachfile", &data.strFilename);
        data.strFilename = MakeAbsolute(strFolder, data.strFilename);
        if (!data.strFilename.empty())
        {
            if (CEffectManager* pManager = CEffectManager::InstancePtr())
                pManager->RegisterEffect(data.strFilename.c_str());
        }
        data.bHasTail = GetFlag(rTextFileLoader, "tailflag");
        // Without the flag the tail keys are not read, and the zeros of TFlyingAttachData stay.
        if (data.bHasTail)
        {
            rTextFileLoader.GetTokenDoubleWord("tailcolor", &data.dwTailColor);
            rTextFileLoader.GetTokenFloat("taillength", &data.fTailLength);
            rTextFileLoader.GetTokenFloat("tailsize", &data.fTailSize);
            data.bRectShape = GetFlag(rTextFileLoader, "tailshaperect");
        }
        rTextFileLoader.GetTokenFloat("roll", &data.fRoll);
        rTextFileLoader.GetTokenFloat("distance", &data.fDistance);
        rTextFileLoader.GetTokenFloat("period", &data.fPeriod);
        rTextFileLoader.GetTokenFloat("amplitude", &data.fAmplitude);
        m_AttachDataVector.push_back(std::move(data));
    }
    return true;
}
