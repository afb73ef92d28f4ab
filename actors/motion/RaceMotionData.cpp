/*
 * Turns a motion script into a motion record, and lends and takes back such records through a
 * shared pool. New hands out a record, SetName gives it its number and type, LoadMotionData fills
 * in the rest, and Delete resets it before it goes back. The load reads two required keys, then
 * the child groups in file order, and last tries a sound script whose path follows from the motion
 * script's. A failure in the keys or groups leaves what was read so far in place.
 */
#include "actors/motion/RaceMotionData.h"

#include "actors/race/ScriptReading.h"
#include "foundation/base/Pool.h"
#include "foundation/base/Utils.h"
#include "foundation/log/Debug.h"
#include "foundation/text/TextFileLoader.h"

namespace
{
// Shared by all records from New; DestroySystem ends it for the whole process, so no record may
// still be in use then.
CDynamicPool<CRaceMotionData> s_kRaceMotionDataPool;

// Motion scripts live under this resource root; their sound scripts under "sound/" with the same rest.
constexpr size_t c_uResourceRootLength = 13;
} // namespace

CRaceMotionData* CRaceMotionData::New()
{
    return s_kRaceMotionDataPool.Alloc();
}

// Every reset comes before Free, because from then on New may hand the same object to another
// caller. Null is ignored.
void CRaceMotionData::Delete(CRaceMotionData* pData)
{
    if (!pData)
        return;
    pData->Destroy();
    // What Clear keeps goes too: a motion taken from the pool again must not swing with another script's attack.
    pData->m_MotionAttackData = NRaceData::SMotionAttackData();
    pData->m_fPreInputTime = pData->m_fDirectInputTime = pData->m_fInputLimitTime = 0.0f;
    pData->m_strMotionFileName.clear();
    pData->m_strSoundScriptDataFileName.clear();
    s_kRaceMotionDataPool.Free(pData);
}

void CRaceMotionData::DestroySystem()
{
    s_kRaceMotionDataPool.Destroy();
}

size_t CRaceMotionData::GetPoolCapacity()
{
    return s_kRaceMotionDataPool.GetCapacity();
}

CRaceMotionData::CRaceMotionData()
{
    Clear();
}

CRaceMotionData::~CRaceMotionData()
{
    Destroy();
}

void CRaceMotionData::Clear()
{
    m_eType = MOTION_TYPE_NONE;
    m_dwMotionNumber = 0;
    m_isAttackKind = FALSE;
    m_iLoopCount = 0;
    m_fMotionDuration = 0.0f;
    m_isAccumulationMotion = FALSE;
    m_accumulationPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_isComboMotion = FALSE;
    m_isLoopMotion = FALSE;
    m_fLoopStartTime = 0.0f;
    m_fLoopEndTime = 0.0f;
    m_isAttackingMotion = FALSE;
    m_bCancelEnableSkill = FALSE;
    m_hasAttackEvent = FALSE;
    // The vector owns the event records, so pointers got from GetMotionEventDataPointer go stale
    // here.
    m_MotionEventDataVector.clear();
    m_SoundInstanceVector.clear();
}

void CRaceMotionData::Destroy()
{
    m_MotionEventDataVector.clear();
    Clear();
}

void CRaceMotionData::SetName(DWORD dwMotionNumber)
{
    m_dwMotionNumber = dwMotionNumber;
    EMotionType eType = MOTION_TYPE_NONE;
    if (!GetMotionTypeOfNumber(dwMotionNumber, &eType))
    {
        TraceError("CRaceMotionData::SetName - UNKNOWN NAME %u", dwMotionNumber);
        // An unknown number keeps the type from before, which is MOTION_TYPE_NONE on a cleared
        // record, though the new number is already stored.
        eType = m_eType;
    }
    m_eType = eType;
    m_isAttackKind =
        (eType == MOTION_TYPE_NORMAL_ATTACK || eType == MOTION_TYPE_COMBO_ATTACK || eType == MOTION_TYPE_SKILL) ? TRUE
                                                                                                                : FALSE;
}

void CRaceMotionData::SetAccumulationPosition(const D3DXVECTOR3& c_rPos)
{
    m_accumulationPosition = c_rPos;
    m_isAccumulationMotion = TRUE;
}

// The times go into a local vector first, so a failed read leaves the present sound entries as
// they were.
bool CRaceMotionData::LoadSoundScriptData(const char* c_szFileName)
{
    TSoundTimeVector timeVector;
    if (!LoadSoundScriptEntries(c_szFileName, timeVector))
        return false;
    ConvertSoundDataToFrames(timeVector, m_SoundInstanceVector);
    return true;
}

// On false *ppData is not written. A slot is null when loading stopped before filling it; the
// record stays owned by this motion.
bool CRaceMotionData::GetMotionEventDataPointer(BYTE byIndex, const NMotionEvent::SMotionEventData** ppData) const
{
    if (byIndex >= m_MotionEventDataVector.size() || !m_MotionEventDataVector[byIndex])
        return false;
    *ppData = m_MotionEventDataVector[byIndex].get();
    return true;
}

