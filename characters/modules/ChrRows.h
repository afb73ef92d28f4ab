/*
 * Declares the functions that scripts reach through module chr, each with the CPython method
 * signature of a self object and an argument tuple, returning an object. They share no state
 * through this header; what connects them is the character manager they act on. The rows grouped
 * by VID find their instance from an argument on each call, while the selected group works on
 * whichever instance the manager currently holds as selected, so a script must have one selected
 * before those rows have an effect. A new row needs its declaration here, a definition in one of
 * the row sources and an entry in the table.
 */
#pragma once
// The rows of module chr, by group; the table in ChrModule.cpp lists them in their fixed order.
#include "foundation/python/PythonApi.h"

namespace chrrows
{
// The manager's passes and the registry.
PyObject* Update(PyObject* poSelf, PyObject* poArgs);
PyObject* Deform(PyObject* poSelf, PyObject* poArgs);
PyObject* Render(PyObject* poSelf, PyObject* poArgs);
PyObject* RenderCollision(PyObject* poSelf, PyObject* poArgs);
PyObject* Destroy(PyObject* poSelf, PyObject* poArgs);
PyObject* CreateInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* DeleteInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* DeleteInstanceByFade(PyObject* poSelf, PyObject* poArgs);
PyObject* SelectInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* HasInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* Pick(PyObject* poSelf, PyObject* poArgs);
PyObject* PickAll(PyObject* poSelf, PyObject* poArgs);

// Queries by VID.
PyObject* IsEnemy(PyObject* poSelf, PyObject* poArgs);
PyObject* IsNPC(PyObject* poSelf, PyObject* poArgs);
PyObject* IsGameMaster(PyObject* poSelf, PyObject* poArgs);
PyObject* IsPartyMember(PyObject* poSelf, PyObject* poArgs);
PyObject* GetNameByVID(PyObject* poSelf, PyObject* poArgs);
PyObject* GetGuildID(PyObject* poSelf, PyObject* poArgs);
PyObject* GetVirtualNumber(PyObject* poSelf, PyObject* poArgs);
PyObject* GetInstanceType(PyObject* poSelf, PyObject* poArgs);
PyObject* GetPixelPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* GetProjectPosition(PyObject* poSelf, PyObject* poArgs);

// Render modes by VID.
PyObject* Select(PyObject* poSelf, PyObject* poArgs);
// Takes a VID and undoes whatever render mode is set, not just the highlight made by Select.
PyObject* Unselect(PyObject* poSelf, PyObject* poArgs);
// Takes a VID and three float channels for red, green and blue.
PyObject* SetAddRenderMode(PyObject* poSelf, PyObject* poArgs);
// Takes a VID and a float alpha.
PyObject* SetBlendRenderMode(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetAddRenderModeRGB(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetModulateRenderModeRGB(PyObject* poSelf, PyObject* poArgs);
// Takes a VID and one packed integer colour, where the RGB variants take three floats.
PyObject* testSetAddRenderMode(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetModulateRenderMode(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetSpecularRenderMode(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetSpecularRenderMode2(PyObject* poSelf, PyObject* poArgs);
PyObject* testRestoreRenderMode(PyObject* poSelf, PyObject* poArgs);

// The selected instance.
PyObject* SetRace(PyObject* poSelf, PyObject* poArgs);
PyObject* SetArmor(PyObject* poSelf, PyObject* poArgs);
// Calls ChangeArmor, whereas SetArmor calls the setter of that name and then registers the
// bounding sphere.
PyObject* ChangeShape(PyObject* poSelf, PyObject* poArgs);
PyObject* SetWeapon(PyObject* poSelf, PyObject* poArgs);
PyObject* SetHair(PyObject* poSelf, PyObject* poArgs);
PyObject* ChangeHair(PyObject* poSelf, PyObject* poArgs);
PyObject* SetAcce(PyObject* poSelf, PyObject* poArgs);
PyObject* ChangeAcce(PyObject* poSelf, PyObject* poArgs);
PyObject* SetVirtualID(PyObject* poSelf, PyObject* poArgs);
PyObject* SetNameString(PyObject* poSelf, PyObject* poArgs);
PyObject* SetInstanceType(PyObject* poSelf, PyObject* poArgs);
// Takes no arguments: the mount's race is fixed. To choose one, testSetRideMan accepts it as an
// optional third argument.
PyObject* MountHorse(PyObject* poSelf, PyObject* poArgs);
PyObject* DismountHorse(PyObject* poSelf, PyObject* poArgs);
PyObject* Hide(PyObject* poSelf, PyObject* poArgs);
PyObject* Show(PyObject* poSelf, PyObject* poArgs);
PyObject* Revive(PyObject* poSelf, PyObject* poArgs);
PyObject* Die(PyObject* poSelf, PyObject* poArgs);
// Takes x, y and an optional height; without a usable height the instance is placed on the ground.
PyObject* SetPixelPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* SetDirection(PyObject* poSelf, PyObject* poArgs);
PyObject* SetRotation(PyObject* poSelf, PyObject* poArgs);
PyObject* BlendRotation(PyObject* poSelf, PyObject* poArgs);
// Takes three angles and hands them on unchanged, with none of the conversion done by SetRotation
// and BlendRotation.
PyObject* SetRotationAll(PyObject* poSelf, PyObject* poArgs);
PyObject* GetRotation(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMotionMode(PyObject* poSelf, PyObject* poArgs);
PyObject* SetLoopMotion(PyObject* poSelf, PyObject* poArgs);
// Requires a blend time, while SetLoopMotion uses a fixed one and the two push rows take it as
// optional.
PyObject* BlendLoopMotion(PyObject* poSelf, PyObject* poArgs);
PyObject* PushOnceMotion(PyObject* poSelf, PyObject* poArgs);
PyObject* PushLoopMotion(PyObject* poSelf, PyObject* poArgs);
PyObject* GetRace(PyObject* poSelf, PyObject* poArgs);
// Answers the integer 0 instead of a string when nothing is selected.
PyObject* GetName(PyObject* poSelf, PyObject* poArgs);
// Answers the tuple min x, min y, max x, max y.
PyObject* GetBoundBoxOnlyXY(PyObject* poSelf, PyObject* poArgs);
PyObject* testGetPKData(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetComboType(PyObject* poSelf, PyObject* poArgs);
// A toggle: successive calls switch the selected actor's faint state on and off.
PyObject* FaintTest(PyObject* poSelf, PyObject* poArgs);

// The main instance's weapon trace.
PyObject* WeaponTraceSetTexture(PyObject* poSelf, PyObject* poArgs);
PyObject* WeaponTraceUseAlpha(PyObject* poSelf, PyObject* poArgs);
PyObject* WeaponTraceUseTexture(PyObject* poSelf, PyObject* poArgs);

// Others.
PyObject* MoveToDestPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* RaceToJob(PyObject* poSelf, PyObject* poArgs);
// Answers 1 for a male race and 0 otherwise.
PyObject* RaceToSex(PyObject* poSelf, PyObject* poArgs);
PyObject* testSetRideMan(PyObject* poSelf, PyObject* poArgs);
PyObject* Refresh(PyObject* poSelf, PyObject* poArgs);
PyObject* LookAt(PyObject* poSelf, PyObject* poArgs);
PyObject* AttachEffectByName(PyObject* poSelf, PyObject* poArgs);
PyObject* AttachEffectByID(PyObject* poSelf, PyObject* poArgs);
// This row and SetAttackSpeed accept anything, change nothing and answer None.
PyObject* SetMoveSpeed(PyObject* poSelf, PyObject* poArgs);
PyObject* SetAttackSpeed(PyObject* poSelf, PyObject* poArgs);
} // namespace chrrows
