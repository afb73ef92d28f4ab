/*
 * Stores what one race is drawn and animated with and answers lookups on it. The Register, Set and
 * Append methods fill maps keyed by motion mode, part or item number, and getters hand out
 * pointers into those maps, which hold until Reset empties them. Races and their motion mode
 * records live in two pools, and Delete resets a race before freeing it, so the next user gets a
 * blank one. A motion mode has to be registered before motions are added to it, and a combo list
 * reserved before its slots are filled. The base and level-of-detail models are looked up on first
 * request and cached as plain pointers.
 */
#include "actors/race/RaceData.h"

#include "actors/motion/MotionTypes.h"
#include "actors/motion/RaceMotionData.h"
#include "foundation/base/Pool.h"
#include "foundation/log/Debug.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/resource/TypedResource.h"
#include "models/thing/GraphicThing.h"

#include <algorithm>

namespace
{
CDynamicPool<CRaceData::SMotionModeData>& MotionModePool()
{
    static CDynamicPool<CRaceData::SMotionModeData> s_pool;
    return s_pool;
}

// Races give their motion modes back as they go. A process that ends without DestroySystem (an exit in the middle of
// a frame) destroys the pools with races still in them: the motion modes' pool is made first so that it goes last,
// and the races' ends never give back records already deleted.
CDynamicPool<CRaceData>& RacePool()
{
    MotionModePool();
    static CDynamicPool<CRaceData> s_pool;
    return s_pool;
}

// Packs both numbers into one map key, the mode in the high 16 bits and the combo type in the low
// 16. Mode 2 with type 3 gives 0x00020003, so two different pairs cannot share a key.
constexpr DWORD ComboKey(WORD wMotionMode, WORD wComboType)
{
    return (DWORD(wMotionMode) << 16) | wComboType;
}

const char* const c_szDefaultMotionListFileName = "motlist.txt";
} // namespace

// Lets a unique pointer hand motion data to CRaceMotionData::Delete instead of the delete
// operator, which must not be used on pooled records.
void CRaceData::SMotionDataDeleter::operator()(CRaceMotionData* pData) const
{
    CRaceMotionData::Delete(pData);
}

CRaceData::SMotionModeData::~SMotionModeData() = default;

void CRaceData::SMotionModeData::Clear()
{
    wMotionModeIndex = 0;
    MotionVectorMap.clear();
}

// Runs when a mode leaves the race's map or a unique pointer to it goes out of scope. The record
// is emptied before it is freed, so it does not sit in the pool still owning motion data.
void CRaceData::SMotionModeDataDeleter::operator()(SMotionModeData* pData) const
{
    if (!pData)
        return;
    pData->Clear();
    MotionModePool().Free(pData);
}

CRaceData* CRaceData::New()
{
    return RacePool().Alloc();
}

// Null is accepted. Reset has to come before Free: it returns the race's motion modes and body
// attachments to their own pools, and New does no clearing itself.
void CRaceData::Delete(CRaceData* pRaceData)
{
    if (!pRaceData)
        return;
    pRaceData->Reset();
    RacePool().Free(pRaceData);
}

void CRaceData::DestroySystem()
{
    // Races first: their reset gives motion modes back to the second pool.
    RacePool().Destroy();
    MotionModePool().Destroy();
}

size_t CRaceData::GetPoolCapacity()
{
    return RacePool().GetCapacity();
}

size_t CRaceData::GetMotionModePoolCapacity()
{
    return MotionModePool().GetCapacity();
}

// The motion list name has no initializer in the class, so a new race gets its default from Reset.
CRaceData::CRaceData()
{
    Reset();
}

// Body attachments are held by raw pointers, so destroying the vector alone would not give them
// back; Reset does.
CRaceData::~CRaceData()
{
    Reset();
}

void CRaceData::Reset()
{
    // Clearing the map sends the modes through their deleter to the pool. The direct index holds
    // raw copies of the same pointers, so it has to be wiped together with the map or
    // FindMotionMode would return freed records.
    m_pMotionModeDataMap.clear();
    m_apMotionModeIndex.fill(nullptr);
    m_AttachingBoneNameMap.clear();
    m_ComboAttackDataMap.clear();
    m_NormalAttackIndexMap.clear();
    m_HairDataMap.clear();
    m_AcceDataMap.clear();
    m_ShapeDataMap.clear();
    // A pooled race comes back for another race number: its body attachments must not follow it there.
    NRaceData::ReleaseAttachingData(&m_AttachingDataVector);

    m_strBaseModelFileName.clear();
    m_strTreeFileName.clear();
    m_strAttributeFileName.clear();
    m_strSmokeBoneName.clear();
    // Stands until a shape script names another motion list.
    m_strMotionListFileName = c_szDefaultMotionListFileName;

    m_dwRaceIndex = 0;
    m_adwSmokeEffectID.fill(0);
    // These are borrowed from the resource manager, so they are dropped without a release.
    // Clearing them makes the getters look the models up again under the next race's file names.
    m_pBaseModelThing = nullptr;
    m_pLODModelThing = nullptr;
}

