/*
 * Reads attack, hit, collision and attachment records from a text script, writes attack and
 * collision data back out, and pools the records that attachments point to. The loaders work on
 * the loader's current group and return false at the first missing required key, leaving what was
 * already read in place. LoadAttachingData creates one record per attachment according to its type
 * and passes it to the matching loader. ReleaseAttachingData gives those records back and must run
 * before an attachment list is dropped, because the list holds raw pointers.
 */
#include "actors/race/RaceDataRecords.h"

#include "actors/race/ScriptReading.h"
#include "foundation/base/Pool.h"
#include "foundation/text/PrintfTabs.h"
#include "foundation/text/TextFileLoader.h"

#include <cmath>

namespace
{
CDynamicPool<NRaceData::SCollisionData> s_kCollisionDataPool;
CDynamicPool<NRaceData::SAttachingEffectData> s_kEffectDataPool;
CDynamicPool<NRaceData::SAttachingObjectData> s_kObjectDataPool;

// One time followed by two positions of three numbers: 1 + 3 + 3.
constexpr size_t c_uHitPositionTokens = 7;
} // namespace

// The attack type and hit limit fall back to 0, while the other four values are required. The
// fallbacks are written explicitly, so a reused record does not keep old ones.
bool NRaceData::LoadAttackData(CTextFileLoader& rTextFileLoader, SAttackingData* pData)
{
    if (!rTextFileLoader.GetTokenInteger("attacktype", &pData->iAttackType))
        pData->iAttackType = 0;
    if (!rTextFileLoader.GetTokenInteger("hittingtype", &pData->iHittingType))
        return false;
    if (!rTextFileLoader.GetTokenFloat("stiffentime", &pData->fStiffenTime))
        return false;
    if (!rTextFileLoader.GetTokenFloat("invisibletime", &pData->fInvisibleTime))
        return false;
    if (!rTextFileLoader.GetTokenFloat("externalforce", &pData->fExternalForce))
        return false;
    if (!rTextFileLoader.GetTokenInteger("hitlimitcount", &pData->iHitLimitCount))
        pData->iHitLimitCount = 0;
    return true;
}

// Start and end time are required; the bone, the weapon length and the hit positions are optional
// and are cleared when absent.
bool NRaceData::LoadHitData(CTextFileLoader& rTextFileLoader, SHitData* pData)
{
    if (!rTextFileLoader.GetTokenFloat("attackingstarttime", &pData->fAttackStartTime))
        return false;
    if (!rTextFileLoader.GetTokenFloat("attackingendtime", &pData->fAttackEndTime))
        return false;
    if (!rTextFileLoader.GetTokenString("attackingbone", &pData->strBoneName))
        pData->strBoneName.clear();
    if (!rTextFileLoader.GetTokenFloat("weaponlength", &pData->fWeaponLength))
        pData->fWeaponLength = 0.0f;

    pData->mapHitPosition.clear();
    const CTokenVector* pTokenVector = nullptr;
    if (rTextFileLoader.GetTokenVector("hitposition", &pTokenVector))
    {
        // Whole groups of seven only: a shorter rest is ignored.
        const CTokenVector& c_rTokens = *pTokenVector;
        // Adding to the index rather than subtracting from the size avoids unsigned wrap-around on
        // lists shorter than seven. With 16 tokens, groups start at 0 and 7; at 14 the sum is 21,
        // so the last two tokens are left.
        for (size_t i = 0; i + c_uHitPositionTokens <= c_rTokens.size(); i += c_uHitPositionTokens)
        {
            const float fTime = TokenToFloat(c_rTokens[i]);
            // A NaN key would break the ordering of the map.
            if (std::isnan(fTime))
                continue;
            const D3DXVECTOR3 v3A(TokenToFloat(c_rTokens[i + 1]), TokenToFloat(c_rTokens[i + 2]),
                                  TokenToFloat(c_rTokens[i + 3]));
            const D3DXVECTOR3 v3B(TokenToFloat(c_rTokens[i + 4]), TokenToFloat(c_rTokens[i + 5]),
                                  TokenToFloat(c_rTokens[i + 6]));
            // The two positions are stored in reverse of the file's order: "0.5 1 2 3 4 5 6" gives
            // key 0.5 with (4,5,6) first and (1,2,3) second. A time that occurs twice keeps the
            // later group.
            pData->mapHitPosition[fTime] = std::make_pair(v3B, v3A);
        }
    }
    return true;
}

