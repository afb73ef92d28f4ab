#pragma once
// One race: its base and level-of-detail models, the shapes, hair and accessories it can wear, the bones parts
// attach to, smoke effects, body attachments and, per motion mode, its motions with their random variants, normal
// attack and combo lists. Filled from a shape script (".tsm"), a motion list and the character scripts.
#include "actors/motion/MotionTypes.h"
#include "actors/race/RaceDataRecords.h"
#include "platform/Types.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAttributeData;
class CGraphicThing;
class CRaceMotionData;
class CTextFileLoader;

class CRaceData
{
public:
    enum
    {
        SMOKE_NUM = 4,
        PART_MAX_NUM = 6,
    };

    // Longest combo list a script may reserve: the actor walks a combo with a 16-bit index.
    static constexpr DWORD c_dwMaxComboCount = 65535;

    struct SSkin
    {
        DWORD dwPart = 0;
        std::string strSrcFileName; // '/' stored as '\'
        std::string strDstFileName;
    };
    using TSkinVector = std::vector<SSkin>;

    // A shape, a hair or an accessory.
    struct SPartData
    {
        std::string strModelFileName;
        TSkinVector SkinVector;
    };

    struct SMotionDataDeleter
    {
        void operator()(CRaceMotionData* pData) const;
    };

    // One variant of a motion; its place in the list is the variant of the motion key.
    struct SMotion
    {
        BYTE byPercentage = 0;
        CGraphicThing* pMotion = nullptr; // kept by the resource manager
        std::unique_ptr<CRaceMotionData, SMotionDataDeleter> pMotionData;
    };
    using TMotionVector = std::vector<SMotion>;
    using TMotionVectorMap = std::map<WORD, TMotionVector>;

    struct SMotionModeData
    {
        virtual ~SMotionModeData();
        // Gives every variant's motion data back to its pool.
        void Clear();

        WORD wMotionModeIndex = 0;
        TMotionVectorMap MotionVectorMap;
    };

    struct SMotionModeDataDeleter
    {
        void operator()(SMotionModeData* pData) const;
    };
    using TMotionModeDataMap = std::map<WORD, std::unique_ptr<SMotionModeData, SMotionModeDataDeleter>>;
    using TMotionModeDataIterator = TMotionModeDataMap::iterator;
    using TComboData = std::vector<DWORD>;

    static CRaceData* New();
    // Resets the race and gives it back to the pool.
    static void Delete(CRaceData* pRaceData);
    // Deletes every race and motion mode record the pools ever made (shutdown).
    static void DestroySystem();
    static size_t GetPoolCapacity();
    static size_t GetMotionModePoolCapacity();

    CRaceData();
    virtual ~CRaceData();
    CRaceData(const CRaceData&) = delete;
    CRaceData& operator=(const CRaceData&) = delete;

    void SetRace(DWORD dwRaceIndex) { m_dwRaceIndex = dwRaceIndex; }
    DWORD GetRace() const { return m_dwRaceIndex; }

    // Reads a shape script; on false what was read before the failure stays.
    bool LoadRaceData(const char* c_szFileName);

    void RegisterMotionMode(WORD wMotionMode);
    // The motion's model resource; null when the script fails, the mode is not registered or there is no resource.
    CGraphicThing* RegisterMotionData(WORD wMotionMode, WORD wMotionIndex, const char* c_szFileName,
                                      BYTE byPercentage = 0);
    bool SetMotionRandomWeight(WORD wMotionModeIndex, WORD wMotionIndex, WORD wMotionSubIndex, BYTE byPercentage);
    void RegisterNormalAttack(WORD wMotionMode, WORD wMotionIndex);
    void ReserveComboAttack(WORD wMotionMode, WORD wComboType, DWORD dwComboCount);
    void RegisterCombo(WORD wMotionMode, WORD wComboType, DWORD dwComboIndex, WORD wMotionIndex);
    void RegisterAttachingBoneName(DWORD dwPartIndex, const char* c_szBoneName);

    void SetShapeModel(DWORD dwShapeIndex, const char* c_szModelFileName);
    void AppendShapeSkin(DWORD dwShapeIndex, DWORD dwPartIndex, const char* c_szSrcFileName,
                         const char* c_szDstFileName);
    void RegisterHairData(DWORD dwHairIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                          const char* c_szSrcFileName, const char* c_szDstFileName);
    void RegisterAcceData(DWORD dwAcceIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                          const char* c_szSrcFileName, const char* c_szDstFileName);

