// Module player: status points, the scripts' mouse and key input, actions and the player's effects.
#include "characters/modules/ChrArguments.h"
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"
#include "foundation/locale/FeatureSwitches.h"

#include <string>

namespace
{
using playerrows::AbstractPlayer;
using playerrows::NoneForBadArgument;
using playerrows::Player;

// The POINT values are status types handed to GetStatus, while WEAPON_TWO_HANDED is compared with
// an instance's weapon type. The two 3s belong to separate numberings and must not be swapped.
enum
{
    POINT_EXP = 3,
    POINT_ELK = 11,
    POINT_ATT_SPEED = 17,
    WEAPON_TWO_HANDED = 3,
};

// The shared read behind GetStatus, GetEXP, GetElk and GetMoney. It gives 0 without a player,
// which scripts cannot tell from a real 0.
int StatusOf(DWORD dwType)
{
    IAbstractPlayer* pPlayer = AbstractPlayer();
    return pPlayer ? pPlayer->GetStatus(dwType) : 0;
}

// Runs the player's action inside a call scope of the character manager; nothing without a player.
template <typename TAction>
PyObject* Act(TAction action)
{
    // The action runs before this function returns, which is why the callers' lambdas may capture
    // their local arguments by reference.
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        action(*pPlayer);
    return Py_BuildNone();
}

// Shared by RegisterEffect and RegisterCacheEffect, which differ only in the isCache flag handed
// on to the player.
PyObject* RegisterPlayerEffect(PyObject* poArgs, bool isCache)
{
    int iEffectType = 0;
    std::string strFileName;
    if (!PyTuple_GetInteger(poArgs, 0, &iEffectType) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BadArgument();
    CPythonPlayer* pPlayer = Player();
    // A missing player and a refused registration raise the same exception, naming the effect type
    // and file. Here, unlike in Act, a missing player is an error.
    if (!pPlayer || !pPlayer->RegisterEffect(DWORD(iEffectType), strFileName.c_str(), isCache))
        return Py_BuildException("CPythonPlayer::RegisterEffect(eEft=%d, szFileName=%s", iEffectType,
                                 strFileName.c_str());
    return Py_BuildNone();
}
} // namespace

namespace playerrows
{
PyObject* GetStatus(PyObject*, PyObject* poArgs)
{
    int iType = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iType))
        return NoneForBadArgument();
    // Read before the weapon check, so other types return this value unchanged and never reach for
    // the main character.
    int iValue = StatusOf(DWORD(iType));
    // Attack speed is lowered for a two-handed weapon in the answer only; the stored status stays
    // as it is. With a status of 120 and a configured decrease of 10, the script sees 110.
    if (iType == POINT_ATT_SPEED)
    {
        // The scope covers just this branch, the part that works with the main character's
        // instance.
        const chrmodules::CManagerCall kCall;
        CPythonPlayer* pPlayer = Player();
        // Either pointer may be null, for instance before the main character exists; the value is
        // then returned without the decrease.
        CInstanceBase* pkInstMain = pPlayer ? pPlayer->GetMainCharacterPtr() : nullptr;
        if (pkInstMain && pkInstMain->GetWeaponType() == WEAPON_TWO_HANDED)
            iValue -= GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue;
    }
    return PyLong_FromLong(iValue);
}

PyObject* SetStatus(PyObject*, PyObject* poArgs)
{
    int iType = 0;
    int iValue = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iType) || !PyTuple_GetInteger(poArgs, 1, &iValue))
        return NoneForBadArgument();
    // Type and value are stored as given. The two-handed decrease belongs to GetStatus, so a value
    // read from there should not be written back here.
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetStatus(DWORD(iType), iValue); });
}

PyObject* GetEXP(PyObject*, PyObject*)
{
    return PyLong_FromLong(StatusOf(POINT_EXP));
}

PyObject* GetElk(PyObject*, PyObject*)
{
    return PyLong_FromLong(StatusOf(POINT_ELK));
}

PyObject* GetMoney(PyObject*, PyObject*)
{
    // Reads the same point as GetElk, so both script names give one value.
    return PyLong_FromLong(StatusOf(POINT_ELK));
}

PyObject* SetMouseState(PyObject*, PyObject* poArgs)
{
    int iButton = 0;
    int iState = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iButton) || !PyTuple_GetInteger(poArgs, 1, &iState))
        return NoneForBadArgument();
    // Button and state go on as plain ints with no range check here; what they may be is up to the
    // player.
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetMouseState(iButton, iState); });
}