// Creates the record for a mode. Registering a mode a second time changes nothing, so motions
// already added to it stay.
void CRaceData::RegisterMotionMode(WORD wMotionMode)
{
    if (m_pMotionModeDataMap.count(wMotionMode))
        return;
    std::unique_ptr<SMotionModeData, SMotionModeDataDeleter> pMotionModeData(MotionModePool().Alloc());
    pMotionModeData->wMotionModeIndex = wMotionMode;
    pMotionModeData->MotionVectorMap.clear();
    // Modes below the array's size also get a slot in the direct index. The raw pointer is taken
    // before the move on the next statement empties the unique pointer; the record itself does not
    // move, so the slot stays valid.
    if (wMotionMode < m_apMotionModeIndex.size())
        m_apMotionModeIndex[wMotionMode] = pMotionModeData.get();
    m_pMotionModeDataMap.emplace(wMotionMode, std::move(pMotionModeData));
}

// For a mode inside the index, a null slot is the final answer and the map is not consulted, so
// code that adds or removes modes must keep both in step. Larger numbers are searched in the map.
CRaceData::SMotionModeData* CRaceData::FindMotionMode(WORD wMotionMode) const
{
    if (wMotionMode < m_apMotionModeIndex.size())
        return m_apMotionModeIndex[wMotionMode];
    const auto it = m_pMotionModeDataMap.find(wMotionMode);
    return it == m_pMotionModeDataMap.end() ? nullptr : it->second.get();
}

// Adds one more variant to a motion. The script is loaded first, then the model is fetched under
// the file name the script gave, and last the variant is appended to the mode's list. Calling it
// three times for the same mode and motion yields variants 0, 1 and 2 in call order.
CGraphicThing* CRaceData::RegisterMotionData(WORD wMotionMode, WORD wMotionIndex, const char* c_szFileName,
                                             BYTE byPercentage)
{
    std::unique_ptr<CRaceMotionData, SMotionDataDeleter> pMotionData(CRaceMotionData::New());
    if (!pMotionData->LoadMotionData(c_szFileName))
    {
        TraceError("CRaceData::RegisterMotionData - LoadMotionData(c_szFileName=%s) ERROR",
                   c_szFileName ? c_szFileName : "");
        return nullptr;
    }
    pMotionData->SetName(wMotionIndex);
    CGraphicThing* pMotionThing = GetTypedResource<CGraphicThing>(pMotionData->m_strMotionFileName);

    SMotionModeData* pMode = FindMotionMode(wMotionMode);
    if (!pMode)
    {
        // The motion data goes back to its pool with the unique pointer.
        TraceError("Failed getting motion mode data!");
        return nullptr;
    }

    SMotion kMotion;
    kMotion.byPercentage = byPercentage;
    kMotion.pMotion = pMotionThing;
    kMotion.pMotionData = std::move(pMotionData);
    // The subscript creates the motion's list on its first variant. The variant has to be moved in
    // because it is the sole owner of its motion data. It is stored even when the model pointer is
    // null, so a null result does not prove that nothing was added.
    pMode->MotionVectorMap[wMotionIndex].push_back(std::move(kMotion));
    return pMotionThing;
}

// Changes the weight of a variant that RegisterMotionData has already added, with wMotionSubIndex
// being its place in that order. An unknown motion is logged, while an unknown mode or a variant
// past the end just returns false.
bool CRaceData::SetMotionRandomWeight(WORD wMotionModeIndex, WORD wMotionIndex, WORD wMotionSubIndex, BYTE byPercentage)
{
    SMotionModeData* pMode = FindMotionMode(wMotionModeIndex);
    if (!pMode)
        return false;
    TMotionVectorMap& rMotionVectorMap = pMode->MotionVectorMap;
    const auto itMotion = rMotionVectorMap.find(wMotionIndex);
    if (itMotion == rMotionVectorMap.end())
    {
        TraceError("CRaceData::SetMotionRandomWeight(wMotionModeIndex=%d, wMotionIndex=%d, wMotionSubIndex=%d, "
                   "byPercentage=%d) - Find Motion(wMotionIndex=%d) FAILED",
                   wMotionModeIndex, wMotionIndex, wMotionSubIndex, byPercentage, wMotionIndex);
        return false;
    }
    if (wMotionSubIndex >= itMotion->second.size())
        return false;
    itMotion->second[wMotionSubIndex].byPercentage = byPercentage;
    return true;
}

