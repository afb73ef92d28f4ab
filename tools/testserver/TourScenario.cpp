#include "tools/testserver/TourScenario.h"

#include "tools/testserver/GamePackets.h"
#include "tools/testserver/PacketRecord.h"
#include "tools/testserver/Wire.h"

#include <algorithm>
#include <map>
#include <span>
#include <tuple>

namespace testserver
{
namespace
{
using record::CRecord;

constexpr uint8_t kCreate = 4;
constexpr uint8_t kInventory = 1;
constexpr uint8_t kPointSP = 7, kPointGold = 11;
constexpr uint8_t kUseSkill = 52, kFishing = 82, kMarkUpload = 102;

// The demo's cast (DemoScenario.h) that the steps use.
const SDemoScenario c_kCast;
constexpr uint32_t kMainPID = 7001, kFriendPID = 7002;
// The main character's guild, and the mark the mark server gives it.
constexpr uint16_t kGuildID = 42, kMarkID = 1;
constexpr uint32_t kPotion = 27001, kSword = 11200, kMallPotion = 27002, kRod = 27400;
constexpr uint32_t kStartGold = 2000;
// Where the warp takes the main character: another place of the demo map's first terrain, by the lake (the fishing
// step's water within reach).
constexpr int32_t kWarpX = 11260, kWarpY = 8040;
// The skills the tour levels up (the second it uses on the monster), and the flying data the client registers under
// this index before it asks.
constexpr uint8_t kSkill = 1, kTargetSkill = 2, kFlyIndex = 1;

uint8_t U8(const std::vector<uint8_t>& c_rBytes, size_t at)
{
    return at < c_rBytes.size() ? c_rBytes[at] : 0;
}

uint16_t U16(const std::vector<uint8_t>& c_rBytes, size_t at)
{
    return uint16_t(U8(c_rBytes, at) | U8(c_rBytes, at + 1) << 8);
}

// "header" or "header/sub-header" for the packets whose sub-header decides what they are.
std::string Key(const SReceived& c_rkPacket)
{
    switch (c_rkPacket.header)
    {
    case 27: // exchange
    case 50: // shop
    case 67: // messenger
    case 80: // guild
        return std::to_string(c_rkPacket.header) + "/" + std::to_string(U8(c_rkPacket.bytes, 1));
    default:
        return std::to_string(c_rkPacket.header);
    }
}

SItemRecord Item(uint32_t dwVnum, uint8_t byCount = 1)
{
    SItemRecord kItem;
    kItem.dwVnum = dwVnum;
    kItem.byCount = dwVnum ? byCount : 0;
    return kItem;
}

// Create success (8): the slot and the simple player record of the new character.
TPacket MakeCreateSuccess(uint8_t bySlot, const std::string& c_rName, uint8_t byRace)
{
    CRecord kRecord(8);
    kRecord.U8(bySlot).U32(kMainPID + 10 + bySlot).Text(c_rName, 25).U8(byRace).U8(1);
    TPacket packet = kRecord.Done();
    packet.resize(2 + 65, 0);
    return packet;
}

TPacket MakeShopEnd()
{
    return CRecord(38).LengthSlot().U8(1).Dynamic();
}

TPacket MakePartyAdd(uint32_t dwPID, const std::string& c_rName)
{
    return CRecord(78).U32(dwPID).Text(c_rName, 25).Done();
}

TPacket MakePartyLink(uint8_t header, uint32_t dwPID, uint32_t dwVID)
{
    return CRecord(header).U32(dwPID).U32(dwVID).Done();
}

TPacket MakePartyUpdate(uint32_t dwPID, uint8_t byState, uint8_t byPercent)
{
    TPacket packet = CRecord(79).U32(dwPID).U8(byState).U8(byPercent).Done();
    packet.resize(21, 0); // the affects
    return packet;
}

TPacket MakeGuildMemberGrade(uint32_t dwPID, uint8_t byGrade)
{
    return CRecord(75).LengthSlot().U8(11).U32(dwPID).U8(byGrade).Dynamic();
}

TPacket MakeMall(uint8_t header, uint8_t byCell)
{
    return CRecord(header).U8(byCell).Done();
}

TPacket MakeMallSet(uint8_t byCell, const SItemRecord& c_rkItem)
{
    return record::ItemWithFlags(128, 0, byCell, c_rkItem, 0);
}

TPacket MakeAddAffect(uint32_t dwType, uint8_t byPoint, int32_t lValue, int32_t lDuration)
{
    return CRecord(126).U32(dwType).U8(byPoint).I32(lValue).U32(0).I32(lDuration).U32(0).Done();
}

TPacket MakeDamage(uint32_t dwVID, uint8_t byFlag, int32_t lDamage)
{
    return CRecord(135).U32(dwVID).U8(byFlag).I32(lDamage).Done();
}

// Skill levels (76): grade and level of each of the 255 skills; the skills given have the level.
TPacket MakeSkillLevels(std::initializer_list<uint8_t> kSkills, uint8_t byLevel)
{
    CRecord kRecord(76);
    for (int i = 0; i < 255; ++i)
        kRecord.U8(0).U8(std::find(kSkills.begin(), kSkills.end(), i) != kSkills.end() ? byLevel : 0).U32(0);
    return kRecord.Done();
}

// A projectile (70) of the indexed flying data from one character to another.
TPacket MakeCreateFly(uint8_t byIndex, uint32_t dwShooterVID, uint32_t dwTargetVID)
{
    return CRecord(70).U8(byIndex).U32(dwShooterVID).U32(dwTargetVID).Done();
}

// Character update (19) of the main character: its weapon (of the parts armour, weapon, head, hair, accessory) and its
// guild, the rest as it was sent at the start.
TPacket MakeMainUpdate(uint16_t wWeapon)
{
    CRecord kRecord(19);
    kRecord.U32(c_kCast.dwMainVID).U16(0).U16(wWeapon).U16(0).U16(0).U16(0).U8(100).U8(100).U8(0).U32(0).U32(0);
    return kRecord.U32(kGuildID).U16(0).U8(0).U32(0).Done();
}

// Fishing (89): what happens to a character's line, or (sub-header 5) what bit.
TPacket MakeFishing(uint8_t bySubHeader, uint32_t dwInfo, uint8_t byDirection = 0)
{
    return CRecord(89).U8(bySubHeader).U32(dwInfo).U8(byDirection).Done();
}

// NPC list (115): the minimap's atlas marks, (type, name, x, y) each.
TPacket MakeNPCList(const std::vector<std::tuple<uint8_t, std::string, int32_t, int32_t>>& c_rkMarks)
{
    CRecord kRecord(115);
    kRecord.LengthSlot().U16(uint16_t(c_rkMarks.size()));
    for (const auto& [byType, c_rName, lx, ly] : c_rkMarks)
        kRecord.U8(byType).Text(c_rName, 25).I32(lx).I32(ly);
    return kRecord.Dynamic();
}

// The packets that open each step, and the client packets each waits for.
struct SStepScript
{
    std::vector<TPacket> opening;
    std::vector<std::string> expected;
};

std::map<std::string, SStepScript> MakeStepScripts()
{
    const SDemoScenario& s = c_kCast;
    const std::string strDialogue = "[LETTER]A letter lies by the road, its seal unbroken.[ENTER]"
                                    "Will you carry it to the general store?[ENTER]"
                                    "[QUESTION 1;Gladly|2;Not today]";
    std::map<std::string, SStepScript> kScripts;
    kScripts["select"] = {{}, {"4", "5"}};
    // The client walks a loop by its keys; the demo's moves answer it.
    kScripts["walk"] = {{}, {std::to_string(kMove)}};
    const auto ShopItem = [](uint32_t dwVnum, uint32_t dwPrice)
    {
        SShopItem kItem;
        kItem.dwVnum = dwVnum;
        kItem.dwPrice = dwPrice;
        kItem.byCount = 1;
        return kItem;
    };
    kScripts["shop"] = {{MakeShopStart(s.dwNPCVID, {{0, ShopItem(kPotion, 50)}, {1, ShopItem(kSword, 700)}})},
                        {"50/1", "50/2", "50/0"}};
    kScripts["exchange"] = {{MakeItemSet(kInventory, 3, Item(kPotion)), MakeExchange(0, false, s.dwPlayerVID),
                             MakeExchange(1, false, kSword, 0, 0, 1), MakeExchange(3, false, 300)},
                            {"27/1", "27/3", "27/4", "27/5"}};
    kScripts["party"] = {{CRecord(77).U32(s.dwPlayerVID).Done()}, {"73", "74"}};
    kScripts["guild"] = {
        {MakeGuildInfo({.wMemberCount = 2,
                        .wMaxMemberCount = 10,
                        .dwGuildID = kGuildID,
                        .dwMasterPID = kMainPID,
                        .dwExperience = 1200,
                        .byLevel = 3,
                        .strName = "Guild",
                        .dwMoney = 5000}),
         MakeGuildMemberList({{.dwPID = kMainPID, .byGrade = 1, .byLevel = 15, .strName = "Vesk"},
                              {.dwPID = kFriendPID, .byGrade = 2, .byLevel = 20, .strName = "Wanderer"}}),
         // The name before the character joins the guild: its label shows the guild by name.
         MakeGuildNames({{kGuildID, "Guild"}}), MakeMainUpdate(0)},
        {"80/8"}};
    kScripts["quest"] = {
        {MakeQuestInfo({.wIndex = 1, .iBegin = 1, .strTitle = "The Sealed Letter"}), MakeScript(0, strDialogue)},
        {"29"}};
    kScripts["safebox"] = {{MakeItemSet(kInventory, 6, Item(kPotion)), MakeSafeboxOpen(1),
                            MakeSafeboxSet(0, Item(kSword)), MakeSafeboxMoney(1000), MakeMall(122, 1),
                            MakeMallSet(0, Item(kMallPotion))},
                           {"70", "71", "69"}};
    kScripts["messenger"] = {{MakeMessengerList({{1, "Wanderer"}, {0, "Hermit"}}), MakeMessengerLogin("Hermit", true),
                              MakeMessengerLogin("Wanderer", false), MakeWhisper(0, "Hermit", "Safe travels!")},
                             {"67/1", "19"}};
    kScripts["points"] = {
        {MakePointChange(s.dwMainVID, kPointGold, 500, kStartGold + 500), MakeAddAffect(200, 0, 15, 60)}, {}};
    // The target first: a hit on it shows the target's digits.
    kScripts["damage"] = {{MakeTarget(s.dwMonsterVID, 60), MakeDamage(s.dwMonsterVID, 1, 1234)}, {}};
    kScripts["effect"] = {{}, {}};
    kScripts["skill"] = {
        {MakeSkillLevels({kSkill, kTargetSkill}, 5), MakeCreateFly(kFlyIndex, s.dwMonsterVID, s.dwMainVID)}, {}};
    // The SP the skill needs; the client sends its use on the monster.
    kScripts["skilluse"] = {{MakePointChange(s.dwMainVID, kPointSP, 200, 200)}, {std::to_string(kUseSkill)}};
    // A rod in the main character's hands; the client casts (a bite, then the catch) and reels in.
    kScripts["fishing"] = {{MakeMainUpdate(uint16_t(kRod))}, {std::to_string(kFishing)}};
    kScripts["texttail"] = {{}, {std::to_string(kChat)}};
    kScripts["sound"] = {{}, {}};
    // The loading phase at the second place; the game phase's answer to the new entry brings the main character there.
    kScripts["warp"] = {{MakePhase(4), MakeMainCharacter(s.dwMainVID, 0, s.strCharacter, kWarpX, kWarpY)}, {"10"}};
    kScripts["minimap"] = {{MakeNPCList({{0, "General Store", s.lx - 350, s.ly + 350}, {1, "Gate", s.lx + 900, s.ly}})},
                           {}};
    return kScripts;
}

const std::map<std::string, SStepScript>& StepScripts()
{
    static const std::map<std::string, SStepScript> s_kScripts = MakeStepScripts();
    return s_kScripts;
}
// The server's answer to a client packet of a step, and the record's line for it.
// uNth counts the packets of the same kind the step got before this one.
std::vector<TPacket> AnswerTo(const SReceived& c_rkPacket, std::string* pstrLine, size_t uNth = 0)
{
    const SDemoScenario& s = c_kCast;
    const std::vector<uint8_t>& b = c_rkPacket.bytes;
    const std::string strKey = Key(c_rkPacket);
    auto record = [pstrLine](const std::string& c_rLine) { *pstrLine = c_rLine; };
    std::vector<TPacket> answers;
    struct SSender
    {
        std::vector<TPacket>& rkTo;
        void Send(TPacket packet) { rkTo.push_back(std::move(packet)); }
        void Send(std::span<const uint8_t> bytes) { rkTo.emplace_back(bytes.begin(), bytes.end()); }
    } rkConnection{answers};

    if (strKey == "4")
    {
        const std::string strName(b.begin() + 2,
                                  std::find(b.begin() + 2, b.begin() + std::min<size_t>(b.size(), 27), 0));
        record("create in slot " + std::to_string(U8(b, 1)) + ": " + strName);
        rkConnection.Send(MakeCreateSuccess(U8(b, 1), strName, U8(b, 27)));
    }
    else if (strKey == "5")
    {
        record("delete slot " + std::to_string(U8(b, 1)));
        const uint8_t packet[2] = {10, U8(b, 1)};
        rkConnection.Send(packet);
    }
    else if (strKey == "50/1")
    {
        const uint8_t byCell = U8(b, 3);
        record("buy cell " + std::to_string(byCell));
        const uint32_t dwVnum = byCell == 0 ? kPotion : kSword;
        rkConnection.Send(MakeItemSet(kInventory, 5, Item(dwVnum)));
        rkConnection.Send(MakePointChange(s.dwMainVID, kPointGold, -50, kStartGold - 50));
    }
    else if (strKey == "50/2")
    {
        record("sell cell " + std::to_string(U8(b, 2)));
        rkConnection.Send(MakeItemSet(kInventory, U8(b, 2), Item(0)));
        rkConnection.Send(MakePointChange(s.dwMainVID, kPointGold, 25, kStartGold - 25));
    }
    else if (strKey == "50/0")
    {
        record("shop closed");
        rkConnection.Send(MakeShopEnd());
    }
    else if (strKey == "27/1")
    {
        record("offer cell " + std::to_string(U16(b, 8)) + " at " + std::to_string(U8(b, 6)));
        rkConnection.Send(MakeExchange(1, true, kPotion, 0, U8(b, 6), 1));
    }
    else if (strKey == "27/3")
    {
        record("offer money " + std::to_string(U32(b, 2)));
        rkConnection.Send(MakeExchange(3, true, U32(b, 2)));
    }
    else if (strKey == "27/4")
    {
        record("accept");
        rkConnection.Send(MakeExchange(4, true, 1));
        rkConnection.Send(MakeExchange(4, false, 1));
    }
    else if (strKey == "27/5")
    {
        record("close");
        rkConnection.Send(MakeExchange(5, true, 0));
    }
    else if (strKey == "73")
    {
        record("invitation answered " + std::to_string(U8(b, 5)));
        rkConnection.Send(MakePartyAdd(kMainPID, s.strCharacter));
        rkConnection.Send(MakePartyLink(91, kMainPID, s.dwMainVID));
        rkConnection.Send(MakePartyAdd(kFriendPID, "Wanderer"));
        rkConnection.Send(MakePartyLink(91, kFriendPID, s.dwPlayerVID));
        rkConnection.Send(MakePartyUpdate(kFriendPID, 1, 75));
    }
    else if (strKey == "74")
    {
        record("leave " + std::to_string(U32(b, 1)));
        rkConnection.Send(MakePartyLink(92, kFriendPID, s.dwPlayerVID));
        rkConnection.Send(CRecord(80).U32(kFriendPID).Done());
        rkConnection.Send(MakePartyLink(92, kMainPID, s.dwMainVID));
    }
    else if (strKey == "80/8")
    {
        record("grade of " + std::to_string(U32(b, 2)) + " to " + std::to_string(U8(b, 6)));
        rkConnection.Send(MakeGuildMemberGrade(U32(b, 2), U8(b, 6)));
    }
    else if (strKey == "29")
    {
        // The record keeps the reply: the tour's check reads its lines off the screenshot.
        const std::string strReply = "[LETTER]The storekeeper will be glad of it.[ENTER][DONE]";
        record("answer " + std::to_string(U8(b, 1)) + ", the reply " + strReply);
        rkConnection.Send(MakeScript(0, strReply));
    }
    else if (strKey == "70")
    {
        record("put cell " + std::to_string(U16(b, 3)) + " into " + std::to_string(U8(b, 1)));
        rkConnection.Send(MakeSafeboxSet(U8(b, 1), Item(kPotion)));
        rkConnection.Send(MakeItemSet(kInventory, U16(b, 3), Item(0)));
    }
    else if (strKey == "71")
    {
        record("take " + std::to_string(U8(b, 1)) + " to cell " + std::to_string(U16(b, 3)));
        const uint8_t packet[2] = {86, U8(b, 1)};
        rkConnection.Send(packet);
        rkConnection.Send(MakeItemSet(kInventory, U16(b, 3), Item(kSword)));
    }
    else if (strKey == "69")
    {
        record("mall take " + std::to_string(U8(b, 1)) + " to cell " + std::to_string(U16(b, 3)));
        rkConnection.Send(MakeMall(129, U8(b, 1)));
        rkConnection.Send(MakeItemSet(kInventory, U16(b, 3), Item(kMallPotion)));
    }
    else if (strKey == "67/1")
    {
        const std::string strName(b.begin() + 2, std::find(b.begin() + 2, b.end(), 0));
        record("add friend " + strName);
        rkConnection.Send(MakeMessengerList({{0, strName}}));
    }
    else if (strKey == "10")
    {
        // The game login's own answer brings the cast back where the visit began; the main character goes to the
        // place of the warp.
        record("entered again at " + std::to_string(kWarpX) + " " + std::to_string(kWarpY));
        rkConnection.Send(MakeCharacterDelete(s.dwMainVID));
        rkConnection.Send(MakeCharacterAdd({.dwVID = s.dwMainVID, .lx = kWarpX, .ly = kWarpY, .byType = 6}));
        rkConnection.Send(
            MakeCharacterInfo({.dwVID = s.dwMainVID, .strName = s.strCharacter, .byEmpire = 1, .dwLevel = 15}));
    }
    else if (strKey == std::to_string(kUseSkill))
    {
        record("skill " + std::to_string(U32(b, 1)) + " on " + std::to_string(U32(b, 5)));
    }
    else if (strKey == std::to_string(kFishing) && uNth == 0)
    {
        record("cast at " + std::to_string(U8(b, 1) * 5));
        rkConnection.Send(MakeFishing(0, s.dwMainVID, U8(b, 1)));
        rkConnection.Send(MakeFishing(5, kPotion));
        rkConnection.Send(MakeFishing(2, s.dwMainVID));
    }
    else if (strKey == std::to_string(kFishing))
    {
        record("reel in");
        rkConnection.Send(MakeFishing(3, s.dwMainVID));
        rkConnection.Send(MakeFishing(1, s.dwMainVID));
        rkConnection.Send(MakeFishing(5, kPotion));
        rkConnection.Send(MakeMainUpdate(0));
    }
    else if (strKey == "19")
    {
        record("whisper");
    }
    else if (strKey == std::to_string(kChat))
    {
        record("chat");
    }
    return answers;
}

} // namespace

const std::vector<std::string>& GetTourSteps()
{
    static const std::vector<std::string> s_kSteps = {
        "select", "walk",   "shop",  "exchange", "party",    "guild", "quest", "safebox", "messenger", "points",
        "damage", "effect", "skill", "skilluse", "texttail", "sound", "warp",  "fishing", "minimap"};
    return s_kSteps;
}

std::vector<TPacket> MakeTourSession()
{
    // What the client sends for each packet a step waits for, as the tour's script sends it.
    const std::map<std::string, TPacket> c_kClientPackets = {
        {"50/1", {50, 1, 1, 0}},
        {"50/2", {50, 2, 5}},
        {"50/0", {50, 0}},
        {"27/1", {27, 1, 0, 0, 0, 0, 0, kInventory, 3, 0}},
        {"27/3", {27, 3, 100, 0, 0, 0, 0, 0, 0, 0}},
        {"27/4", {27, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"27/5", {27, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"73", {73, 0xD3, 0x07, 0, 0, 1}},
        {"74", {74, 0x59, 0x1B, 0, 0}},
        {"80/8", {80, 8, 0x5A, 0x1B, 0, 0, 3}},
        {"29", {29, 1}},
        {"70", {70, 1, kInventory, 6, 0}},
        {"71", {71, 0, kInventory, 7, 0}},
        {"69", {69, 0, kInventory, 8, 0}},
        {"67/1", {67, 1, 'P', 'i', 'l', 'g', 'r', 'i', 'm', 0}},
        {std::to_string(kFishing), {kFishing, 18}},
    };
    SDemoScenario kScenario;
    std::vector<TPacket> kPackets = MakeDemoEnterScript(kScenario);
    kPackets.push_back(MakePointChange(kScenario.dwMainVID, kPointGold, kStartGold, kStartGold));
    for (const std::string& c_rStep : GetTourSteps())
    {
        // The session stays in the game phase: the warp's loading phase is left out.
        if (c_rStep == "warp")
            continue;
        const SStepScript& c_rkScript = StepScripts().at(c_rStep);
        kPackets.insert(kPackets.end(), c_rkScript.opening.begin(), c_rkScript.opening.end());
        for (const std::string& c_rExpected : c_rkScript.expected)
        {
            const auto it = c_kClientPackets.find(c_rExpected);
            if (it == c_kClientPackets.end())
                continue;
            std::string strLine;
            const std::vector<TPacket> kAnswers = AnswerTo({.header = it->second[0], .bytes = it->second}, &strLine);
            kPackets.insert(kPackets.end(), kAnswers.begin(), kAnswers.end());
        }
    }
    return kPackets;
}

namespace
{
// The mark server's table and first block: the guild's mark is the first of the page, a plain colour.
SMarkScenario MakeMarkScenario()
{
    SMarkScenario kScenario;
    kScenario.marks = {{kGuildID, kMarkID}};
    std::vector<uint8_t>& rBlock = kScenario.blocks[{0, 0}];
    rBlock.resize(c_markBlockBytes);
    for (size_t i = 0; i < rBlock.size(); i += 4)
        rBlock[i] = 0x30, rBlock[i + 1] = 0xA0, rBlock[i + 2] = 0xE0, rBlock[i + 3] = 0xFF;
    return kScenario;
}
} // namespace

CTourServer::CTourServer()
    : m_kDemo(
          [this]
          {
              SDemoScenario kScenario;
              kScenario.extraEnterScript = {MakePointChange(kScenario.dwMainVID, kPointGold, kStartGold, kStartGold)};
              kScenario.fnOnGamePacket = [this](CServerConnection& rkConnection, const SReceived& c_rkPacket)
              { return OnGamePacket(rkConnection, c_rkPacket); };
              return kScenario;
          }())
{
    m_kMark.SetOnAccept([kScenario = MakeMarkScenario()](CServerConnection& rkConnection)
                        { PlayMarkServer(rkConnection, kScenario); });
}

bool CTourServer::IsComplete() const
{
    return !m_isFailed && m_isEnded && m_kCompleted == GetTourSteps();
}

bool CTourServer::OnGamePacket(CServerConnection& rkConnection, const SReceived& c_rkPacket)
{
    const std::vector<uint8_t>& c_rBytes = c_rkPacket.bytes;
    // The select phase's step starts with the first character created.
    if (c_rkPacket.header == kCreate && m_kStep.strName.empty() && m_kCompleted.empty())
        BeginStep(rkConnection, "select");
    if (c_rkPacket.header == kChat && c_rBytes.size() > 4)
    {
        const std::string strText(c_rBytes.begin() + 4, std::find(c_rBytes.begin() + 4, c_rBytes.end(), uint8_t(0)));
        if (strText.rfind("/tour ", 0) == 0)
        {
            EndStep();
            const std::string strName = strText.substr(6);
            if (strName == "end")
            {
                m_isEnded = true;
                for (const std::string& c_rStep : GetTourSteps())
                    if (std::find(m_kCompleted.begin(), m_kCompleted.end(), c_rStep) == m_kCompleted.end())
                        m_kDemo.Record("tour step " + c_rStep + ": NEVER ASKED");
                m_kDemo.Record(IsComplete() ? "tour: every step complete" : "tour: INCOMPLETE");
            }
            else
                BeginStep(rkConnection, strName);
            return true;
        }
    }
    if (m_kStep.strName.empty())
        return false;
    const std::string strKey = Key(c_rkPacket);
    m_kStep.kSeen.push_back(strKey);
    // Only what the step waits for gets the tour's answer; the rest is the demo's.
    if (std::find(m_kStep.kExpected.begin(), m_kStep.kExpected.end(), strKey) == m_kStep.kExpected.end())
        return false;
    std::string strLine;
    const size_t uNth = size_t(std::count(m_kStep.kSeen.begin(), m_kStep.kSeen.end(), strKey)) - 1;
    const std::vector<TPacket> kAnswers = AnswerTo(c_rkPacket, &strLine, uNth);
    // The client's act before what answers it: the record says what the server sent after the act.
    if (!strLine.empty())
        m_kDemo.Record("tour " + m_kStep.strName + ": " + strLine);
    for (const TPacket& c_rkAnswer : kAnswers)
    {
        rkConnection.Send(c_rkAnswer);
        m_kDemo.RecordSent(c_rkAnswer);
    }
    if (strLine.empty())
        return false;
    // The chat line of the text tail step goes on to the demo too: its echo and the item it drops.
    return c_rkPacket.header != kChat;
}

void CTourServer::BeginStep(CServerConnection& rkConnection, const std::string& c_rstrName)
{
    const auto it = StepScripts().find(c_rstrName);
    if (it == StepScripts().end())
    {
        m_isFailed = true;
        m_kDemo.Record("tour step " + c_rstrName + ": UNKNOWN");
        return;
    }
    m_kStep = {c_rstrName, it->second.expected, {}};
    m_kDemo.Record("tour step " + c_rstrName + ": begins");
    for (const TPacket& c_rkPacket : it->second.opening)
    {
        rkConnection.Send(c_rkPacket);
        m_kDemo.RecordSent(c_rkPacket);
    }
}

void CTourServer::EndStep()
{
    if (m_kStep.strName.empty())
        return;
    std::string strMissing;
    for (const std::string& c_rExpected : m_kStep.kExpected)
        if (std::find(m_kStep.kSeen.begin(), m_kStep.kSeen.end(), c_rExpected) == m_kStep.kSeen.end())
            strMissing += " " + c_rExpected;
    // The guild's mark goes to the mark server, on a connection of its own.
    if (m_kStep.strName == "guild")
    {
        size_t uUploads = 0;
        for (size_t i = 0; i < m_kMark.GetConnectionCount(); ++i)
            uUploads += m_kMark.GetConnection(i).Count(kMarkUpload);
        if (uUploads == 0)
            strMissing += " mark/" + std::to_string(kMarkUpload);
        else
            m_kDemo.Record("tour guild: mark uploaded");
    }
    if (strMissing.empty())
    {
        m_kCompleted.push_back(m_kStep.strName);
        m_kDemo.Record("tour step " + m_kStep.strName + ": complete");
    }
    else
    {
        m_isFailed = true;
        m_kDemo.Record("tour step " + m_kStep.strName + ": MISSING packets" + strMissing);
    }
    m_kStep = {};
}

} // namespace testserver