    bool GetMotionKey(WORD wMotionModeIndex, WORD wMotionIndex, DWORD* pdwMotionKey) const;
    bool GetMotionDataPointer(WORD wMotionMode, WORD wMotionIndex, WORD wMotionSubIndex,
                              CRaceMotionData** ppMotionData) const;
    bool GetMotionDataPointer(DWORD dwMotionKey, CRaceMotionData** ppMotionData) const;
    bool GetMotionVectorPointer(WORD wMotionMode, WORD wMotionIndex, const TMotionVector** ppMotionVector) const;
    bool GetMotionModeDataPointer(WORD wMotionMode, SMotionModeData** ppMotionModeData) const;
    bool CreateMotionModeIterator(TMotionModeDataIterator& itor);
    // Steps on; false past the last mode.
    bool NextMotionModeIterator(TMotionModeDataIterator& itor);

    bool GetNormalAttackIndex(WORD wMotionMode, WORD* pwMotionIndex) const;
    bool GetComboDataPointer(WORD wMotionMode, WORD wComboType, const TComboData** ppComboData) const;
    bool GetAttachingBoneName(DWORD dwPartIndex, const char** ppszBoneName) const;

    const SPartData* GetShapeDataPointer(DWORD dwShapeIndex) const;
    const SPartData* GetHairDataPointer(DWORD dwHairIndex) const;
    const SPartData* GetAcceDataPointer(DWORD dwAcceIndex) const;

    DWORD GetAttachingDataCount() const { return DWORD(m_AttachingDataVector.size()); }
    bool GetAttachingDataPointer(DWORD dwIndex, const NRaceData::SAttachingData** ppAttachingData) const;

    DWORD GetSmokeEffectID(DWORD eSmoke) const;
    const std::string& GetSmokeBoneName() const { return m_strSmokeBoneName; }

    CGraphicThing* GetBaseModelThing();
    // Asks again on every call while the file is missing.
    CGraphicThing* GetLODModelThing();
    CAttributeData* GetAttributeDataPointer() const;

    const char* GetBaseModelFileName() const { return m_strBaseModelFileName.c_str(); }
    const char* GetAttributeFileName() const { return m_strAttributeFileName.c_str(); }
    const char* GetTreeFileName() const { return m_strTreeFileName.c_str(); }
    bool IsTree() const { return !m_strTreeFileName.empty(); }
    const char* GetMotionListFileName() const { return m_strMotionListFileName.c_str(); }

private:
    using TPartDataMap = std::map<DWORD, SPartData>;

    void Reset();
    // The mode's data or null; the known modes through a direct index, the actors ask for them every frame.
    SMotionModeData* FindMotionMode(WORD wMotionMode) const;
    bool LoadSmokeEffects(const CTextFileLoader& c_rLoader);
    void LoadShapeData(CTextFileLoader& rLoader);
    struct SPartGroup;
    void LoadPartGroup(CTextFileLoader& rLoader, const SPartGroup& c_rGroup);
    static void RegisterPartData(TPartDataMap& rMap, DWORD dwIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                                 const char* c_szSrcFileName, const char* c_szDstFileName);

    DWORD m_dwRaceIndex = 0;
    std::array<DWORD, SMOKE_NUM> m_adwSmokeEffectID{};
    CGraphicThing* m_pBaseModelThing = nullptr;
    CGraphicThing* m_pLODModelThing = nullptr;
    std::string m_strBaseModelFileName;
    std::string m_strTreeFileName;
    std::string m_strAttributeFileName;
    std::string m_strMotionListFileName;
    std::string m_strSmokeBoneName;
    TMotionModeDataMap m_pMotionModeDataMap;
    std::array<SMotionModeData*, MOTION_MODE_MAX_NUM> m_apMotionModeIndex{};
    std::map<DWORD, std::string> m_AttachingBoneNameMap;
    std::map<DWORD, TComboData> m_ComboAttackDataMap;
    std::map<WORD, WORD> m_NormalAttackIndexMap;
    TPartDataMap m_HairDataMap;
    TPartDataMap m_AcceDataMap;
    TPartDataMap m_ShapeDataMap;
    NRaceData::TAttachingDataVector m_AttachingDataVector;
};
