// Module player: other characters seen from the main character, the main character's guild and alignment, and the
// target.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractGuild.h"
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"
#include "foundation/python/PythonString.h"

#include <string>

namespace
{
using playerrows::NoneForBadArgument;
using playerrows::Player;

// The alignment grade of a character without an instance.
constexpr int c_iNeutralAlignmentGrade = 4;

// Null means either that there is no player or that the player has no main character; the callers
// treat both alike.
CInstanceBase* MainInstance()
{
    CPythonPlayer* pPlayer = Player();
    return pPlayer ? pPlayer->GetMainCharacterPtr() : nullptr;
}

// The character manager's live instance of the VID.
CInstanceBase* OtherInstance(DWORD dwVID)
{
    // Looked up afresh on each call rather than kept, so a VID whose instance has gone is answered
    // from the manager's present state.
    IAbstractCharacterManager* pManager = IAbstractCharacterManager::InstancePtr();
    return pManager ? pManager->GetInstancePtr(dwVID) : nullptr;
}

// A question about the main instance and the VID's instance: 0 when either is missing or the VID cannot be read.
template <typename TQuestion>
PyObject* AskMainAndOther(PyObject* poArgs, TQuestion question)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    // The scope object comes before both lookups and outlives the question, so the instance
    // pointers are fetched and used within it.
    const chrmodules::CManagerCall kCall;
    CInstanceBase* pkInstMain = MainInstance();
    CInstanceBase* pkInstOther = OtherInstance(DWORD(iVID));
    // The question takes references, so both instances must exist before it runs. An unreadable
    // VID has already left through NoneForBadArgument; 0 here stands for a missing instance.
    if (!pkInstMain || !pkInstOther)
        return PyLong_FromLong(0);
    return PyLong_FromLong(question(*pkInstMain, *pkInstOther) ? 1 : 0);
}

// Whether the VID is in one of the player's duel lists.
PyObject* IsInList(PyObject* poArgs, bool (CPythonPlayer::*fnIsIn)(DWORD))
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    // The VID is only passed to the player's own test. No instance is looked up, so the row
    // doesn't depend on the other character being present.
    CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer && (pPlayer->*fnIsIn)(DWORD(iVID)) ? 1 : 0);
}

// A question about the main instance alone: 0 without one.
template <typename TQuestion>
PyObject* AskMain(TQuestion question)
{
    const chrmodules::CManagerCall kCall;
    CInstanceBase* pkInstMain = MainInstance();
    // The question's number is returned as it is, not reduced to 0 or 1, so the same helper serves
    // the yes/no rows and GetGuildID.
    return PyLong_FromLong(pkInstMain ? long(question(*pkInstMain)) : 0);
}
} // namespace

