/*
 * Connects file extensions with the resource classes that handle them, and takes the resource
 * system down again. The constructor registers a creator function for each supported extension
 * with the manager. Destroy works through static pools as well as the manager, in an order that
 * keeps an object's dependencies alive until the object is gone.
 */
#include "app/resource/PythonResource.h"

#include "actors/flying/FlyingData.h"
#include "actors/flying/FlyingInstance.h"
#include "actors/flytrace/FlyTrace.h"
#include "actors/item/ItemData.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceData.h"
#include "actors/trace/WeaponTrace.h"
#include "effects/data/EffectData.h"
#include "effects/instance/EffectInstance.h"
#include "effects/mesh/EffectMesh.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicMarkInstance.h"
#include "graphics/image/GraphicSubImage.h"
#include "graphics/text/GraphicTextInstance.h"
#include "models/instance/GrannyModelInstance.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"

std::unique_ptr<CResource> NewImage(const char* c_szFileName)
{
    return std::make_unique<CGraphicImage>(c_szFileName, D3DX_FILTER_LINEAR);
}

std::unique_ptr<CResource> NewSubImage(const char* c_szFileName)
{
    return std::make_unique<CGraphicSubImage>(c_szFileName);
}

std::unique_ptr<CResource> NewText(const char* c_szFileName)
{
    return std::make_unique<CGraphicText>(c_szFileName);
}

std::unique_ptr<CResource> NewThing(const char* c_szFileName)
{
    return std::make_unique<CGraphicThing>(c_szFileName);
}

std::unique_ptr<CResource> NewAttributeData(const char* c_szFileName)
{
    return std::make_unique<CAttributeData>(c_szFileName);
}

// Extensions are registered without the dot and in lower case. A new file type needs its line
// here, and types may share a creator, as the four image formats do.
CPythonResource::CPythonResource()
{
    m_resManager.RegisterResourceCreator("sub", NewSubImage);
    m_resManager.RegisterResourceCreator("dds", NewImage);
    m_resManager.RegisterResourceCreator("jpg", NewImage);
    m_resManager.RegisterResourceCreator("tga", NewImage);
    m_resManager.RegisterResourceCreator("bmp", NewImage);
    m_resManager.RegisterResourceCreator("fnt", NewText);
    m_resManager.RegisterResourceCreator("gr2", NewThing);
    m_resManager.RegisterResourceCreator("tde", NewEffectMesh);
    m_resManager.RegisterResourceCreator("tdatr", NewAttributeData);
}

void CPythonResource::Destroy()
{
    // Pools first: their objects hold references on resources.
    CFlyingInstance::DestroySystem();
    // These pools are static to their classes and not members of this object, so its default
    // destructor would not empty them.
    CGraphicExpandedImageInstance::DestroySystem();
    CGraphicImageInstance::DestroySystem();
    CGraphicMarkInstance::DestroySystem();
    CGraphicThingInstance::DestroySystem();
    CGrannyModelInstance::DestroySystem();
    CGraphicTextInstance::DestroySystem();
    CEffectInstance::DestroySystem();
    CWeaponTrace::DestroySystem();
    CFlyTrace::DestroySystem();

    // The data pools below go after the manager's Destroy but before its map is removed, so the
    // map still exists while the pooled data is released.
    m_resManager.Destroy();
    CFlyingData::DestroySystem();
    CItemData::DestroyPool();
    CEffectData::DestroySystem();
    CEffectMesh::SEffectMeshData::DestroySystem();
    CRaceData::DestroySystem();
    NRaceData::DestroySystem();
    CRaceMotionData::DestroySystem();
    // Kept as the last step; moving it up would take the map away while pools are still being
    // destroyed.
    m_resManager.__DestroyResourceMap();
}
