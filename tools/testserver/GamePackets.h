#pragma once
// The game role's records once the player is in the world: actors, their moves and removal, inventory and ground
// items, points, the safe box, quests, trades and combat news. Positions are the server's global ones. The records
// are written field by field here; nothing is shared with the client's stream.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testserver
{
using TPacket = std::vector<uint8_t>;

// Phase (253).
TPacket MakePhase(uint8_t byPhase);
// Main character (113), the loading phase's first record: the player's VID, race, name and place.
TPacket MakeMainCharacter(uint32_t dwVID, uint16_t wRace, const std::string& c_rName, int32_t lx, int32_t ly);

// Character add (1): the actor's body; a player (type 6) or NPC (type 1) waits for its additional information.
struct SCharacterAdd
{
    uint32_t dwVID = 0;
    float fRotation = 0.0f;
    int32_t lx = 0, ly = 0;
    uint8_t byType = 0;
    uint16_t wRace = 0;
    uint8_t byMovingSpeed = 100, byAttackSpeed = 100;
    uint8_t byStateFlag = 0;
    uint64_t ullAffectFlags = 0;
};
TPacket MakeCharacterAdd(const SCharacterAdd& c_rkAdd);

// Character additional information (136): name and parts of the actor a header 1 announced.
struct SCharacterInfo
{
    uint32_t dwVID = 0;
    std::string strName;
    // Armour, weapon, head, hair, accessory.
    std::array<uint16_t, 5> awParts{};
    uint8_t byEmpire = 0;
    uint32_t dwGuildID = 0;
    uint32_t dwLevel = 0;
    int16_t sAlignment = 0;
    uint8_t byPKMode = 0;
    uint32_t dwMountVnum = 0;
};
TPacket MakeCharacterInfo(const SCharacterInfo& c_rkInfo);

// Character move (3): function and argument as the client's state request; the rotation in units of 5 degrees.
struct SCharacterMove
{
    uint8_t byFunc = 0, byArg = 0, byRotation = 0;
    uint32_t dwVID = 0;
    int32_t lx = 0, ly = 0;
    uint32_t dwTime = 0, dwDuration = 0;
};
TPacket MakeCharacterMove(const SCharacterMove& c_rkMove);

TPacket MakeCharacterDelete(uint32_t dwVID);

// Sync position (5): (VID, x, y) elements.
TPacket MakeSyncPosition(const std::vector<std::array<uint32_t, 3>>& c_rkElements);

// The item record the inventory, safe box, mall and trade packets carry.
struct SItemRecord
{
    uint32_t dwVnum = 0;
    uint8_t byCount = 0;
    uint32_t dwFlags = 0, dwAntiFlags = 0;
    std::array<uint32_t, 3> adwSockets{};
    // Type and value.
    std::array<std::pair<uint8_t, int16_t>, 15> aAttributes{};
};
// Inventory item with flags (21).
TPacket MakeItemSet(uint8_t byWindow, uint16_t wCell, const SItemRecord& c_rkItem, uint8_t byHighlight = 0);
// Ground item (26, 27).
TPacket MakeItemGroundAdd(int32_t lx, int32_t ly, int32_t lz, uint32_t dwVID, uint32_t dwVnum);
TPacket MakeItemGroundDel(uint32_t dwVID);

// Point change (17).
TPacket MakePointChange(uint32_t dwVID, uint8_t byType, int32_t lAmount, int32_t lValue);

// Safe box (84, 85, 88).
TPacket MakeSafeboxMoney(uint32_t dwMoney);
TPacket MakeSafeboxSet(uint8_t byCell, const SItemRecord& c_rkItem);
TPacket MakeSafeboxOpen(uint8_t byRows);

// Quest information (81): the fields that are set go in, each with its flag; begin is 1 for a new quest, 0 for an
// ended one.
struct SQuestInfo
{
    uint16_t wIndex = 0;
    int iBegin = -1; // -1: no begin field
    std::string strTitle{}, strClockName{}, strCounterName{}, strIconFileName{};
    bool hasClockValue = false, hasCounterValue = false;
    int32_t lClockValue = 0, lCounterValue = 0;
};
TPacket MakeQuestInfo(const SQuestInfo& c_rkInfo);

// Exchange (42): the sub-header, whose side, the three arguments and the item's sockets and attributes.
TPacket MakeExchange(uint8_t bySubHeader, bool isMe, uint32_t dwArg1, uint8_t byWindow = 0, uint16_t wCell = 0,
                     uint32_t dwArg3 = 0, const SItemRecord& c_rkItem = {});

// Chat (4): the line as the speaker's board shows it ("name : text"); VID 0 is the server's own line.
TPacket MakeChat(uint8_t byType, uint32_t dwVID, uint8_t byEmpire, const std::string& c_rLine);
// Whisper (34): type 0 chat, 4 system, 5 GM.
TPacket MakeWhisper(uint8_t byType, const std::string& c_rName, const std::string& c_rText);
// Messenger (74): the friend list (state, name), a friend's login or logout.
TPacket MakeMessengerList(const std::vector<std::pair<uint8_t, std::string>>& c_rkFriends);
TPacket MakeMessengerLogin(const std::string& c_rName, bool isLogin);

// An item of a shop's 40 cells.
struct SShopItem
{
    uint32_t dwVnum = 0, dwPrice = 0;
    uint8_t byCount = 0, byDisplayPos = 0;
    SItemRecord kItem;
};
// Shop start (38, sub-header 0): the owner and the items by cell; cells not given are empty.
TPacket MakeShopStart(uint32_t dwOwnerVID, const std::vector<std::pair<uint8_t, SShopItem>>& c_rkItems);
// Private shop sign (39): an empty sign takes the shop down.
TPacket MakePrivateShopSign(uint32_t dwVID, const std::string& c_rSign);

// Guild (75): the information page (8) and the member list (2); a member with an empty name sends none.
struct SGuildInfo
{
    uint16_t wMemberCount = 0, wMaxMemberCount = 0;
    uint32_t dwGuildID = 0, dwMasterPID = 0, dwExperience = 0;
    uint8_t byLevel = 0;
    std::string strName;
    uint32_t dwMoney = 0;
    uint8_t byHasLand = 0;
};
TPacket MakeGuildInfo(const SGuildInfo& c_rkInfo);
struct SGuildMember
{
    uint32_t dwPID = 0;
    uint8_t byGrade = 0, byGeneral = 0, byJob = 0, byLevel = 0;
    uint32_t dwOffer = 0;
    std::string strName;
};
TPacket MakeGuildMemberList(const std::vector<SGuildMember>& c_rkMembers);
// Guild names (75, sub-header 16): the names the labels and the atlas show for guild ids.
TPacket MakeGuildNames(const std::vector<std::pair<uint32_t, std::string>>& c_rkNames);

// Dialogue script (45) in the skin given.
TPacket MakeScript(uint8_t bySkin, const std::string& c_rText);

// Combat news: dead (14), target board (63).
TPacket MakeDead(uint32_t dwVID);
TPacket MakeTarget(uint32_t dwVID, uint8_t byHPPercent);
// A hit: the damage a character took, and the damage flags.
TPacket MakeDamage(uint32_t dwVID, uint8_t byFlag, int32_t lDamage);
} // namespace testserver