// The first motion registered for a mode wins, because emplace leaves an existing entry alone.
void CRaceData::RegisterNormalAttack(WORD wMotionMode, WORD wMotionIndex)
{
    m_NormalAttackIndexMap.emplace(wMotionMode, wMotionIndex);
}

void CRaceData::ReserveComboAttack(WORD wMotionMode, WORD wComboType, DWORD dwComboCount)
{
    if (dwComboCount > c_dwMaxComboCount)
    {
        TraceError("CRaceData::ReserveComboAttack(wMotionMode=%d, wComboType=%d, dwComboCount=%u) - TOO MANY COMBOS",
                   wMotionMode, wComboType, dwComboCount);
        return;
    }
    // Builds a list of dwComboCount zeros, so slots that RegisterCombo does not fill read as
    // motion 0. An existing list for the same mode and type is kept with its length and contents.
    m_ComboAttackDataMap.try_emplace(ComboKey(wMotionMode, wComboType), dwComboCount, 0);
}

// Fills one slot of a reserved list and does not grow it. With four slots reserved, index 3 is
// stored and index 4 is logged and dropped; without a reservation the call is ignored silently.
void CRaceData::RegisterCombo(WORD wMotionMode, WORD wComboType, DWORD dwComboIndex, WORD wMotionIndex)
{
    const auto it = m_ComboAttackDataMap.find(ComboKey(wMotionMode, wComboType));
    if (it == m_ComboAttackDataMap.end())
        return;
    if (dwComboIndex >= it->second.size())
    {
        TraceError("CRaceData::RegisterCombo - Strange combo index!");
        return;
    }
    it->second[dwComboIndex] = wMotionIndex;
}

// The first name given for a part stays. A null name is stored as an empty string, since a
// std::string cannot be built from null.
void CRaceData::RegisterAttachingBoneName(DWORD dwPartIndex, const char* c_szBoneName)
{
    m_AttachingBoneNameMap.emplace(dwPartIndex, c_szBoneName ? c_szBoneName : "");
}

// Creates the shape if it is new and replaces its model name, leaving skins already appended in
// place.
void CRaceData::SetShapeModel(DWORD dwShapeIndex, const char* c_szModelFileName)
{
    m_ShapeDataMap[dwShapeIndex].strModelFileName = c_szModelFileName ? c_szModelFileName : "";
}

namespace
{
// Only the source name has its slashes turned, so "a/b.dds" becomes "a\b.dds"; the target name is
// kept as given. Code that compares source names must use the backslash form.
CRaceData::SSkin MakeSkin(DWORD dwPartIndex, const char* c_szSrcFileName, const char* c_szDstFileName)
{
    CRaceData::SSkin kSkin;
    kSkin.dwPart = dwPartIndex;
    kSkin.strSrcFileName = c_szSrcFileName ? c_szSrcFileName : "";
    std::replace(kSkin.strSrcFileName.begin(), kSkin.strSrcFileName.end(), '/', '\\');
    kSkin.strDstFileName = c_szDstFileName ? c_szDstFileName : "";
    return kSkin;
}
} // namespace

// Also creates the shape when the index is new, in which case its model name stays empty until
// SetShapeModel is called.
void CRaceData::AppendShapeSkin(DWORD dwShapeIndex, DWORD dwPartIndex, const char* c_szSrcFileName,
                                const char* c_szDstFileName)
{
    m_ShapeDataMap[dwShapeIndex].SkinVector.push_back(MakeSkin(dwPartIndex, c_szSrcFileName, c_szDstFileName));
}

// Shared by hair and accessories. Repeated calls for one index collect skins but overwrite the
// model name, so two calls leave two skins and the second call's model.
void CRaceData::RegisterPartData(TPartDataMap& rMap, DWORD dwIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                                 const char* c_szSrcFileName, const char* c_szDstFileName)
{
    SPartData& rPartData = rMap[dwIndex];
    rPartData.SkinVector.push_back(MakeSkin(dwPartIndex, c_szSrcFileName, c_szDstFileName));
    rPartData.strModelFileName = c_szModelFileName ? c_szModelFileName : "";
}

void CRaceData::RegisterHairData(DWORD dwHairIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                                 const char* c_szSrcFileName, const char* c_szDstFileName)
{
    RegisterPartData(m_HairDataMap, dwHairIndex, dwPartIndex, c_szModelFileName, c_szSrcFileName, c_szDstFileName);
}