PyObject* SetMouseFunc(PyObject*, PyObject* poArgs)
{
    int iButton = 0;
    int iFunction = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iButton) || !PyTuple_GetInteger(poArgs, 1, &iFunction))
        return NoneForBadArgument();
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetMouseFunc(iButton, iFunction); });
}

PyObject* GetMouseFunc(PyObject*, PyObject* poArgs)
{
    int iButton = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iButton))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    // The answer is 0 without a player, and no manager scope is opened for the read.
    return PyLong_FromLong(pPlayer ? pPlayer->GetMouseFunc(iButton) : 0);
}

PyObject* SetMouseMiddleButtonState(PyObject*, PyObject* poArgs)
{
    int iState = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iState))
        return NoneForBadArgument();
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetMouseMiddleButtonState(iState); });
}

PyObject* SetAttackKeyState(PyObject*, PyObject* poArgs)
{
    int iPressed = 0;
    // A missing argument raises an exception, where the mouse functions above answer None.
    if (!PyTuple_GetInteger(poArgs, 0, &iPressed))
        return Py_BuildException("playerSetAttackKeyState(isPressed) - There is no first argument");
    // Anything but 0 counts as pressed, so 2 and -1 both become true.
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetAttackKeyState(iPressed != 0); });
}

PyObject* SetSingleDIKKeyState(PyObject*, PyObject* poArgs)
{
    int iKey = 0;
    int iPressed = 0;
    // The two arguments are read separately, not in one condition, so that the exception can say
    // which of them is missing.
    if (!PyTuple_GetInteger(poArgs, 0, &iKey))
        return Py_BuildException("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument");
    if (!PyTuple_GetInteger(poArgs, 1, &iPressed))
        return Py_BuildException("playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument");
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetSingleDIKKeyState(iKey, iPressed != 0); });
}

PyObject* EndKeyWalkingImmediately(PyObject*, PyObject*)
{
    return Act([](CPythonPlayer& rPlayer) { rPlayer.EndKeyWalkingImmediately(); });
}

PyObject* StartMouseWalking(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* EndMouseWalking(PyObject*, PyObject*)
{
    return Py_BuildNone();
}

PyObject* ResetCameraRotation(PyObject*, PyObject*)
{
    return Act([](CPythonPlayer& rPlayer) { rPlayer.ResetCameraRotation(); });
}

PyObject* SetQuickCameraMode(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    // An unreadable flag raises the bad-argument error here, while the speed setter below answers
    // None.
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BadArgument();
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetQuickCameraMode(iFlag != 0); });
}

PyObject* SetAutoCameraRotationSpeed(PyObject*, PyObject* poArgs)
{
    float fSpeed = 0.0f;
    // Uses the character rows' own float reader; a value it refuses ends the call before the
    // player's speed is touched.
    if (!chrrows::GetFiniteFloat(poArgs, 0, &fSpeed))
        return NoneForBadArgument();
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SetAutoCameraRotationSpeed(fSpeed); });
}

PyObject* ComboAttack(PyObject*, PyObject*)
{
    // The script name differs from the player's method: this starts NEW_Attack.
    return Act([](CPythonPlayer& rPlayer) { rPlayer.NEW_Attack(); });
}

PyObject* PickCloseItem(PyObject*, PyObject*)
{
    return Act([](CPythonPlayer& rPlayer) { rPlayer.PickCloseItem(); });
}

PyObject* SendClickItemPacket(PyObject*, PyObject* poArgs)
{
    int iItemID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iItemID))
        return NoneForBadArgument();
    // The item ID passes through DWORD, so IDs above 2147483647 can arrive as negative ints and
    // regain their value here.
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.SendClickItemPacket(DWORD(iItemID)); });
}

PyObject* ActEmotion(PyObject*, PyObject* poArgs)
{
    int iEmotion = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iEmotion))
        return NoneForBadArgument();
    return Act([&](CPythonPlayer& rPlayer) { rPlayer.ActEmotion(DWORD(iEmotion)); });
}

PyObject* RegisterEffect(PyObject*, PyObject* poArgs)
{
    return RegisterPlayerEffect(poArgs, false);
}

PyObject* RegisterCacheEffect(PyObject*, PyObject* poArgs)
{
    return RegisterPlayerEffect(poArgs, true);
}
} // namespace playerrows
