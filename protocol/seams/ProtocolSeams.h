#pragma once
// The operations the game stream calls of other classes through one interface per owning class, so tests can put
// counters in their place. A default reaches the class when it exists, and does nothing otherwise.
#include "platform/Types.h"
#include "protocol/seams/Seam.h"

// CNetworkActorManager: the actors the server announced. The game stream calls its own manager through this unless a
// test installs a stand-in.
class INetworkActorManagerSeam
{
public:
    virtual ~INetworkActorManagerSeam() = default;
    virtual void Update() {}
    virtual void SetMainActor(DWORD dwVID) {}
    virtual void SyncActor(DWORD dwVID, LONG lx, LONG ly) {}
    virtual void SetActorOwner(DWORD dwOwnerVID, DWORD dwVID) {}
    virtual void RemoveActor(DWORD dwVID) {}
    virtual void Destroy() {}
};
using NetworkActorManagerSeam = TSeam<INetworkActorManagerSeam>;

// CPythonPlayer: the local player. Built: the defaults call it; tests install a counter.
class IPythonPlayerSeam
{
public:
    virtual ~IPythonPlayerSeam() = default;
    virtual void Clear();
    virtual void SetName(const char* c_szName);
    // Point types 0 to 254.
    virtual void SetStatus(DWORD dwType, LONG lValue);
};
using PythonPlayerSeam = TSeam<IPythonPlayerSeam>;

// CFlyingManager: the projectiles in flight. Built: the default calls it.
class IFlyingManagerSeam
{
public:
    virtual ~IFlyingManagerSeam() = default;
    virtual void DeleteAllInstances();
};
using FlyingManagerSeam = TSeam<IFlyingManagerSeam>;

// CEffectManager: the live effect instances. Built: the default calls it.
class IEffectManagerSeam
{
public:
    virtual ~IEffectManagerSeam() = default;
    virtual void DeleteAllInstances();
};
using EffectManagerSeam = TSeam<IEffectManagerSeam>;

// CPythonCharacterManager: the characters on screen. Built: the default calls the manager; tests install a fake.
class ICharacterManagerSeam
{
public:
    virtual ~ICharacterManagerSeam() = default;
    // Every character's name tail takes its guild's mark again.
    virtual void RefreshAllGuildMark();
};
using CharacterManagerSeam = TSeam<ICharacterManagerSeam>;
