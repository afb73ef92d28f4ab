#pragma once
// The small records that race and motion scripts share: how a victim reacts to an attack, when and where a weapon
// hits, sets of collision spheres and what a race attaches to its body. Each reads itself from the current group of
// a grouped text file; the attacking and collision data also write themselves back as indented text.
#include "graphics/collision/CollisionInstance.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CTextFileLoader;

namespace NRaceData
{
enum EAttachingDataType
{
    ATTACHING_DATA_TYPE_NONE,
    ATTACHING_DATA_TYPE_COLLISION_DATA,
    ATTACHING_DATA_TYPE_EFFECT,
    ATTACHING_DATA_TYPE_OBJECT,
};

struct SAttackingData
{
    int iAttackType = 0;
    int iHittingType = 0;
    float fInvisibleTime = 0.0f;
    float fExternalForce = 0.0f;
    float fStiffenTime = 0.0f;
    int iHitLimitCount = 0;
};

// Under each time: point B first, point A second, as the scripts have always been read.
using THitTimePositionMap = std::map<float, std::pair<D3DXVECTOR3, D3DXVECTOR3>>;

struct SHitData
{
    float fAttackStartTime = 0.0f;
    float fAttackEndTime = 0.0f;
    float fWeaponLength = 0.0f;
    std::string strBoneName;
    THitTimePositionMap mapHitPosition;
};
using THitDataContainer = std::vector<SHitData>;

struct SMotionAttackData : SAttackingData
{
    int iMotionType = 0;
    THitDataContainer HitDataContainer;
};

struct SCollisionData
{
    virtual ~SCollisionData() = default;

    int iCollisionType = 0;
    std::vector<CSphereCollisionInstance> SphereDataVector;
};

struct SAttachingEffectData
{
    virtual ~SAttachingEffectData() = default;

    std::string strFileName;
    D3DXVECTOR3 v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 v3Rotation{0.0f, 0.0f, 0.0f};
};

struct SAttachingObjectData
{
    virtual ~SAttachingObjectData() = default;

    std::string strFileName;
};

// The payload pointers belong to the pools; ReleaseAttachingData gives them back.
struct SAttachingData
{
    DWORD dwType = ATTACHING_DATA_TYPE_NONE;
    BOOL isAttaching = FALSE;
    DWORD dwAttachingModelIndex = 0;
    std::string strAttachingBoneName;
    SCollisionData* pCollisionData = nullptr;
    SAttachingEffectData* pEffectData = nullptr;
    SAttachingObjectData* pObjectData = nullptr;
};
using TAttachingDataVector = std::vector<SAttachingData>;

// Readers of the loader's current group; false at the first missing required key, with what was read kept.
bool LoadAttackData(CTextFileLoader& rTextFileLoader, SAttackingData* pData);
bool LoadHitData(CTextFileLoader& rTextFileLoader, SHitData* pData);
bool LoadMotionAttackData(CTextFileLoader& rTextFileLoader, SMotionAttackData* pData);
bool LoadCollisionData(CTextFileLoader& rTextFileLoader, SCollisionData* pData);
bool LoadEffectData(CTextFileLoader& rTextFileLoader, SAttachingEffectData* pData);
bool LoadObjectData(CTextFileLoader& rTextFileLoader, SAttachingObjectData* pData);
bool LoadAttachingData(CTextFileLoader& rTextFileLoader, TAttachingDataVector* pAttachingDataVector);

void SaveAttackData(FILE* fp, int iTabCount, const SAttackingData& c_rData);
void SaveCollisionData(FILE* fp, int iTabCount, const SCollisionData& c_rData);

// Pooled records, handed out empty.
SCollisionData* NewCollisionData();
SAttachingEffectData* NewAttachingEffectData();
SAttachingObjectData* NewAttachingObjectData();
void DeleteCollisionData(SCollisionData* pData);
void DeleteAttachingEffectData(SAttachingEffectData* pData);
void DeleteAttachingObjectData(SAttachingObjectData* pData);
// Gives the payloads of every entry back to their pools and empties the list.
void ReleaseAttachingData(TAttachingDataVector* pAttachingDataVector);

struct SPoolCapacity
{
    size_t uCollision;
    size_t uEffect;
    size_t uObject;
};
SPoolCapacity GetPoolCapacity();
// Deletes every record the three pools ever made (shutdown).
void DestroySystem();
} // namespace NRaceData
