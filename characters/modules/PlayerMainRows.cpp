// Module player: the main character and the player object.
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"
#include "foundation/python/PythonString.h"

namespace
{
using playerrows::AbstractPlayer;
using playerrows::NoneForBadArgument;
using playerrows::Player;

// Answers a yes/no row from a const member function of the player; without a player the flag reads
// as 0.
PyObject* FlagOf(bool (CPythonPlayer::*fnFlag)() const)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer && (pPlayer->*fnFlag)() ? 1 : 0);
}

// Shared by GetMainCharacterName and GetName, which therefore give the same text; it is empty
// without a player.
PyObject* PlayerName()
{
    IAbstractPlayer* pPlayer = AbstractPlayer();
    return Py_BuildCodePageString(pPlayer ? pPlayer->GetName() : "");
}

// Shows or hides the main character's actor.
PyObject* SetMainActorVisible(bool isVisible)
{
    const chrmodules::CManagerCall kCall;
    CPythonPlayer* pPlayer = Player();
    CInstanceBase* pkInstMain = pPlayer ? pPlayer->GetMainCharacterPtr() : nullptr;
    // Without a player or a main character there is nothing to show or hide, and the call still
    // returns None.
    if (pkInstMain)
    {
        CGraphicObjectInstance* pkActor = pkInstMain->GetActorInstancePtr();
        if (isVisible)
            pkActor->Show();
        else
            pkActor->Hide();
    }
    return Py_BuildNone();
}
} // namespace

namespace playerrows
{
// The argument is handed on as it is, with no check here that the object really is a window.
PyObject* SetGameWindow(PyObject*, PyObject* poArgs)
{
    PyObject* poWindow = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poWindow))
        return Py_BadArgument();
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->SetGameWindow(poWindow);
    return Py_BuildNone();
}

// Sets the index in two places, first in the player and then in the character manager. Each step
// is skipped on its own if its object is missing, so one can be updated without the other.
PyObject* SetMainCharacterIndex(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const chrmodules::CManagerCall kCall;
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetMainCharacterIndex(DWORD(iVID));
    if (CPythonCharacterManager* pManager = kCall.Manager())
        pManager->SetMainInstance(DWORD(iVID));
    return Py_BuildNone();
}

// The int cast makes an index above 2147483647 come out negative: 4294967295 is returned as -1.
// The DWORD cast in SetMainCharacterIndex turns that -1 back into the same index.
PyObject* GetMainCharacterIndex(PyObject*, PyObject*)
{
    IAbstractPlayer* pPlayer = AbstractPlayer();
    return PyLong_FromLong(long(pPlayer ? int(pPlayer->GetMainCharacterIndex()) : 0));
}

// The comparison is left to the player object; without one, no VID is the main character and the
// answer is 0.
PyObject* IsMainCharacterIndex(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    IAbstractPlayer* pPlayer = AbstractPlayer();
    return PyLong_FromLong(pPlayer && pPlayer->IsMainCharacterIndex(DWORD(iVID)) ? 1 : 0);
}

PyObject* GetMainCharacterName(PyObject*, PyObject*)
{
    return PlayerName();
}

PyObject* GetName(PyObject*, PyObject*)
{
    return PlayerName();
}

PyObject* GetMainCharacterPosition(PyObject*, PyObject*)
{
    // These zeros are what the script receives without a player, so the row returns a tuple of
    // three floats in either case.
    D3DXVECTOR3 v3Position(0.0f, 0.0f, 0.0f);
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->GetMainCharacterPosition(&v3Position);
    return Py_BuildValue("(fff)", v3Position.x, v3Position.y, v3Position.z);
}

// Returns 0 without a player, which a script can't tell from a race numbered 0.
PyObject* GetRace(PyObject*, PyObject*)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(long(pPlayer ? int(pPlayer->GetRace()) : 0));
}

// Derives the job from the race as the remainder by 4, so races four apart share a job: races 2
// and 6 both give 2. Without a player it is 0.
PyObject* GetJob(PyObject*, PyObject*)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(long(pPlayer ? int(pPlayer->GetRace()) % 4 : 0));
}

PyObject* GetPlayTime(PyObject*, PyObject*)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(long(pPlayer ? int(pPlayer->GetPlayTime()) : 0));
}

// Converts to DWORD without a range check, so a negative number is stored as a very large play
// time; -1 becomes 4294967295.
PyObject* SetPlayTime(PyObject*, PyObject* poArgs)
{
    int iPlayTime = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPlayTime))
        return NoneForBadArgument();
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->SetPlayTime(DWORD(iPlayTime));
    return Py_BuildNone();
}

// ShowPlayer and HidePlayer differ only in the flag they pass, so a change to how the actor is
// found belongs in SetMainActorVisible.
PyObject* ShowPlayer(PyObject*, PyObject*)
{
    return SetMainActorVisible(true);
}

PyObject* HidePlayer(PyObject*, PyObject*)
{
    return SetMainActorVisible(false);
}

// Like the two rows after it, goes through FlagOf, so the tested function must be a const member
// of the player that takes no arguments and returns bool.
PyObject* IsObserverMode(PyObject*, PyObject*)
{
    return FlagOf(&CPythonPlayer::IsObserverMode);
}

PyObject* IsOpenPrivateShop(PyObject*, PyObject*)
{
    return FlagOf(&CPythonPlayer::IsOpenPrivateShop);
}

PyObject* HasMobilePhoneNumber(PyObject*, PyObject*)
{
    return FlagOf(&CPythonPlayer::HasMobilePhoneNumber);
}

PyObject* GetPKMode(PyObject*, PyObject*)
{
    // The scope object is created before the player is looked up and lives until the return, so
    // the query runs inside it.
    const chrmodules::CManagerCall kCall;
    CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer ? pPlayer->GetPKMode() : 0);
}

PyObject* Update(PyObject*, PyObject*)
{
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->Update();
    return Py_BuildNone();
}

// Only forwards to the player object; without one there is nothing to clear and the call still
// succeeds.
PyObject* Clear(PyObject*, PyObject*)
{
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->Clear();
    return Py_BuildNone();
}

PyObject* Render(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* SetWeaponAttackBonusFlag(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return NoneForBadArgument();
    return Py_BuildNone();
}
} // namespace playerrows
