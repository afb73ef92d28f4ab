// Module player: the quick slots and the party records.
#include "characters/modules/ManagerCall.h"
#include "characters/modules/PlayerArguments.h"
#include "characters/modules/PlayerRows.h"

#include <array>

namespace
{
using playerrows::AbstractPlayer;
using playerrows::NoneForBadArgument;
using playerrows::Player;

// Reads the first n integer arguments; false when one cannot be read.
template <size_t N>
bool ReadIntegers(PyObject* poArgs, std::array<int, N>& rValues)
{
    // Stops at the first argument that cannot be read. The values before it are already written by
    // then, so a caller must drop the whole array on false.
    for (size_t i = 0; i < N; ++i)
        if (!PyTuple_GetInteger(poArgs, int(i), &rValues[i]))
            return false;
    return true;
}

// Reads N integers and hands them, as DWORDs, to the player's request; nothing without a player.
template <size_t N, typename TRequest>
PyObject* Request(PyObject* poArgs, TRequest request)
{
    // N is given by each caller and fixes both the number of script arguments required and the
    // size of the array the lambda receives, so an index past the end can be checked against the
    // type.
    std::array<int, N> aiValues{};
    if (!ReadIntegers(poArgs, aiValues))
        return NoneForBadArgument();
    // Opened only after the arguments are read, and held until the return so that the player's
    // request runs inside it.
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        request(*pPlayer, aiValues);
    return Py_BuildNone();
}

// One body for the local and the global getter: the member pointer chooses which one is called,
// and both must fill a type and a position through the two pointers.
PyObject* QuickSlotOf(PyObject* poArgs, void (CPythonPlayer::*fnGet)(DWORD, DWORD*, DWORD*))
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return NoneForBadArgument();
    // These zeros are the answer without a player, so scripts can unpack (0, 0) rather than meet
    // None.
    DWORD dwType = 0;
    DWORD dwPosition = 0;
    if (CPythonPlayer* pPlayer = Player())
        (pPlayer->*fnGet)(DWORD(iIndex), &dwType, &dwPosition);
    return Py_BuildValue("(ii)", int(dwType), int(dwPosition));
}

// The party record of the PID argument; null without one (or without a player). False when the PID cannot be read.
bool ReadPartyMember(PyObject* poArgs, CPythonPlayer::SPartyMemberInfo** ppInfo)
{
    // The output is set only once the PID has been read; on false it keeps the caller's value, and
    // the callers return at once.
    int iPID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iPID))
        return false;
    *ppInfo = nullptr;
    CPythonPlayer* pPlayer = Player();
    // A failed lookup sets the pointer back to null whatever the call left in it, so callers need
    // test only the pointer.
    if (pPlayer && !pPlayer->GetPartyMemberPtr(DWORD(iPID), ppInfo))
        *ppInfo = nullptr;
    return true;
}

// Accepts null, which counts as not being the leader, so callers can pass the result of a lookup
// straight in.
bool IsLeader(const CPythonPlayer::SPartyMemberInfo* c_pInfo)
{
    return c_pInfo && c_pInfo->byState == CPythonPlayer::PARTY_ROLE_LEADER;
}
} // namespace

namespace playerrows
{
PyObject* RequestAddLocalQuickSlot(PyObject*, PyObject* poArgs)
{
    // The three values keep the order of the script's arguments; each is converted to DWORD only
    // here, so a negative one wraps.
    return Request<3>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 3>& c_rai)
                      { rPlayer.RequestAddLocalQuickSlot(DWORD(c_rai[0]), DWORD(c_rai[1]), DWORD(c_rai[2])); });
}

PyObject* RequestAddToEmptyLocalQuickSlot(PyObject*, PyObject* poArgs)
{
    return Request<2>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 2>& c_rai)
                      { rPlayer.RequestAddToEmptyLocalQuickSlot(DWORD(c_rai[0]), DWORD(c_rai[1])); });
}

PyObject* RequestDeleteGlobalQuickSlot(PyObject*, PyObject* poArgs)
{
    return Request<1>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 1>& c_rai)
                      { rPlayer.RequestDeleteGlobalQuickSlot(DWORD(c_rai[0])); });
}

PyObject* RequestMoveGlobalQuickSlotToLocalQuickSlot(PyObject*, PyObject* poArgs)
{
    return Request<2>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 2>& c_rai)
                      { rPlayer.RequestMoveGlobalQuickSlotToLocalQuickSlot(DWORD(c_rai[0]), DWORD(c_rai[1])); });
}

PyObject* RequestUseLocalQuickSlot(PyObject*, PyObject* poArgs)
{
    return Request<1>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 1>& c_rai)
                      { rPlayer.RequestUseLocalQuickSlot(DWORD(c_rai[0])); });
}

PyObject* RemoveQuickSlotByValue(PyObject*, PyObject* poArgs)
{
    // Unlike most requests here, the two values are passed on as the ints they were read as,
    // without a DWORD conversion.
    return Request<2>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 2>& c_rai)
                      { rPlayer.RemoveQuickSlotByValue(c_rai[0], c_rai[1]); });
}

PyObject* LocalQuickSlotIndexToGlobalQuickSlotIndex(PyObject*, PyObject* poArgs)
{
    int iLocal = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iLocal))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    // Without a player the local index comes back unchanged, so 3 gives 3, as if no offset
    // applied. With one, the player does the mapping.
    const DWORD dwGlobal = pPlayer ? pPlayer->LocalQuickSlotIndexToGlobalQuickSlotIndex(DWORD(iLocal)) : DWORD(iLocal);
    return PyLong_FromLong(long(int(dwGlobal)));
}