// Reads the common attack values into the same record, then its hits. Scripts come in two layouts:
// without "hitdatacount" the current group itself holds a single hit, with it the hits are child
// groups taken by position. "attackingtype" is accepted where "motiontype" is missing.
bool NRaceData::LoadMotionAttackData(CTextFileLoader& rTextFileLoader, SMotionAttackData* pData)
{
    if (!LoadAttackData(rTextFileLoader, pData))
        return false;
    if (!rTextFileLoader.GetTokenInteger("motiontype", &pData->iMotionType) &&
        !rTextFileLoader.GetTokenInteger("attackingtype", &pData->iMotionType))
        return false;

    pData->HitDataContainer.clear();

    int iHitDataCount = 0;
    if (!rTextFileLoader.GetTokenInteger("hitdatacount", &iHitDataCount))
    {
        // The hit is added before it is read, so after a failure the container ends with a partly
        // filled entry; callers should not use it on false.
        pData->HitDataContainer.emplace_back();
        return LoadHitData(rTextFileLoader, &pData->HitDataContainer.back());
    }
    if (!IsChildCountPossible(rTextFileLoader, iHitDataCount))
        return false;

    for (int i = 0; i < iHitDataCount; ++i)
    {
        if (!rTextFileLoader.SetChildNodeByIndex(DWORD(i)))
            return false;
        CTextFileLoaderGroupScope scope(rTextFileLoader);
        pData->HitDataContainer.emplace_back();
        if (!LoadHitData(rTextFileLoader, &pData->HitDataContainer.back()))
            return false;
    }
    return true;
}

bool NRaceData::LoadCollisionData(CTextFileLoader& rTextFileLoader, SCollisionData* pData)
{
    if (!rTextFileLoader.GetTokenInteger("collisiontype", &pData->iCollisionType))
        return false;
    int iSphereDataCount = 0;
    if (!rTextFileLoader.GetTokenInteger("spheredatacount", &iSphereDataCount))
        return false;
    // The count comes from the script and is checked before it is cast to size_t for the resize,
    // where a negative number would become an enormous size.
    if (!IsChildCountPossible(rTextFileLoader, iSphereDataCount))
        return false;

    pData->SphereDataVector.clear();
    pData->SphereDataVector.resize(size_t(iSphereDataCount));
    for (int i = 0; i < iSphereDataCount; ++i)
    {
        // Spheres are found by numbered name, starting at 0, not by position as hits are. A gap in
        // the numbering fails the load.
        if (!rTextFileLoader.SetNumberedChildNode("spheredata", UINT(i)))
            return false;
        CTextFileLoaderGroupScope scope(rTextFileLoader);
        TSphereData& rSphere = pData->SphereDataVector[size_t(i)].GetAttribute();
        if (!rTextFileLoader.GetTokenFloat("radius", &rSphere.fRadius))
            return false;
        if (!rTextFileLoader.GetTokenPosition("position", &rSphere.v3Position))
            return false;
    }
    return true;
}

// Only the script name is required; position and rotation default to zero. The effect is
// registered here, while the race is being read, and only after the whole record has been filled.
bool NRaceData::LoadEffectData(CTextFileLoader& rTextFileLoader, SAttachingEffectData* pData)
{
    if (!rTextFileLoader.GetTokenString("effectscriptname", &pData->strFileName))
        return false;
    if (!rTextFileLoader.GetTokenPosition("effectposition", &pData->v3Position))
        pData->v3Position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!rTextFileLoader.GetTokenPosition("effectrotation", &pData->v3Rotation))
        pData->v3Rotation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    RegisterEffectScript(pData->strFileName.c_str());
    return true;
}