void CRaceData::RegisterAcceData(DWORD dwAcceIndex, DWORD dwPartIndex, const char* c_szModelFileName,
                                 const char* c_szSrcFileName, const char* c_szDstFileName)
{
    RegisterPartData(m_AcceDataMap, dwAcceIndex, dwPartIndex, c_szModelFileName, c_szSrcFileName, c_szDstFileName);
}

// Finds which mode can really supply a motion and packs that mode into the key, so the key may
// name a different mode than the one asked for. The requested mode must itself be registered; if
// it is not, the fallback is not tried. On false the output is left untouched.
bool CRaceData::GetMotionKey(WORD wMotionModeIndex, WORD wMotionIndex, DWORD* pdwMotionKey) const
{
    const SMotionModeData* pMode = FindMotionMode(wMotionModeIndex);
    if (!pMode)
        return false;
    if (pMode->MotionVectorMap.count(wMotionIndex))
    {
        *pdwMotionKey = MakeMotionKey(wMotionModeIndex, wMotionIndex);
        return true;
    }

    // The horse weapon modes borrow from riding bare-handed, every other mode from the general one.
    const WORD wFallbackMode =
        (wMotionModeIndex >= MOTION_MODE_HORSE_ONEHAND_SWORD && wMotionModeIndex <= MOTION_MODE_HORSE_BELL)
            ? WORD(MOTION_MODE_HORSE)
            : WORD(MOTION_MODE_GENERAL);
    // The fallback is one step deep. When the general mode itself lacks the motion, this searches
    // it a second time and fails.
    const SMotionModeData* pFallback = FindMotionMode(wFallbackMode);
    if (!pFallback || !pFallback->MotionVectorMap.count(wMotionIndex))
        return false;
    *pdwMotionKey = MakeMotionKey(wFallbackMode, wMotionIndex);
    return true;
}

// The result points into the race's own map. Adding variants later may move the elements of the
// list, so don't keep references to single entries across RegisterMotionData.
bool CRaceData::GetMotionVectorPointer(WORD wMotionMode, WORD wMotionIndex, const TMotionVector** ppMotionVector) const
{
    const SMotionModeData* pMode = FindMotionMode(wMotionMode);
    if (!pMode)
        return false;
    const TMotionVectorMap& c_rMotionVectorMap = pMode->MotionVectorMap;
    const auto itMotion = c_rMotionVectorMap.find(wMotionIndex);
    if (itMotion == c_rMotionVectorMap.end())
        return false;
    *ppMotionVector = &itMotion->second;
    return true;
}

bool CRaceData::GetMotionDataPointer(WORD wMotionMode, WORD wMotionIndex, WORD wMotionSubIndex,
                                     CRaceMotionData** ppMotionData) const
{
    const TMotionVector* pMotionVector = nullptr;
    if (!GetMotionVectorPointer(wMotionMode, wMotionIndex, &pMotionVector))
        return false;
    if (wMotionSubIndex >= pMotionVector->size())
        return false;
    CRaceMotionData* pMotionData = (*pMotionVector)[wMotionSubIndex].pMotionData.get();
    if (!pMotionData)
        return false;
    *ppMotionData = pMotionData;
    return true;
}

// Splits the key back into mode, motion number and variant and takes the same checked path as the
// overload above.
bool CRaceData::GetMotionDataPointer(DWORD dwMotionKey, CRaceMotionData** ppMotionData) const
{
    return GetMotionDataPointer(GetMotionKeyMode(dwMotionKey), WORD(GetMotionKeyNumber(dwMotionKey)),
                                GetMotionKeyVariant(dwMotionKey), ppMotionData);
}

bool CRaceData::GetMotionModeDataPointer(WORD wMotionMode, SMotionModeData** ppMotionModeData) const
{
    SMotionModeData* pMode = FindMotionMode(wMotionMode);
    if (!pMode)
        return false;
    *ppMotionModeData = pMode;
    return true;
}

// Starts at the lowest mode number, as the map is ordered by it. On true the iterator already
// stands on a valid mode, so use it before the first NextMotionModeIterator call.
bool CRaceData::CreateMotionModeIterator(TMotionModeDataIterator& itor)
{
    if (m_pMotionModeDataMap.empty())
        return false;
    itor = m_pMotionModeDataMap.begin();
    return true;
}

bool CRaceData::NextMotionModeIterator(TMotionModeDataIterator& itor)
{
    // Stepping past the end of a map is undefined, so an iterator already there is refused and
    // further calls keep returning false.
    if (itor == m_pMotionModeDataMap.end())
        return false;
    ++itor;
    return itor != m_pMotionModeDataMap.end();
}

