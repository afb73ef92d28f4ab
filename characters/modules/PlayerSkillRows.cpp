// Module player: the skill slots, their cool times and the switches of the skill checks.
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"

namespace
{
using playerrows::NoneForBadArgument;
using playerrows::Player;

// The slot (or skill) index of the first argument; false when it cannot be read.
bool ReadIndex(PyObject* poArgs, DWORD* pdwIndex)
{
    // Failure leaves the caller's variable untouched, and the callers here return before using it.
    // A negative argument is not refused but wraps: -1 reaches the player as 4294967295.
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return false;
    *pdwIndex = DWORD(iIndex);
    return true;
}

// An integer answer about a slot: 0 without a player.
template <typename TQuestion>
PyObject* AskSlot(PyObject* poArgs, TQuestion question)
{
    // The argument is read before the player is looked up, so an unreadable one gives None even
    // when there is no player.
    DWORD dwSlot = 0;
    if (!ReadIndex(poArgs, &dwSlot))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    // The question runs only on a real player, so the lambdas passed in can take a reference and
    // need no null test of their own.
    return PyLong_FromLong(pPlayer ? long(question(*pPlayer, dwSlot)) : 0);
}

// The float twin of AskSlot: same order of checks, but 0.0 without a player, so scripts get a
// Python float on both paths.
template <typename TQuestion>
PyObject* AskSlotFloat(PyObject* poArgs, TQuestion question)
{
    DWORD dwSlot = 0;
    if (!ReadIndex(poArgs, &dwSlot))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    return PyFloat_FromDouble(pPlayer ? question(*pPlayer, dwSlot) : 0.0f);
}

// A skill use by slot; isBadArgumentError chooses the bad-argument error over None for an unreadable slot.
template <typename TUse>
PyObject* UseSlot(PyObject* poArgs, bool isBadArgumentError, TUse use)
{
    // The slot is read before the manager scope is opened, so a bad argument leaves without
    // entering it.
    DWORD dwSlot = 0;
    if (!ReadIndex(poArgs, &dwSlot))
        return isBadArgumentError ? Py_BadArgument() : NoneForBadArgument();
    // Must stay a named local declared before the use: it then lasts until the function returns
    // and covers the whole call into the player.
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        use(*pPlayer, dwSlot);
    // None comes back whether or not there was a player; a script cannot tell from it that the use
    // was skipped.
    return Py_BuildNone();
}
} // namespace

namespace playerrows
{
PyObject* SetSkill(PyObject*, PyObject* poArgs)
{
    // Both arguments are read before the player is touched, so a missing second one changes
    // nothing.
    int iSlot = 0;
    int iSkill = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iSlot) || !PyTuple_GetInteger(poArgs, 1, &iSkill))
        return NoneForBadArgument();
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->SetSkill(DWORD(iSlot), DWORD(iSkill));
    return Py_BuildNone();
}

PyObject* GetSkillIndex(PyObject*, PyObject* poArgs)
{
    // The int cast decides how large values look to scripts: 4294967295 comes out as -1.
    return AskSlot(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot) { return int(rPlayer.GetSkillIndex(dwSlot)); });
}

// The reverse of GetSkillIndex, from skill to slot. It does not go through AskSlot because a
// failed lookup or a missing player must give None: a plain 0 would look the same as slot 0.
PyObject* GetSkillSlotIndex(PyObject*, PyObject* poArgs)
{
    DWORD dwSkill = 0;
    if (!ReadIndex(poArgs, &dwSkill))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    DWORD dwSlot = 0;
    if (!pPlayer || !pPlayer->GetSkillSlotIndex(dwSkill, &dwSlot))
        return Py_BuildNone();
    // Narrowing to int first gives the same answer whatever the width of long: 4294967295 becomes
    // -1, not a large positive number.
    return PyLong_FromLong(long(int(dwSlot)));
}

PyObject* GetSkillGrade(PyObject*, PyObject* poArgs)
{
    return AskSlot(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot) { return rPlayer.GetSkillGrade(dwSlot); });
}

