/*
 * Declares the functions that Python scripts call, in the C form CPython expects: the module
 * object and the argument tuple come in, and a new reference, or null with an exception set, goes
 * out. Rows such as GetRace and SetPlayTime read their arguments, look up the player object for
 * that call and forward to it, so the state lives in the player and the managers. Unreadable
 * arguments are answered in two ways, an exception or None, and scripts can see which. Sharing one
 * namespace lets a single table reach definitions spread over several source files.
 */
#pragma once
// The rows of module player, by group; the table in PlayerModule.cpp lists them in their fixed order.
#include "foundation/python/PythonApi.h"

namespace playerrows
{
// The main character and the player object.
PyObject* SetGameWindow(PyObject* poSelf, PyObject* poArgs);
// Changes both the player and the character manager; rows that ask about the main character rely
// on the player's side.
PyObject* SetMainCharacterIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* GetMainCharacterIndex(PyObject* poSelf, PyObject* poArgs);
// Gives 1 or 0, and None if the VID can't be read.
PyObject* IsMainCharacterIndex(PyObject* poSelf, PyObject* poArgs);
// Gives the same text as GetName; both names remain callable from scripts.
PyObject* GetMainCharacterName(PyObject* poSelf, PyObject* poArgs);
PyObject* GetName(PyObject* poSelf, PyObject* poArgs);
// Gives a tuple of three floats, x, y and z, which is (0, 0, 0) without a player.
PyObject* GetMainCharacterPosition(PyObject* poSelf, PyObject* poArgs);
PyObject* GetRace(PyObject* poSelf, PyObject* poArgs);
// Not stored anywhere by itself: it is computed from the race on each call, so it follows GetRace.
PyObject* GetJob(PyObject* poSelf, PyObject* poArgs);
PyObject* GetPlayTime(PyObject* poSelf, PyObject* poArgs);
// An unreadable number leaves the stored time as it was and gives None.
PyObject* SetPlayTime(PyObject* poSelf, PyObject* poArgs);
// Acts on the main character's actor only and undoes HidePlayer; neither row reads its arguments.
PyObject* ShowPlayer(PyObject* poSelf, PyObject* poArgs);
PyObject* HidePlayer(PyObject* poSelf, PyObject* poArgs);
PyObject* IsObserverMode(PyObject* poSelf, PyObject* poArgs);
PyObject* IsOpenPrivateShop(PyObject* poSelf, PyObject* poArgs);
PyObject* HasMobilePhoneNumber(PyObject* poSelf, PyObject* poArgs);
// Gives a number for the mode, not a yes/no flag, and 0 without a player.
PyObject* GetPKMode(PyObject* poSelf, PyObject* poArgs);
PyObject* Update(PyObject* poSelf, PyObject* poArgs);
PyObject* Clear(PyObject* poSelf, PyObject* poArgs);
PyObject* Render(PyObject* poSelf, PyObject* poArgs);
PyObject* SetWeaponAttackBonusFlag(PyObject* poSelf, PyObject* poArgs);

// Other characters seen from the main character, and the target.
PyObject* CanAttackInstance(PyObject* poSelf, PyObject* poArgs);
// Takes a VID and compares it with the main character, so 0 can also mean that one of the two has
// no instance.
PyObject* IsPVPInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* IsSameEmpire(PyObject* poSelf, PyObject* poArgs);
// Gives a float; a negative result means that no distance could be measured and must be checked
// before comparing ranges.
PyObject* GetCharacterDistance(PyObject* poSelf, PyObject* poArgs);
// This and the next two rows ask the player object about a VID, and give 0 without a player.
PyObject* IsChallengeInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* IsRevengeInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* IsCantFightInstance(PyObject* poSelf, PyObject* poArgs);
PyObject* IsActingEmotion(PyObject* poSelf, PyObject* poArgs);
PyObject* IsInSafeArea(PyObject* poSelf, PyObject* poArgs);
PyObject* IsMountingHorse(PyObject* poSelf, PyObject* poArgs);
// Takes no argument: the guild is always the main character's own, as it is in GetGuildName.
PyObject* GetGuildID(PyObject* poSelf, PyObject* poArgs);
PyObject* GetGuildName(PyObject* poSelf, PyObject* poArgs);
// Gives two integers, the alignment and then its grade; scripts depend on that order.
PyObject* GetAlignmentData(PyObject* poSelf, PyObject* poArgs);
PyObject* SetTarget(PyObject* poSelf, PyObject* poArgs);
// Has the effect of a SetTarget with VID 0 and reads no argument.
PyObject* ClearTarget(PyObject* poSelf, PyObject* poArgs);
PyObject* GetTargetVID(PyObject* poSelf, PyObject* poArgs);
PyObject* OpenCharacterMenu(PyObject* poSelf, PyObject* poArgs);

// Status points, input and actions.
PyObject* GetStatus(PyObject* poSelf, PyObject* poArgs);
PyObject* SetStatus(PyObject* poSelf, PyObject* poArgs);
PyObject* GetEXP(PyObject* poSelf, PyObject* poArgs);
PyObject* GetElk(PyObject* poSelf, PyObject* poArgs);
PyObject* GetMoney(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMouseState(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMouseFunc(PyObject* poSelf, PyObject* poArgs);
PyObject* GetMouseFunc(PyObject* poSelf, PyObject* poArgs);
PyObject* SetMouseMiddleButtonState(PyObject* poSelf, PyObject* poArgs);
PyObject* SetAttackKeyState(PyObject* poSelf, PyObject* poArgs);
PyObject* SetSingleDIKKeyState(PyObject* poSelf, PyObject* poArgs);
PyObject* EndKeyWalkingImmediately(PyObject* poSelf, PyObject* poArgs);
PyObject* StartMouseWalking(PyObject* poSelf, PyObject* poArgs);
PyObject* EndMouseWalking(PyObject* poSelf, PyObject* poArgs);
PyObject* ResetCameraRotation(PyObject* poSelf, PyObject* poArgs);
PyObject* SetQuickCameraMode(PyObject* poSelf, PyObject* poArgs);
PyObject* SetAutoCameraRotationSpeed(PyObject* poSelf, PyObject* poArgs);
PyObject* ComboAttack(PyObject* poSelf, PyObject* poArgs);
PyObject* PickCloseItem(PyObject* poSelf, PyObject* poArgs);
PyObject* SendClickItemPacket(PyObject* poSelf, PyObject* poArgs);
PyObject* ActEmotion(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterEffect(PyObject* poSelf, PyObject* poArgs);
PyObject* RegisterCacheEffect(PyObject* poSelf, PyObject* poArgs);

// Skill slots.
PyObject* SetSkill(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillSlotIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillGrade(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillLevel(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillCurrentEfficientPercentage(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillNextEfficientPercentage(PyObject* poSelf, PyObject* poArgs);
PyObject* ClickSkillSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* ChangeCurrentSkillNumberOnly(PyObject* poSelf, PyObject* poArgs);
PyObject* UseGuildSkill(PyObject* poSelf, PyObject* poArgs);
PyObject* ClearSkillDict(PyObject* poSelf, PyObject* poArgs);
PyObject* IsSkillCoolTime(PyObject* poSelf, PyObject* poArgs);
PyObject* GetSkillCoolTime(PyObject* poSelf, PyObject* poArgs);
PyObject* IsSkillActive(PyObject* poSelf, PyObject* poArgs);
PyObject* AffectIndexToSkillIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* ToggleCoolTime(PyObject* poSelf, PyObject* poArgs);
PyObject* ToggleLevelLimit(PyObject* poSelf, PyObject* poArgs);

// Item records and cell tests.
PyObject* GetItemIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* GetItemFlags(PyObject* poSelf, PyObject* poArgs);
PyObject* GetItemCount(PyObject* poSelf, PyObject* poArgs);
PyObject* SetItemCount(PyObject* poSelf, PyObject* poArgs);
PyObject* GetItemCountByVnum(PyObject* poSelf, PyObject* poArgs);
PyObject* GetItemTesraSocket(PyObject* poSelf, PyObject* poArgs);
PyObject* GetItemAttribute(PyObject* poSelf, PyObject* poArgs);
PyObject* SetItemData(PyObject* poSelf, PyObject* poArgs);
PyObject* SetItemTesraSocket(PyObject* poSelf, PyObject* poArgs);
PyObject* SetItemAttribute(PyObject* poSelf, PyObject* poArgs);
PyObject* MoveItem(PyObject* poSelf, PyObject* poArgs);
PyObject* isItem(PyObject* poSelf, PyObject* poArgs);
PyObject* IsEquipmentSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* IsCostumeSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* IsDSEquipmentSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* IsBeltInventorySlot(PyObject* poSelf, PyObject* poArgs);
PyObject* IsEquippingBelt(PyObject* poSelf, PyObject* poArgs);
PyObject* IsRefineGradeScroll(PyObject* poSelf, PyObject* poArgs);
PyObject* SlotTypeToInvenType(PyObject* poSelf, PyObject* poArgs);

// Item rules and the dragon-soul refine request.
PyObject* GetItemLink(PyObject* poSelf, PyObject* poArgs);
// Gives an unsigned 64-bit number, so the C side must not narrow it on the way to the script.
PyObject* GetISellItemPrice(PyObject* poSelf, PyObject* poArgs);
// Can raise as well as give 1 or 0, so a script has to expect an exception for an item without
// data.
PyObject* IsValuableItem(PyObject* poSelf, PyObject* poArgs);
// Raises for an item without data, but gives None for a position that can't be read.
PyObject* GetItemGrade(PyObject* poSelf, PyObject* poArgs);
// Takes a cell number, not a window and cell position as its neighbours do, and gives 0 while no
// belt is worn.
PyObject* IsAvailableBeltInventoryCell(PyObject* poSelf, PyObject* poArgs);
// CanRefine and the three rows after it take the vnum first and the position after it; only the
// position is read by GetItemGrade and its like.
PyObject* CanRefine(PyObject* poSelf, PyObject* poArgs);
// The one window rule here that gives None for unreadable arguments; CanRefine, CanDetach and
// CanUnlock raise.
PyObject* CanAttachTesra(PyObject* poSelf, PyObject* poArgs);
PyObject* CanDetach(PyObject* poSelf, PyObject* poArgs);
PyObject* CanUnlock(PyObject* poSelf, PyObject* poArgs);
// Takes the sub-header and, for 2 to 4, a dictionary from grid index to a (window, cell) tuple.
// Indexes left out are allowed, but one malformed entry cancels the whole request.
PyObject* SendDragonSoulRefine(PyObject* poSelf, PyObject* poArgs);

// Quick slots and party.
PyObject* RequestAddLocalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* RequestAddToEmptyLocalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* RequestDeleteGlobalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* RequestMoveGlobalQuickSlotToLocalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* RequestUseLocalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* RemoveQuickSlotByValue(PyObject* poSelf, PyObject* poArgs);
PyObject* LocalQuickSlotIndexToGlobalQuickSlotIndex(PyObject* poSelf, PyObject* poArgs);
PyObject* GetQuickPage(PyObject* poSelf, PyObject* poArgs);
PyObject* SetQuickPage(PyObject* poSelf, PyObject* poArgs);
PyObject* GetLocalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* GetGlobalQuickSlot(PyObject* poSelf, PyObject* poArgs);
PyObject* IsPartyMember(PyObject* poSelf, PyObject* poArgs);
PyObject* IsPartyLeader(PyObject* poSelf, PyObject* poArgs);
PyObject* IsPartyLeaderByPID(PyObject* poSelf, PyObject* poArgs);
PyObject* GetPartyMemberHPPercentage(PyObject* poSelf, PyObject* poArgs);
PyObject* GetPartyMemberState(PyObject* poSelf, PyObject* poArgs);
PyObject* GetPartyMemberAffects(PyObject* poSelf, PyObject* poArgs);
PyObject* RemovePartyMember(PyObject* poSelf, PyObject* poArgs);
PyObject* ExitParty(PyObject* poSelf, PyObject* poArgs);

// Emotion icons and values kept for the scripts.
PyObject* RegisterEmotionIcon(PyObject* poSelf, PyObject* poArgs);
// Gives the image as an unsigned number, a handle, not as a Python object.
PyObject* GetEmotionIconImage(PyObject* poSelf, PyObject* poArgs);
// Takes five arguments: the type, the activated flag, the current amount, the total amount and the
// inventory slot. GetAutoPotionInfo gives the last four back in this order.
PyObject* SetAutoPotionInfo(PyObject* poSelf, PyObject* poArgs);
PyObject* GetAutoPotionInfo(PyObject* poSelf, PyObject* poArgs);
// Takes the flag and then the value, the same order in which GetAcceInfo returns them.
PyObject* SetAcceInfo(PyObject* poSelf, PyObject* poArgs);
PyObject* GetAcceInfo(PyObject* poSelf, PyObject* poArgs);
} // namespace playerrows