namespace playerrows
{
// The main character is the one asking and the VID's character the one asked about; swapping the
// two would ask a different question.
PyObject* CanAttackInstance(PyObject*, PyObject* poArgs)
{
    return AskMainAndOther(poArgs, [](CInstanceBase& rkMain, CInstanceBase& rkOther)
                           { return rkMain.CanAttackInstance(rkOther); });
}

// The test covers war targets as well as PvP ones, which is wider than the row's name.
PyObject* IsPVPInstance(PyObject*, PyObject* poArgs)
{
    return AskMainAndOther(poArgs, [](CInstanceBase& rkMain, CInstanceBase& rkOther)
                           { return rkMain.IsPVPOrWarTarget(rkOther); });
}

PyObject* IsSameEmpire(PyObject*, PyObject* poArgs)
{
    return AskMainAndOther(poArgs,
                           [](CInstanceBase& rkMain, CInstanceBase& rkOther) { return rkMain.IsSameEmpire(rkOther); });
}

// Doesn't use AskMainAndOther, because that helper reduces its result to 0 or 1 and answers a
// missing instance with 0.
PyObject* GetCharacterDistance(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const chrmodules::CManagerCall kCall;
    CInstanceBase* pkInstMain = MainInstance();
    CInstanceBase* pkInstOther = OtherInstance(DWORD(iVID));
    // A distance can't be negative, so -1 marks a missing instance and stays distinct from 0, two
    // characters on the same spot.
    const float fDistance = pkInstMain && pkInstOther ? pkInstMain->GetDistanceTo(pkInstOther) : -1.0f;
    return PyFloat_FromDouble(fDistance);
}

// This row and the two after it differ only in the list they name; reading the VID and the answer
// without a player are shared in IsInList.
PyObject* IsChallengeInstance(PyObject*, PyObject* poArgs)
{
    return IsInList(poArgs, &CPythonPlayer::IsChallengeInstance);
}

PyObject* IsRevengeInstance(PyObject*, PyObject* poArgs)
{
    return IsInList(poArgs, &CPythonPlayer::IsRevengeInstance);
}

PyObject* IsCantFightInstance(PyObject*, PyObject* poArgs)
{
    return IsInList(poArgs, &CPythonPlayer::IsCantFightInstance);
}

// Tests the kiss emotion state only, which is narrower than the row's name.
PyObject* IsActingEmotion(PyObject*, PyObject*)
{
    return AskMain([](CInstanceBase& rkMain) { return rkMain.IsKissEmotion() ? 1 : 0; });
}

PyObject* IsInSafeArea(PyObject*, PyObject*)
{
    return AskMain([](CInstanceBase& rkMain) { return rkMain.IsInSafeArea() ? 1 : 0; });
}

PyObject* IsMountingHorse(PyObject*, PyObject*)
{
    return AskMain([](CInstanceBase& rkMain) { return rkMain.IsMountingHorse() ? 1 : 0; });
}

// The ID goes out as a signed number, and 0 is also the answer without a main character.
PyObject* GetGuildID(PyObject*, PyObject*)
{
    return AskMain([](CInstanceBase& rkMain) { return int(rkMain.GetGuildID()); });
}

PyObject* GetGuildName(PyObject*, PyObject*)
{
    const chrmodules::CManagerCall kCall;
    CInstanceBase* pkInstMain = MainInstance();
    const IAbstractGuild* pGuild = IAbstractGuild::InstancePtr();
    // A guild without a name entry leaves the text empty.
    std::string strGuildName;
    // The ID comes from the main instance and the name from the guild object, so both are needed;
    // if either is missing the text stays empty.
    if (pkInstMain && pGuild)
        pGuild->GetGuildName(pkInstMain->GetGuildID(), &strGuildName);
    return Py_BuildCodePageString(strGuildName);
}

// Returns the pair of alignment and grade. Without a main character it is (0, 4), so a script can
// always unpack two integers.
PyObject* GetAlignmentData(PyObject*, PyObject*)
{
    const chrmodules::CManagerCall kCall;
    CInstanceBase* pkInstMain = MainInstance();
    if (!pkInstMain)
        return Py_BuildValue("(ii)", 0, c_iNeutralAlignmentGrade);
    return Py_BuildValue("(ii)", int(pkInstMain->GetAlignment()), int(pkInstMain->GetAlignmentGrade()));
}

// Passes the VID on without looking for its instance, so whether such a character exists isn't
// decided here.
PyObject* SetTarget(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const chrmodules::CManagerCall kCall;
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetTarget(DWORD(iVID), TRUE);
    return Py_BuildNone();
}

// Clears by setting VID 0 with the same TRUE flag as SetTarget, so both rows run through one
// function of the player.
PyObject* ClearTarget(PyObject*, PyObject*)
{
    const chrmodules::CManagerCall kCall;
    if (IAbstractPlayer* pPlayer = AbstractPlayer())
        pPlayer->SetTarget(0, TRUE);
    return Py_BuildNone();
}

// Returns 0 without a player, the same number ClearTarget sets as the VID.
PyObject* GetTargetVID(PyObject*, PyObject*)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(long(pPlayer ? int(pPlayer->GetTargetVID()) : 0));
}

// Without a player the request is dropped and the script still gets None, so the return value
// doesn't tell whether a menu opened.
PyObject* OpenCharacterMenu(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->OpenCharacterMenu(DWORD(iVID));
    return Py_BuildNone();
}
} // namespace playerrows
