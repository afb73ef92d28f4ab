#pragma once
// How the actors reach the manager of all characters: one object, which the character layer builds before any actor
// exists. Without it nothing is corrected.
class CActorInstance;

class IObjectManager
{
public:
    // Becomes the object the actors reach.
    IObjectManager();
    // Stops being reached, unless another object has taken the place since.
    virtual ~IObjectManager();
    IObjectManager(const IObjectManager&) = delete;
    IObjectManager& operator=(const IObjectManager&) = delete;

    // Stops the push of a player's actor that has run into a static object.
    virtual void AdjustCollisionWithOtherObjects(CActorInstance* pInstance) = 0;

    // Null while there is none.
    static IObjectManager* GetObjectManager();
};