bool CRaceData::GetNormalAttackIndex(WORD wMotionMode, WORD* pwMotionIndex) const
{
    const auto it = m_NormalAttackIndexMap.find(wMotionMode);
    if (it == m_NormalAttackIndexMap.end())
        return false;
    *pwMotionIndex = it->second;
    return true;
}

bool CRaceData::GetComboDataPointer(WORD wMotionMode, WORD wComboType, const TComboData** ppComboData) const
{
    const auto it = m_ComboAttackDataMap.find(ComboKey(wMotionMode, wComboType));
    if (it == m_ComboAttackDataMap.end())
        return false;
    *ppComboData = &it->second;
    return true;
}

bool CRaceData::GetAttachingBoneName(DWORD dwPartIndex, const char** ppszBoneName) const
{
    const auto it = m_AttachingBoneNameMap.find(dwPartIndex);
    if (it == m_AttachingBoneNameMap.end())
        return false;
    *ppszBoneName = it->second.c_str();
    return true;
}

const CRaceData::SPartData* CRaceData::GetShapeDataPointer(DWORD dwShapeIndex) const
{
    const auto it = m_ShapeDataMap.find(dwShapeIndex);
    return it == m_ShapeDataMap.end() ? nullptr : &it->second;
}

// Index 0 may be absent without a message; other missing numbers are logged. Both cases return
// null, so the caller has to check.
const CRaceData::SPartData* CRaceData::GetHairDataPointer(DWORD dwHairIndex) const
{
    const auto it = m_HairDataMap.find(dwHairIndex);
    if (it != m_HairDataMap.end())
        return &it->second;
    if (dwHairIndex != 0)
        TraceError("Hair number %d is not exist.", int(dwHairIndex));
    return nullptr;
}

const CRaceData::SPartData* CRaceData::GetAcceDataPointer(DWORD dwAcceIndex) const
{
    const auto it = m_AcceDataMap.find(dwAcceIndex);
    if (it != m_AcceDataMap.end())
        return &it->second;
    if (dwAcceIndex != 0)
        TraceError("Acce number %d is not exist.", int(dwAcceIndex));
    return nullptr;
}

bool CRaceData::GetAttachingDataPointer(DWORD dwIndex, const NRaceData::SAttachingData** ppAttachingData) const
{
    if (dwIndex >= m_AttachingDataVector.size())
        return false;
    *ppAttachingData = &m_AttachingDataVector[dwIndex];
    return true;
}

// Returns 0 for a slot without an effect as well as for a number out of range; the latter is also
// logged.
DWORD CRaceData::GetSmokeEffectID(DWORD eSmoke) const
{
    if (eSmoke >= SMOKE_NUM)
    {
        TraceError("CRaceData::GetSmokeEffectID(eSmoke=%d)", int(eSmoke));
        return 0;
    }
    return m_adwSmokeEffectID[eSmoke];
}

// A failed lookup leaves the cache null, so the next call tries again. Once found, the pointer is
// kept until Reset, whatever happens to the file name.
CGraphicThing* CRaceData::GetBaseModelThing()
{
    if (!m_pBaseModelThing)
        m_pBaseModelThing = GetTypedResource<CGraphicThing>(m_strBaseModelFileName);
    return m_pBaseModelThing;
}

CGraphicThing* CRaceData::GetLODModelThing()
{
    if (m_pLODModelThing)
        return m_pLODModelThing;
    std::string strLODFileName = m_strBaseModelFileName;
    const size_t uDot = strLODFileName.find_last_of('.');
    const size_t uSeparator = strLODFileName.find_last_of("/\\");
    // The extension is cut only when the last dot lies in the file name itself. "a/body.gr2"
    // becomes "a/body_lod_01.gr2", while in "dir.v2/body" the dot belongs to the folder and the
    // name becomes "dir.v2/body_lod_01.gr2".
    if (uDot != std::string::npos && (uSeparator == std::string::npos || uDot > uSeparator))
        strLODFileName.resize(uDot);
    strLODFileName += "_lod_01.gr2";
    if (ResourceCreateFileExists(strLODFileName.c_str()))
        m_pLODModelThing = GetTypedResource<CGraphicThing>(strLODFileName);
    return m_pLODModelThing;
}

// Nothing is cached here: the file's existence is checked on each call, and an empty name or
// missing file gives null before the resource is requested.
CAttributeData* CRaceData::GetAttributeDataPointer() const
{
    if (m_strAttributeFileName.empty() || !ResourceCreateFileExists(m_strAttributeFileName.c_str()))
        return nullptr;
    return GetTypedResource<CAttributeData>(m_strAttributeFileName);
}
