#pragma once
// One motion of a race beyond its animation curves: the animation file, its length, whether it moves its actor,
// the combo input windows, the attacking data, the loop window, the motion events and the sound entries. Read from
// a motion script (".tsa").
#include "actors/motion/MotionEventData.h"
#include "actors/motion/MotionTypes.h"
#include "actors/race/RaceDataRecords.h"
#include "platform/d3d/D3DX8Math.h"
#include "sound/data/SoundScript.h"

#include <memory>
#include <string>
#include <vector>

class CRaceMotionData
{
public:
    enum
    {
        MOTION_FRAME_RATE = 60,
    };

    using TMotionEventDataVector = std::vector<std::unique_ptr<NMotionEvent::SMotionEventData>>;

    static CRaceMotionData* New();
    static void Delete(CRaceMotionData* pData);
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CRaceMotionData();
    virtual ~CRaceMotionData();
    CRaceMotionData(const CRaceMotionData&) = delete;
    CRaceMotionData& operator=(const CRaceMotionData&) = delete;

    // On false the object is partly filled and the caller discards it.
    bool LoadMotionData(const char* c_szFileName);
    // Stores the number and derives the motion type and the attack-kind flag.
    void SetName(DWORD dwMotionNumber);
    void SetAccumulationPosition(const D3DXVECTOR3& c_rPos);
    bool LoadSoundScriptData(const char* c_szFileName);

    // Resets the numbers and flags and empties the events and sounds; the combo times, the file names and the
    // attacking data stay.
    void Clear();
    void Destroy();

    float GetDuration() const { return m_fMotionDuration; }
    const char* GetMotionFileName() const { return m_strMotionFileName.c_str(); }
    const char* GetSoundScriptFileName() const { return m_strSoundScriptDataFileName.c_str(); }
    float GetPreInputTime() const { return m_fPreInputTime; }
    float GetDirectInputTime() const { return m_fDirectInputTime; }
    float GetInputLimitTime() const { return m_fInputLimitTime; }
    float GetLoopStartTime() const { return m_fLoopStartTime; }
    float GetLoopEndTime() const { return m_fLoopEndTime; }
    BOOL IsLoopMotion() const { return m_isLoopMotion; }
    BOOL isAttackingMotion() const { return m_isAttackingMotion; }
    BOOL HasAttackEvent() const { return m_hasAttackEvent; }
    const NRaceData::SMotionAttackData* GetMotionAttackDataPointer() const { return &m_MotionAttackData; }
    const TSoundFrameVector* GetSoundInstanceVectorPointer() const { return &m_SoundInstanceVector; }
    DWORD GetEventDataCount() const { return DWORD(m_MotionEventDataVector.size()); }
    // False when the index is not below the count (or names an event that failed to load).
    bool GetMotionEventDataPointer(BYTE byIndex, const NMotionEvent::SMotionEventData** ppData) const;

    // Read directly by the actor layer.
    EMotionType m_eType = MOTION_TYPE_NONE;
    DWORD m_dwMotionNumber = 0;
    BOOL m_isAttackKind = FALSE;
    int m_iLoopCount = 0;
    std::string m_strMotionFileName;
    std::string m_strSoundScriptDataFileName;
    float m_fMotionDuration = 0.0f;
    BOOL m_isAccumulationMotion = FALSE;
    D3DXVECTOR3 m_accumulationPosition{0.0f, 0.0f, 0.0f};
    BOOL m_isComboMotion = FALSE;
    float m_fPreInputTime = 0.0f;
    float m_fDirectInputTime = 0.0f;
    float m_fInputLimitTime = 0.0f;
    BOOL m_isLoopMotion = FALSE;
    float m_fLoopStartTime = 0.0f;
    float m_fLoopEndTime = 0.0f;
    BOOL m_isAttackingMotion = FALSE;
    NRaceData::SMotionAttackData m_MotionAttackData;
    BOOL m_bCancelEnableSkill = FALSE;
    TMotionEventDataVector m_MotionEventDataVector;
    TSoundFrameVector m_SoundInstanceVector;
    BOOL m_hasAttackEvent = FALSE;

private:
    bool LoadMotionEventData(CTextFileLoader& rTextFileLoader);
};