bool CRaceMotionData::LoadMotionEventData(CTextFileLoader& rTextFileLoader)
{
    int iEventCount = 0;
    // No count key means a motion without events, which is a success.
    if (!rTextFileLoader.GetTokenInteger("motioneventdatacount", &iEventCount))
        return true;
    // The count is checked before the resize, since a negative one cast to size_t would ask for a
    // huge vector.
    if (!NRaceData::IsChildCountPossible(rTextFileLoader, iEventCount))
        return false;

    m_MotionEventDataVector.clear();
    m_MotionEventDataVector.resize(size_t(iEventCount));
    for (int i = 0; i < iEventCount; ++i)
    {
        if (!rTextFileLoader.SetNumberedChildNode("event", UINT(i)))
            return false;
        CTextFileLoaderGroupScope scope(rTextFileLoader);

        int iType = 0;
        if (!rTextFileLoader.GetTokenInteger("motioneventtype", &iType))
            return false;
        std::unique_ptr<NMotionEvent::SMotionEventData> pData = NMotionEvent::CreateMotionEventData(iType);
        if (!pData)
            return false;
        if (iType == NMotionEvent::MOTION_EVENT_TYPE_ATTACK)
            m_hasAttackEvent = TRUE;

        NMotionEvent::SMotionEventData& rData = *pData;
        // The slot takes ownership here, so pData is null afterwards; rData still refers to the
        // same record.
        m_MotionEventDataVector[size_t(i)] = std::move(pData);
        // A record whose keys are missing keeps its defaults and stays.
        rData.Load(rTextFileLoader);
        rData.iType = iType;
        // The starting time is required whatever Load returned, and the frame follows from it: 0.5
        // s gives frame 30.
        if (!rTextFileLoader.GetTokenFloat("startingtime", &rData.fStartingTime))
            return false;
        rData.dwFrame = NMotionEvent::GetFrameOfTime(rData.fStartingTime);
    }
    return true;
}

// Nothing is cleared first, so call it on a new or cleared record; otherwise flags of an earlier
// script stay set.
bool CRaceMotionData::LoadMotionData(const char* c_szFileName)
{
    CTextFileLoader* pLoader = CTextFileLoader::Cache(c_szFileName);
    if (!pLoader || pLoader->IsEmpty())
        return false;
    CTextFileLoader& rTextFileLoader = *pLoader;
    rTextFileLoader.SetTopNode();

    if (!rTextFileLoader.GetTokenString("motionfilename", &m_strMotionFileName))
        return false;
    if (!rTextFileLoader.GetTokenFloat("motionduration", &m_fMotionDuration))
        return false;

    const CTokenVector* pAccumulation = nullptr;
    if (rTextFileLoader.GetTokenVector("accumulation", &pAccumulation))
    {
        // Accumulation is optional, but when present it needs exactly x, y and z; any other count
        // fails the whole load.
        if (pAccumulation->size() != 3)
        {
            TraceError("CRaceMotioNData::LoadMotionData : syntax error on accumulation, vector size %d",
                       int(pAccumulation->size()));
            return false;
        }
        SetAccumulationPosition(D3DXVECTOR3(NRaceData::TokenToFloat((*pAccumulation)[0]),
                                            NRaceData::TokenToFloat((*pAccumulation)[1]),
                                            NRaceData::TokenToFloat((*pAccumulation)[2])));
    }

    for (DWORD i = 0; i < rTextFileLoader.GetChildNodeCount(); ++i)
    {
        if (!rTextFileLoader.SetChildNodeByIndex(i))
            return false;
        CTextFileLoaderGroupScope scope(rTextFileLoader);

        std::string strNodeName;
        rTextFileLoader.GetCurrentNodeName(&strNodeName);
        // Lower case lets the comparisons below match however the script spells the group. A group
        // with another name is skipped without an error.
        StringToLower(strNodeName);
        if (strNodeName == "comboinputdata")
        {
            m_isComboMotion = TRUE;
            if (!rTextFileLoader.GetTokenFloat("preinputtime", &m_fPreInputTime))
                return false;
            if (!rTextFileLoader.GetTokenFloat("directinputtime", &m_fDirectInputTime))
                return false;
            if (!rTextFileLoader.GetTokenFloat("inputlimittime", &m_fInputLimitTime))
                return false;
        }
        else if (strNodeName == "attackingdata")
        {
            m_isAttackingMotion = TRUE;
            if (!NRaceData::LoadMotionAttackData(rTextFileLoader, &m_MotionAttackData))
                return false;
        }
        else if (strNodeName == "loopdata")
        {
            m_isLoopMotion = TRUE;
            // The count and the cancel flag are optional, with -1 and FALSE as their defaults,
            // while the two window times are required.
            if (!rTextFileLoader.GetTokenInteger("motionloopcount", &m_iLoopCount))
                m_iLoopCount = -1;
            if (!rTextFileLoader.GetTokenInteger("loopcancelenable", &m_bCancelEnableSkill))
                m_bCancelEnableSkill = FALSE;
            if (!rTextFileLoader.GetTokenFloat("loopstarttime", &m_fLoopStartTime))
                return false;
            if (!rTextFileLoader.GetTokenFloat("loopendtime", &m_fLoopEndTime))
                return false;
        }
        else if (strNodeName == "motioneventdata")
        {
            if (!LoadMotionEventData(rTextFileLoader))
                return false;
        }
    }

    std::string strSoundFileName = c_szFileName;
    const size_t uDot = strSoundFileName.rfind('.');
    if (uDot != std::string::npos)
        strSoundFileName.erase(uDot);
    strSoundFileName += ".tss";
    if (strSoundFileName.size() > c_uResourceRootLength)
    {
        // The first 13 characters give way to "sound/": a 30-character script path keeps its last
        // 17 and becomes 23 characters long. A path of 13 or fewer gets no sound script.
        m_strSoundScriptDataFileName = "sound/" + strSoundFileName.substr(c_uResourceRootLength);
        // The result is ignored, so a motion whose sound script cannot be read still loads.
        LoadSoundScriptData(m_strSoundScriptDataFileName.c_str());
    }
    return true;
}
