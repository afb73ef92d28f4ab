#pragma once
// The numbers the whole actor layer shares: motion numbers, motion modes, motion types and the motion key that names
// one variant of one motion of one mode.
#include "platform/Types.h"

#include <array>
#include <utility>

enum EMotionNumber : DWORD
{
    MOTION_NONE = 0,
    MOTION_WAIT = 1,
    MOTION_WALK = 2,
    MOTION_RUN = 3,
    MOTION_CHANGE_WEAPON = 4,
    MOTION_DAMAGE = 5,
    MOTION_DAMAGE_FLYING = 6,
    MOTION_STAND_UP = 7,
    MOTION_DAMAGE_BACK = 8,
    MOTION_DAMAGE_FLYING_BACK = 9,
    MOTION_STAND_UP_BACK = 10,
    MOTION_DEAD = 11,
    MOTION_DEAD_BACK = 12,
    MOTION_NORMAL_ATTACK = 13,
    MOTION_COMBO_ATTACK_1 = 14,
    MOTION_COMBO_ATTACK_2 = 15,
    MOTION_COMBO_ATTACK_3 = 16,
    MOTION_COMBO_ATTACK_4 = 17,
    MOTION_COMBO_ATTACK_5 = 18,
    MOTION_COMBO_ATTACK_6 = 19,
    MOTION_COMBO_ATTACK_7 = 20,
    MOTION_COMBO_ATTACK_8 = 21,
    MOTION_INTRO_WAIT = 22,
    MOTION_INTRO_SELECTED = 23,
    MOTION_INTRO_NOT_SELECTED = 24,
    MOTION_SPAWN = 25,
    MOTION_FISHING_THROW = 26,
    MOTION_FISHING_WAIT = 27,
    MOTION_FISHING_STOP = 28,
    MOTION_FISHING_REACT = 29,
    MOTION_FISHING_CATCH = 30,
    MOTION_FISHING_FAIL = 31,
    MOTION_STOP = 32,
    // 33 to 38: the special motions, without names of their own.
    MOTION_SPECIAL_1 = 33,
    MOTION_SPECIAL_LAST = 38,
    MOTION_SKILL = 50,
    MOTION_SKILL_LAST = 305,
    MOTION_CLAP = 306,
    MOTION_CHEERS_1 = 307,
    MOTION_CHEERS_2 = 308,
    MOTION_KISS_WITH_WARRIOR = 309,
    MOTION_KISS_WITH_ASSASSIN = 310,
    MOTION_KISS_WITH_SURA = 311,
    MOTION_KISS_WITH_SHAMAN = 312,
    MOTION_FRENCH_KISS_WITH_WARRIOR = 313,
    MOTION_FRENCH_KISS_WITH_ASSASSIN = 314,
    MOTION_FRENCH_KISS_WITH_SURA = 315,
    MOTION_FRENCH_KISS_WITH_SHAMAN = 316,
    MOTION_SLAP_HIT_WITH_WARRIOR = 317,
    MOTION_SLAP_HIT_WITH_ASSASSIN = 318,
    MOTION_SLAP_HIT_WITH_SURA = 319,
    MOTION_SLAP_HIT_WITH_SHAMAN = 320,
    MOTION_SLAP_HURT_WITH_WARRIOR = 321,
    MOTION_SLAP_HURT_WITH_ASSASSIN = 322,
    MOTION_SLAP_HURT_WITH_SURA = 323,
    MOTION_SLAP_HURT_WITH_SHAMAN = 324,
    MOTION_DIG = 325,
    MOTION_DANCE_1 = 326,
    MOTION_DANCE_2 = 327,
    MOTION_DANCE_3 = 328,
    MOTION_DANCE_4 = 329,
    MOTION_DANCE_5 = 330,
    MOTION_DANCE_6 = 331,
    MOTION_CONGRATULATION = 343,
    MOTION_FORGIVE = 344,
    MOTION_ANGRY = 345,
    MOTION_ATTRACTIVE = 346,
    MOTION_SAD = 347,
    MOTION_SHY = 348,
    MOTION_CHEERUP = 349,
    MOTION_BANTER = 350,
    MOTION_JOY = 351,
};

// Motion modes travel as 16-bit values.
enum EMotionMode : WORD
{
    MOTION_MODE_RESERVED,
    MOTION_MODE_GENERAL,
    MOTION_MODE_ONEHAND_SWORD,
    MOTION_MODE_TWOHAND_SWORD,
    MOTION_MODE_DUALHAND_SWORD,
    MOTION_MODE_BOW,
    MOTION_MODE_FAN,
    MOTION_MODE_BELL,
    MOTION_MODE_FISHING,
    MOTION_MODE_HORSE,
    MOTION_MODE_HORSE_ONEHAND_SWORD,
    MOTION_MODE_HORSE_TWOHAND_SWORD,
    MOTION_MODE_HORSE_DUALHAND_SWORD,
    MOTION_MODE_HORSE_BOW,
    MOTION_MODE_HORSE_FAN,
    MOTION_MODE_HORSE_BELL,
    MOTION_MODE_WEDDING_DRESS,
    MOTION_MODE_MAX_NUM,
};

enum EMotionType : DWORD
{
    MOTION_TYPE_NONE,
    MOTION_TYPE_WAIT,
    MOTION_TYPE_MOVE,
    MOTION_TYPE_NORMAL_ATTACK,
    MOTION_TYPE_COMBO_ATTACK,
    MOTION_TYPE_DAMAGE,
    MOTION_TYPE_DAMAGE_FLYING,
    MOTION_TYPE_DEAD,
    MOTION_TYPE_SKILL,
    MOTION_TYPE_STAND_UP,
    MOTION_TYPE_OTHER,
    MOTION_TYPE_FISHING,
};

// The type of a motion number; false for numbers that are no motion.
bool GetMotionTypeOfNumber(DWORD dwMotionNumber, EMotionType* peType);

// Mode in bits 24-31, motion number in bits 8-23, variant in bits 0-7.
constexpr DWORD MakeMotionKey(WORD wMode, DWORD dwNumber, BYTE byVariant = 0)
{
    return (DWORD(wMode & 0xFF) << 24) | ((dwNumber & 0xFFFF) << 8) | byVariant;
}
constexpr WORD GetMotionKeyMode(DWORD dwKey)
{
    return WORD(dwKey >> 24);
}
constexpr DWORD GetMotionKeyNumber(DWORD dwKey)
{
    return (dwKey >> 8) & 0xFFFF;
}
constexpr BYTE GetMotionKeyVariant(DWORD dwKey)
{
    return BYTE(dwKey & 0xFF);
}

// The MOTION_ and MOTION_MODE_ names that the character module exports, with their values.
using TMotionConstant = std::pair<const char*, DWORD>;
extern const std::array<TMotionConstant, 69> c_aMotionNumberConstants;
extern const std::array<TMotionConstant, 17> c_aMotionModeConstants;
