/*
 * Declares the functions that scripts call through module chrmgr, in the form CPython expects: a
 * self object the rows ignore, a tuple of arguments, and a returned object or null with an error
 * set. The race rows share the selection kept by CRaceManager: SelectRace sets it, and the rows
 * from LoadRaceData to RegisterComboAttackNew work on it and raise without it. The character rows
 * instead name an instance by VID and quietly do nothing when it is not found.
 */
#pragma once
// The rows of module chrmgr, by group; the table in ChrmgrModule.cpp lists them in their fixed order.
#include "foundation/python/PythonApi.h"

namespace chrmgrrows
{
// The race table.
PyObject* SetPathName(PyObject* poSelf, PyObject* poArgs);
PyObject* CreateRace(PyObject* poSelf, PyObject* poArgs);
PyObject* SelectRace(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterRaceName(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterRaceSrcName(PyObject* poSelf, PyObject* poArgs);
PyObject* LoadRaceData(PyObject* poSelf, PyObject* poArgs);
// Takes the file name as given, where LoadRaceData has the race manager build the full path.
PyObject* LoadLocalRaceData(PyObject* poSelf, PyObject* poArgs);
PyObject* SetShapeModel(PyObject* poSelf, PyObject* poArgs);
PyObject* AppendShapeSkin(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterAttachingBoneName(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterMotionMode(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterMotionData(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterCacheMotionData(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMotionRandomWeight(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterNormalAttack(PyObject* poSelf, PyObject* poArgs);
PyObject* ReserveComboAttack(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterComboAttack(PyObject* poSelf, PyObject* poArgs);
// Arguments are mode, combo type and count; ReserveComboAttack takes mode and count and uses type
// 0.
PyObject* ReserveComboAttackNew(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterComboAttackNew(PyObject* poSelf, PyObject* poArgs);

// Effects, colours and titles.
PyObject* RegisterEffect(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterCacheEffect(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterPointEffect(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterTitleName(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterNameColor(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterTitleColor(PyObject* poSelf, PyObject* poArgs);
PyObject* SetEmpireNameMode(PyObject* poSelf, PyObject* poArgs);
PyObject* SetDustGap(PyObject* poSelf, PyObject* poArgs);
PyObject* SetHorseDustGap(PyObject* poSelf, PyObject* poArgs);
PyObject* ToggleDirectionLine(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMovingSpeed(PyObject* poSelf, PyObject* poArgs);

// Characters.
PyObject* SetAffect(PyObject* poSelf, PyObject* poArgs);
PyObject* SetEmoticon(PyObject* poSelf, PyObject* poArgs);
PyObject* IsPossibleEmoticon(PyObject* poSelf, PyObject* poArgs);
PyObject* ShowPointEffect(PyObject* poSelf, PyObject* poArgs);
// Answers -1 when nothing is picked.
PyObject* GetPickedVID(PyObject* poSelf, PyObject* poArgs);
PyObject* GetVIDInfo(PyObject* poSelf, PyObject* poArgs);
} // namespace chrmgrrows
