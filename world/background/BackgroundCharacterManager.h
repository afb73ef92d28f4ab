#pragma once
// The characters as the world map sees them: the shadow draws into the character shadow texture, the instance of a
// VID for the target marks, and the instance operations of the collision check against background objects. The
// character manager registers the implementation; until it does, the map draws no character shadow, finds no
// character target and lets every character move.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

class CInstanceBase;
class CGraphicObjectInstance;

// A character position in pixels, y already negated for the scene.
using TPixelPosition = D3DXVECTOR3;

class IBackgroundCharacterManager : public TAbstractSingleton<IBackgroundCharacterManager>
{
public:
    ~IBackgroundCharacterManager() override = default;

    // Into the current render target: the main character only, or every character.
    virtual void RenderShadowMainInstance() = 0;
    virtual void RenderShadowAllInstances() = 0;
    // The live instance with that VID, or null.
    virtual CInstanceBase* GetInstancePtr(DWORD dwVID) = 0;

    // The operations of one instance.
    virtual void GetPixelPosition(CInstanceBase* pInstance, TPixelPosition* pPixelPosition) = 0;
    // The actor, whose bounding sphere the collision check uses; null when the instance has none.
    virtual CGraphicObjectInstance* GetActorInstancePtr(CInstanceBase* pInstance) = 0;
    // Whether the actor touches the object; a touch corrects the pending movement against it.
    virtual bool AvoidActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject) = 0;
    // Whether the actor touches the object (never itself).
    virtual bool TestActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject) = 0;
    virtual void ResetMovement(CInstanceBase* pInstance) = 0;
    virtual const TPixelPosition& GetDestinationPixelPositionRef(CInstanceBase* pInstance) = 0;
    virtual void MoveToDestPixelPosition(CInstanceBase* pInstance, const TPixelPosition& c_rDestination) = 0;
};