bool NRaceData::LoadObjectData(CTextFileLoader& rTextFileLoader, SAttachingObjectData* pData)
{
    return rTextFileLoader.GetTokenString("objectscriptname", &pData->strFileName);
}

// Replaces the list. The count is checked before the old attachments are released, so a missing or
// impossible count leaves them untouched. A later failure leaves the list at its full new size
// with the remaining entries unfilled.
bool NRaceData::LoadAttachingData(CTextFileLoader& rTextFileLoader, TAttachingDataVector* pAttachingDataVector)
{
    int iAttachingDataCount = 0;
    if (!rTextFileLoader.GetTokenInteger("attachingdatacount", &iAttachingDataCount))
        return false;
    if (!IsChildCountPossible(rTextFileLoader, iAttachingDataCount))
        return false;

    // Releasing also empties the vector, so the resize builds fresh entries and no pointer to a
    // freed record survives in them.
    ReleaseAttachingData(pAttachingDataVector);
    pAttachingDataVector->resize(size_t(iAttachingDataCount));
    for (int i = 0; i < iAttachingDataCount; ++i)
    {
        if (!rTextFileLoader.SetNumberedChildNode("attachingdata", UINT(i)))
            return false;
        CTextFileLoaderGroupScope scope(rTextFileLoader);
        SAttachingData& rData = (*pAttachingDataVector)[size_t(i)];
        if (!rTextFileLoader.GetTokenDoubleWord("attachingdatatype", &rData.dwType))
            return false;
        if (!rTextFileLoader.GetTokenInteger("isattaching", &rData.isAttaching))
            return false;
        if (!rTextFileLoader.GetTokenDoubleWord("attachingmodelindex", &rData.dwAttachingModelIndex))
            return false;
        if (!rTextFileLoader.GetTokenString("attachingbonename", &rData.strAttachingBoneName))
            return false;

        switch (rData.dwType)
        {
        case ATTACHING_DATA_TYPE_COLLISION_DATA:
            // The new record is stored in the entry before it is loaded. If loading fails,
            // ReleaseAttachingData can still find it and return it to the pool; the effect and
            // object cases work the same way.
            rData.pCollisionData = NewCollisionData();
            if (!LoadCollisionData(rTextFileLoader, rData.pCollisionData))
                return false;
            break;
        case ATTACHING_DATA_TYPE_EFFECT:
            rData.pEffectData = NewAttachingEffectData();
            if (!LoadEffectData(rTextFileLoader, rData.pEffectData))
                return false;
            break;
        case ATTACHING_DATA_TYPE_OBJECT:
            rData.pObjectData = NewAttachingObjectData();
            if (!LoadObjectData(rTextFileLoader, rData.pObjectData))
                return false;
            break;
        // An unknown type is not an error: the entry keeps its type, bone and model index but gets
        // no record.
        default:
            break;
        }
    }
    return true;
}

// The keys match those LoadAttackData asks for apart from letter case, so a key renamed here has
// to be renamed there too. Times and force are written with six decimals, which rounds finer
// values.
void NRaceData::SaveAttackData(FILE* fp, int iTabCount, const SAttackingData& c_rData)
{
    PrintfTabs(fp, iTabCount, "AttackType           %d\n", c_rData.iAttackType);
    PrintfTabs(fp, iTabCount, "HittingType          %d\n", c_rData.iHittingType);
    PrintfTabs(fp, iTabCount, "StiffenTime          %f\n", c_rData.fStiffenTime);
    PrintfTabs(fp, iTabCount, "InvisibleTime        %f\n", c_rData.fInvisibleTime);
    PrintfTabs(fp, iTabCount, "ExternalForce        %f\n", c_rData.fExternalForce);
    PrintfTabs(fp, iTabCount, "HitLimitCount        %d\n", c_rData.iHitLimitCount);
}

