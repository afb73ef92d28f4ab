// Module nonplayer. A missing or wrong argument answers None with no error pending; without the monster table the
// lookups answer as for an absent record.
#include "features/nonplayer/NonPlayerModule.h"

#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
// Null until the singleton exists, so each caller tests it before use. The pointer is const
// because the readers only look things up; the loader below fetches its own writable one.
const CPythonNonPlayer* Table()
{
    return CPythonNonPlayer::InstancePtr();
}

PyObject* nonplayerGetEventType(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwVnum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVnum))
        return Py_BuildNone();
    // 0 is ON_CLICK_EVENT_NONE, the same answer GetEventType gives for a vnum without a record.
    return PyLong_FromLong(Table() ? Table()->GetEventType(dwVnum) : 0);
}

PyObject* nonplayerGetEventTypeByVID(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Py_BuildNone();
    return PyLong_FromLong(Table() ? Table()->GetEventTypeByVID(dwVID) : 0);
}

// Shared body of the level and grade readers. Field is a pointer to one of the BYTE getters of
// TMobTable, fixed at compile time, so a further one-byte field needs only a wrapper that names
// its getter.
template <BYTE (TMobTable::*Field)() const>
PyObject* ByVID(PyObject* poArgs)
{
    DWORD dwVID = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVID))
        return Py_BuildNone();
    const TMobTable* c_pTable = Table() ? Table()->GetTableByVID(dwVID) : nullptr;
    // -1 lies outside the 0 to 255 of a BYTE, so a script can tell a missing record from a real 0,
    // such as the rank PAWN.
    return PyLong_FromLong(c_pTable ? long((c_pTable->*Field)()) : -1L);
}

PyObject* nonplayerGetLevelByVID(PyObject* poSelf, PyObject* poArgs)
{
    return ByVID<&TMobTable::GetLevel>(poArgs);
}

// The grade is the record's rank byte, to be compared with the constants PAWN (0) to KING (5)
// registered below.
PyObject* nonplayerGetGradeByVID(PyObject* poSelf, PyObject* poArgs)
{
    return ByVID<&TMobTable::GetRank>(poArgs);
}

PyObject* nonplayerGetMonsterName(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwVnum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwVnum))
        return Py_BuildNone();
    // An unknown vnum gives an empty string, not None; None is left for a bad argument.
    return Py_BuildCodePageString(Table() ? Table()->GetMonsterName(dwVnum) : std::string());
}

PyObject* nonplayerLoadNonPlayerData(PyObject* poSelf, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildNone();
    // The result of the load is dropped: the script gets None whether the records were read or
    // not.
    if (CPythonNonPlayer* pNonPlayer = CPythonNonPlayer::InstancePtr())
        pNonPlayer->LoadNonPlayerData(strFileName.c_str());
    return Py_BuildNone();
}

// Python walks this table up to the entry with a null name, so new methods go above that last
// line.
PyMethodDef s_nonPlayerModuleMethods[] = {
    {"GetEventType", nonplayerGetEventType, METH_VARARGS, nullptr},
    {"GetEventTypeByVID", nonplayerGetEventTypeByVID, METH_VARARGS, nullptr},
    {"GetLevelByVID", nonplayerGetLevelByVID, METH_VARARGS, nullptr},
    {"GetGradeByVID", nonplayerGetGradeByVID, METH_VARARGS, nullptr},
    {"GetMonsterName", nonplayerGetMonsterName, METH_VARARGS, nullptr},
    {"LoadNonPlayerData", nonplayerLoadNonPlayerData, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The array size is written out: raise it with each constant added, since a size larger than the
// list would leave entries with zeroed fields at the end.
constexpr std::array<SPythonIntConstant, 11> c_aNonPlayerModuleConstants = {{
    {"ON_CLICK_EVENT_NONE", CPythonNonPlayer::ON_CLICK_EVENT_NONE},
    {"ON_CLICK_EVENT_BATTLE", CPythonNonPlayer::ON_CLICK_EVENT_BATTLE},
    {"ON_CLICK_EVENT_SHOP", CPythonNonPlayer::ON_CLICK_EVENT_SHOP},
    {"ON_CLICK_EVENT_TALK", CPythonNonPlayer::ON_CLICK_EVENT_TALK},
    {"ON_CLICK_EVENT_VEHICLE", CPythonNonPlayer::ON_CLICK_EVENT_VEHICLE},
    {"PAWN", CPythonNonPlayer::MOB_RANK_PAWN},
    {"S_PAWN", CPythonNonPlayer::MOB_RANK_S_PAWN},
    {"KNIGHT", CPythonNonPlayer::MOB_RANK_KNIGHT},
    {"S_KNIGHT", CPythonNonPlayer::MOB_RANK_S_KNIGHT},
    {"BOSS", CPythonNonPlayer::MOB_RANK_BOSS},
    {"KING", CPythonNonPlayer::MOB_RANK_KING},
}};
} // namespace

bool initnonplayer()
{
    return python::RegisterModule({"nonplayer", s_nonPlayerModuleMethods, c_aNonPlayerModuleConstants});
}