PyObject* GetQuickPage(PyObject*, PyObject*)
{
    const CPythonPlayer* pPlayer = Player();
    return PyLong_FromLong(pPlayer ? pPlayer->GetQuickPage() : 0);
}

PyObject* SetQuickPage(PyObject*, PyObject* poArgs)
{
    // Goes through Request, so the page changes inside a manager scope, while GetQuickPage reads
    // it without one.
    return Request<1>(poArgs,
                      [](CPythonPlayer& rPlayer, const std::array<int, 1>& c_rai) { rPlayer.SetQuickPage(c_rai[0]); });
}

PyObject* GetLocalQuickSlot(PyObject*, PyObject* poArgs)
{
    return QuickSlotOf(poArgs, &CPythonPlayer::GetLocalQuickSlot);
}

PyObject* GetGlobalQuickSlot(PyObject*, PyObject* poArgs)
{
    return QuickSlotOf(poArgs, &CPythonPlayer::GetGlobalQuickSlot);
}

// Asks by VID through the abstract player interface, whereas the record getters below take a PID
// and need the full player.
PyObject* IsPartyMember(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    IAbstractPlayer* pPlayer = AbstractPlayer();
    return PyLong_FromLong(pPlayer && pPlayer->IsPartyMemberByVID(DWORD(iVID)) ? 1 : 0);
}

PyObject* IsPartyLeader(PyObject*, PyObject* poArgs)
{
    int iVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iVID))
        return NoneForBadArgument();
    CPythonPlayer* pPlayer = Player();
    DWORD dwPID = 0;
    CPythonPlayer::SPartyMemberInfo* pInfo = nullptr;
    // The order matters: the first call turns the VID into the PID that the second uses to find
    // the record. The chain stops at the first failure and answers 0, so neither dwPID nor pInfo
    // is used unfilled.
    if (!pPlayer || !pPlayer->PartyMemberVIDToPID(DWORD(iVID), &dwPID) || !pPlayer->GetPartyMemberPtr(dwPID, &pInfo))
        return PyLong_FromLong(0);
    return PyLong_FromLong(IsLeader(pInfo) ? 1 : 0);
}

// Takes the PID directly and so skips the VID step of IsPartyLeader; an unknown PID answers 0.
PyObject* IsPartyLeaderByPID(PyObject*, PyObject* poArgs)
{
    CPythonPlayer::SPartyMemberInfo* pInfo = nullptr;
    if (!ReadPartyMember(poArgs, &pInfo))
        return NoneForBadArgument();
    return PyLong_FromLong(IsLeader(pInfo) ? 1 : 0);
}

PyObject* GetPartyMemberHPPercentage(PyObject*, PyObject* poArgs)
{
    CPythonPlayer::SPartyMemberInfo* pInfo = nullptr;
    if (!ReadPartyMember(poArgs, &pInfo))
        return NoneForBadArgument();
    // 0 is also the answer when no record is found, so by itself it does not show that the member
    // exists.
    return PyLong_FromLong(pInfo ? pInfo->byHPPercentage : 0);
}

PyObject* GetPartyMemberState(PyObject*, PyObject* poArgs)
{
    CPythonPlayer::SPartyMemberInfo* pInfo = nullptr;
    if (!ReadPartyMember(poArgs, &pInfo))
        return NoneForBadArgument();
    // The raw state byte, the same one IsLeader compares with PARTY_ROLE_LEADER; 0 when there is
    // no record.
    return PyLong_FromLong(pInfo ? pInfo->byState : 0);
}

PyObject* GetPartyMemberAffects(PyObject*, PyObject* poArgs)
{
    CPythonPlayer::SPartyMemberInfo* pInfo = nullptr;
    if (!ReadPartyMember(poArgs, &pInfo))
        return NoneForBadArgument();
    // Scripts test the answer for 0 before unpacking it.
    if (!pInfo)
        return PyLong_FromLong(0);
    const auto& c_rAffects = pInfo->sAffects;
    // Ties the array to the seven format letters and arguments below. The compiler does not check
    // a variadic call like this against its format, so a change of the array's size must stop the
    // build here until all three agree.
    static_assert(std::tuple_size_v<std::decay_t<decltype(c_rAffects)>> == 7);
    return Py_BuildValue("(iiiiiii)", c_rAffects[0], c_rAffects[1], c_rAffects[2], c_rAffects[3], c_rAffects[4],
                         c_rAffects[5], c_rAffects[6]);
}

PyObject* RemovePartyMember(PyObject*, PyObject* poArgs)
{
    return Request<1>(poArgs, [](CPythonPlayer& rPlayer, const std::array<int, 1>& c_rai)
                      { rPlayer.RemovePartyMember(DWORD(c_rai[0])); });
}

PyObject* ExitParty(PyObject*, PyObject*)
{
    // With no arguments to read, this opens the scope itself instead of going through Request, and
    // follows the same pattern: scope first, then the player.
    const chrmodules::CManagerCall kCall;
    if (CPythonPlayer* pPlayer = Player())
        pPlayer->ExitParty();
    return Py_BuildNone();
}
} // namespace playerrows