void NRaceData::SaveCollisionData(FILE* fp, int iTabCount, const SCollisionData& c_rData)
{
    PrintfTabs(fp, iTabCount, "CollisionType        %d\n", c_rData.iCollisionType);
    PrintfTabs(fp, iTabCount, "\n");
    PrintfTabs(fp, iTabCount, "SphereDataCount      %d\n", int(c_rData.SphereDataVector.size()));
    for (size_t i = 0; i < c_rData.SphereDataVector.size(); ++i)
    {
        const TSphereData& c_rSphere = c_rData.SphereDataVector[i].GetAttribute();
        // Numbers are zero-based and padded to two digits, so twelve spheres become SphereData00
        // to SphereData11, matching the loader's count from 0.
        PrintfTabs(fp, iTabCount, "Group SphereData%02d\n", int(i));
        PrintfTabs(fp, iTabCount, "{\n");
        PrintfTabs(fp, iTabCount + 1, "Radius           %f\n", c_rSphere.fRadius);
        PrintfTabs(fp, iTabCount + 1, "Position         %f %f %f\n", c_rSphere.v3Position.x, c_rSphere.v3Position.y,
                   c_rSphere.v3Position.z);
        PrintfTabs(fp, iTabCount, "}\n");
    }
}

NRaceData::SCollisionData* NRaceData::NewCollisionData()
{
    return s_kCollisionDataPool.Alloc();
}

NRaceData::SAttachingEffectData* NRaceData::NewAttachingEffectData()
{
    return s_kEffectDataPool.Alloc();
}

NRaceData::SAttachingObjectData* NRaceData::NewAttachingObjectData()
{
    return s_kObjectDataPool.Alloc();
}

// Null is ignored, which ReleaseAttachingData depends on. The fields are cleared by hand, so a
// field added to the record needs clearing here as well.
void NRaceData::DeleteCollisionData(SCollisionData* pData)
{
    if (!pData)
        return;
    pData->iCollisionType = 0;
    pData->SphereDataVector.clear();
    s_kCollisionDataPool.Free(pData);
}

// Assigning a default record resets all its fields at once, so new fields need no extra line here.
void NRaceData::DeleteAttachingEffectData(SAttachingEffectData* pData)
{
    if (!pData)
        return;
    *pData = SAttachingEffectData();
    s_kEffectDataPool.Free(pData);
}

void NRaceData::DeleteAttachingObjectData(SAttachingObjectData* pData)
{
    if (!pData)
        return;
    pData->strFileName.clear();
    s_kObjectDataPool.Free(pData);
}

// Tries all three pointers without looking at the type, relying on the delete functions to ignore
// null. Emptying the list afterwards drops the old pointers, so a second call finds nothing to
// free twice.
void NRaceData::ReleaseAttachingData(TAttachingDataVector* pAttachingDataVector)
{
    for (SAttachingData& rData : *pAttachingDataVector)
    {
        DeleteCollisionData(rData.pCollisionData);
        DeleteAttachingEffectData(rData.pEffectData);
        DeleteAttachingObjectData(rData.pObjectData);
    }
    pAttachingDataVector->clear();
}

NRaceData::SPoolCapacity NRaceData::GetPoolCapacity()
{
    // The values are matched to the struct's fields by position: collision, effect, object.
    return {s_kCollisionDataPool.GetCapacity(), s_kEffectDataPool.GetCapacity(), s_kObjectDataPool.GetCapacity()};
}

// Races must be gone by now: resetting a race writes to its attachment records before freeing
// them. CRaceData::DestroySystem therefore has to run first.
void NRaceData::DestroySystem()
{
    s_kCollisionDataPool.Destroy();
    s_kEffectDataPool.Destroy();
    s_kObjectDataPool.Destroy();
}