PyObject* GetSkillLevel(PyObject*, PyObject* poArgs)
{
    return AskSlot(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot) { return rPlayer.GetSkillLevel(dwSlot); });
}

PyObject* GetSkillCurrentEfficientPercentage(PyObject*, PyObject* poArgs)
{
    return AskSlotFloat(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot)
                        { return rPlayer.GetSkillCurrentEfficientPercentage(dwSlot); });
}

PyObject* GetSkillNextEfficientPercentage(PyObject*, PyObject* poArgs)
{
    return AskSlotFloat(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot)
                        { return rPlayer.GetSkillNextEfficientPercentage(dwSlot); });
}

PyObject* ClickSkillSlot(PyObject*, PyObject* poArgs)
{
    // The true makes an unreadable slot raise the bad-argument error; UseGuildSkill passes false
    // and answers None instead.
    return UseSlot(poArgs, true, [](CPythonPlayer& rPlayer, DWORD dwSlot) { rPlayer.ClickSkillSlot(dwSlot); });
}

PyObject* ChangeCurrentSkillNumberOnly(PyObject*, PyObject* poArgs)
{
    return UseSlot(poArgs, true,
                   [](CPythonPlayer& rPlayer, DWORD dwSlot) { rPlayer.ChangeCurrentSkillNumberOnly(dwSlot); });
}

PyObject* UseGuildSkill(PyObject*, PyObject* poArgs)
{
    return UseSlot(poArgs, false, [](CPythonPlayer& rPlayer, DWORD dwSlot) { rPlayer.UseGuildSkill(dwSlot); });
}

PyObject* ClearSkillDict(PyObject*, PyObject*)
{
    // Takes no arguments and opens no manager scope; without a player there is nothing to clear.
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->ClearSkillDict();
    return Py_BuildNone();
}

PyObject* IsSkillCoolTime(PyObject*, PyObject* poArgs)
{
    return AskSlot(poArgs,
                   [](CPythonPlayer& rPlayer, DWORD dwSlot) { return rPlayer.IsSkillCoolTime(dwSlot) ? 1 : 0; });
}

// Answers a pair, the cool time first and the elapsed part second. Scripts can unpack it whenever
// the argument was readable, since a missing player still gives two zeros.
PyObject* GetSkillCoolTime(PyObject*, PyObject* poArgs)
{
    DWORD dwSlot = 0;
    if (!ReadIndex(poArgs, &dwSlot))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    if (!pPlayer)
        return Py_BuildValue("(ff)", 0.0f, 0.0f);
    return Py_BuildValue("(ff)", pPlayer->GetSkillCoolTime(dwSlot), pPlayer->GetSkillElapsedCoolTime(dwSlot));
}

PyObject* IsSkillActive(PyObject*, PyObject* poArgs)
{
    return AskSlot(poArgs, [](CPythonPlayer& rPlayer, DWORD dwSlot) { return rPlayer.IsSkillActive(dwSlot) ? 1 : 0; });
}

// Borrows AskSlot although the argument is an affect index, as the helper only reads an integer
// and passes it on.
PyObject* AffectIndexToSkillIndex(PyObject*, PyObject* poArgs)
{
    return AskSlot(poArgs,
                   [](CPythonPlayer& rPlayer, DWORD dwAffect)
                   {
                       DWORD dwSkill = 0;
                       // A failed lookup answers 0, the same as a missing player, so dwSkill is
                       // used only after the player has filled it.
                       return rPlayer.AffectIndexToSkillIndex(dwAffect, &dwSkill) ? int(dwSkill) : 0;
                   });
}

PyObject* ToggleCoolTime(PyObject*, PyObject*)
{
    CPythonPlayer* pPlayer = Player();
    // Without a player nothing is toggled and the answer is 0; otherwise it is whatever the
    // player's toggle returns.
    return PyLong_FromLong(pPlayer ? pPlayer->ToggleCoolTime() : 0);
}

PyObject* ToggleLevelLimit(PyObject*, PyObject*)
{
    CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer ? pPlayer->ToggleLevelLimit() : 0);
}
} // namespace playerrows
