/*
 * Sends a client random game traffic, about a quarter of it hostile, and counts how the connection
 * fares. The traffic source draws bursts from one seeded generator and remembers the actors and
 * ground items its valid records announced, so that later records can name them; each record
 * carries the effect it should have on the connection. The server plays the game login on every
 * accepted connection and, once the client has entered the game, sends at most one burst per step.
 * A burst ends in a ping and the next one waits for the pong, unless a record that breaks the
 * framing ends the session. All sessions share one traffic source, whose live sets are emptied
 * when a session enters the game.
 */
#include "tools/testserver/Soak.h"

#include "tools/testserver/Wire.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace testserver
{
namespace
{
constexpr uint8_t kHeaderChat = 4;
constexpr uint8_t kHeaderWhisper = 34;
constexpr uint8_t kHeaderScript = 45;
constexpr uint8_t kHeaderPong = 254;
constexpr uint8_t kHeaderEnterGame = 10;
constexpr size_t kWhisperHead = 29;
constexpr size_t kNameField = 25; // the name of a character's additional information
// Live actors and ground items the valid traffic keeps at most.
constexpr size_t kMaxLive = 24;
// A ping the client has not answered after this many steps ends the session as a fault.
constexpr int kPongSteps = 3000;

// A row of the tables below. The hostile kinds build their records from these sizes, so a wrong
// size would give a record another effect on the stream than the one it is labelled with.
struct SHeader
{
    uint8_t header;
    uint16_t size; // fixed: the whole packet; dynamic: the head
};

// Length-field records of the game phase and their heads (the pack key blocks stay out: they would re-key the packs).
constexpr std::array<SHeader, 12> c_akDynamic{
    {{4, 9}, {5, 3}, {34, 29}, {38, 4}, {40, 3}, {45, 6}, {74, 4}, {75, 4}, {81, 6}, {110, 4}, {115, 5}, {130, 3}}};

// Fixed records of the game phase. Left out: adds of actors and ground items (random ones would pile up for good),
// the ping (its pong is the soak's clock), the server move (it names an address to connect to), and the phase, key
// agreement and handshake records.
constexpr auto c_akFixed = std::to_array<SHeader>(
    {{2, 5},     {3, 24},   {13, 5},   {14, 5},  {16, 1021}, {17, 17},  {18, 7},   {19, 37},   {20, 66},  {21, 75},
     {22, 16},   {25, 62},  {27, 5},   {28, 4},  {29, 2},    {30, 3},   {31, 30},  {36, 11},   {39, 38},  {41, 10},
     {42, 71},   {43, 6},   {46, 74},  {61, 18}, {62, 9},    {63, 6},   {69, 17},  {70, 10},   {71, 17},  {72, 256},
     {76, 1531}, {77, 5},   {78, 30},  {79, 21}, {80, 5},    {82, 1},   {83, 2},   {84, 5},    {85, 75},  {86, 2},
     {87, 1},    {88, 2},   {89, 7},   {91, 9},  {92, 9},    {95, 59},  {99, 687}, {106, 5},   {111, 6},  {112, 2},
     {114, 6},   {117, 37}, {119, 60}, {121, 2}, {122, 2},   {123, 13}, {124, 5},  {125, 43},  {126, 22}, {127, 6},
     {128, 75},  {129, 2},  {131, 27}, {132, 2}, {134, 10},  {135, 10}, {136, 56}, {208, 133}, {209, 5}});

// Headers the client's table does not know.
constexpr std::array<uint8_t, 8> c_abUnknown{{12, 23, 47, 60, 100, 140, 200, 240}};

// Dialogue scripts: commands with missing, broken, huge or negative arguments, unclosed brackets and format
// conversions in the texts.
constexpr std::array<const char*, 24> c_aszScripts{{
    "[LETTER]",
    "[DELAY value;999999999]hello[ENTER][DONE]",
    "[DELAY value;-5][WAIT][NEXT]",
    "[QUESTION a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t;u;v;w;x;y;z]",
    "[QUESTION]",
    "[QUESTION 1;%s%s%n%d]",
    "%s%s%s%n%n%d%x%p[ENTER]%%[ENTER]",
    "[COLOR r;2.5|g;-1|b;nan][ENTER]",
    "[COLOR",
    "[",
    "]]]][[[[",
    "[RUN_CINEMA value;../../etc/passwd]",
    "[RUN_CINEMA value;/abs/path]",
    "[RUN_CINEMA value;c:scene]",
    "[IMAGE src;../../../x.tga|x;-99999|y;99999]",
    "[ADDMAPSIGNAL 4294967295;4294967295][CLEARMAPSIGNAL]",
    "[SETMSGPOS 2147483647;-2147483648][ADJMSGPOS -1;-1]",
    "[QUESTBUTTON idx;-1|name;%s][QUESTBUTTON_CLOSE idx;99999]",
    "[ITEM value;4294967295][MOB value;-1][SELECT_ITEM]",
    "[WINDOW_SIZE width;-1|height;99999999]",
    "[INPUT][CONFIRM_WAIT timeout;-1][END_CONFIRM_WAIT]",
    "[INSERT_IMAGE image_type;99|idx;-7|title;%n]",
    "[TEXT_HORIZONTAL_ALIGN_CENTER][TITLE_IMAGE src;][DUNGEON_RESULT a;b;c]",
    "[SET_CAMERA 1;2;3][BLEND_CAMERA][RESTORE_CAMERA][FADE_OUT][FADE_IN][WHITE_OUT][WHITE_IN][SLEEP value;-1]",
}};

// Next draws a kind from 0 to HOSTILE_KIND_COUNT - 1, so a new kind belongs before the count.
// HOSTILE_RANDOM_BODY has no case of its own in Hostile and lands in the default, as would a new
// kind left without a case.
enum EHostile
{
    HOSTILE_CUT_SHORT,
    HOSTILE_BELOW_HEAD,
    HOSTILE_AT_BUFFER_LIMIT,
    HOSTILE_UNKNOWN_HEADER,
    HOSTILE_COUNT_BEYOND,
    HOSTILE_OUT_OF_RANGE,
    HOSTILE_TEXTS,
    HOSTILE_VID_BURST,
    HOSTILE_CHAT_FLOOD,
    HOSTILE_GROUND_FLOOD,
    HOSTILE_SCRIPT,
    HOSTILE_RANDOM_BODY,
    HOSTILE_KIND_COUNT,
};

// Writes the length low byte first: 300 (0x012C) goes as 2C 01. The value is not compared with the
// packet's real size, which is what lets a hostile record lie about it. The packet must hold at
// least three bytes, and bits above the sixteenth are lost.
void PutLength(TPacket& rPacket, size_t uLength)
{
    rPacket[1] = uint8_t(uLength);
    rPacket[2] = uint8_t(uLength >> 8);
}

// A length-field record around the body: header, total length, body.
TPacket Dynamic(uint8_t header, const std::vector<uint8_t>& c_rBody)
{
    TPacket packet(3 + c_rBody.size());
    packet[0] = header;
    std::copy(c_rBody.begin(), c_rBody.end(), packet.begin() + 3);
    // The total counts the header and the length field themselves, so an empty body gives 3. A
    // body may hold at most 65,532 bytes before the length wraps.
    PutLength(packet, packet.size());
    return packet;
}

// The six bytes ahead of the text and the three that Dynamic adds make the head of 9 in
// c_akDynamic. Without the terminator, only the record's length tells where the text ends.
TPacket Chat(uint8_t byType, uint32_t dwVID, const std::string& c_rText, bool isTerminated = true)
{
    std::vector<uint8_t> body{byType, uint8_t(dwVID), uint8_t(dwVID >> 8), uint8_t(dwVID >> 16), uint8_t(dwVID >> 24),
                              1};
    body.insert(body.end(), c_rText.begin(), c_rText.end());
    if (isTerminated)
        body.push_back(0);
    return Dynamic(kHeaderChat, body);
}

TPacket Script(uint8_t bySkin, const std::string& c_rText, bool isTerminated)
{
    std::vector<uint8_t> body{bySkin, 0, 0};
    body.insert(body.end(), c_rText.begin(), c_rText.end());
    if (isTerminated)
        body.push_back(0);
    // The script's own size leaves out the three bytes before it but counts the terminator: a
    // terminated "[" gives a body of 5, a source size of 2 and a packet of 8.
    const size_t uSource = body.size() - 3;
    body[1] = uint8_t(uSource);
    body[2] = uint8_t(uSource >> 8);
    return Dynamic(kHeaderScript, body);
}

// The effect comes last here, unlike in the record itself, so that valid traffic can leave it at
// InStep.
SSoakRecord Record(TPacket bytes, bool isHostile, const char* c_szKind, ESoakEffect eEffect = ESoakEffect::InStep)
{
    return {std::move(bytes), isHostile, eEffect, c_szKind};
}
} // namespace

// The generator is seeded only here. Restart leaves it alone, so a later session goes on with
// further draws instead of repeating the first one's.
CSoakTraffic::CSoakTraffic(uint32_t dwSeed, uint32_t dwMainVID, int32_t lx, int32_t ly)
    : m_random(dwSeed), m_dwMainVID(dwMainVID), m_lx(lx), m_ly(ly)
{
}

// A client that has just entered the game knows none of the earlier actors and items. Without
// this, valid deletes and moves would name things it was never told of. The VID counter runs on.
void CSoakTraffic::Restart()
{
    m_kLiveVIDs.clear();
    m_kGroundVIDs.clear();
}

std::vector<uint8_t> CSoakTraffic::RandomBytes(size_t uSize)
{
    std::vector<uint8_t> bytes(uSize);
    for (uint8_t& b : bytes)
        b = uint8_t(m_random());
    return bytes;
}

// Counts up from the last VID and goes back to 100 at the limit: with a main VID of 900001 the
// highest one given is 899000. The subtraction is unsigned, so the main VID must lie well above
// 1100. Numbers come round again after the wrap.
uint32_t CSoakTraffic::NewVID()
{
    // VIDs of the soak's own actors stay clear of the main character's.
    if (++m_dwNextVID >= m_dwMainVID - 1000)
        m_dwNextVID = 100;
    return m_dwNextVID;
}

// Picks a random member of the live set. When the set is empty it makes up a new VID without
// adding it, so callers whose record must name a known actor check the set first.
uint32_t CSoakTraffic::LiveVID()
{
    if (m_kLiveVIDs.empty())
        return NewVID();
    auto it = m_kLiveVIDs.begin();
    std::advance(it, Uniform(0, int(m_kLiveVIDs.size()) - 1));
    return *it;
}

// One draw in four each: a value at the edge of the signed or unsigned range, the main character,
// a live actor, or any number at all.
uint32_t CSoakTraffic::HostileVID()
{
    static constexpr std::array<uint32_t, 5> c_adwVIDs{0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
    switch (Uniform(0, 3))
    {
    case 0:
        return c_adwVIDs[size_t(Uniform(0, int(c_adwVIDs.size()) - 1))];
    case 1:
        return m_dwMainVID;
    case 2:
        return LiveVID();
    default:
        return AnyU32();
    }
}

// Lower-case letters only, so the text holds no zero byte, bracket or percent sign unless a caller
// adds one.
std::string CSoakTraffic::Text(size_t uSize)
{
    std::string text(uSize, ' ');
    for (char& c : text)
        c = char(Uniform('a', 'z'));
    return text;
}

std::vector<SSoakRecord> CSoakTraffic::Next()
{
    // About one burst in four is hostile.
    if (Uniform(0, 3) != 0)
        return Valid();
    // Three of the twelve kinds end the session (cut short, length below head, unknown header), so
    // about one burst in sixteen does: a quarter of the bursts, times 3/12.
    return Hostile(Uniform(0, HOSTILE_KIND_COUNT - 1));
}

// One burst that fits what was sent before it: moves and deletes name only members of the live
// sets, which are updated along with the records. The result may be empty, for instance a move
// with no live actor; the server then sends just the ping.
std::vector<SSoakRecord> CSoakTraffic::Valid()
{
    std::vector<SSoakRecord> records;
    auto near = [this](int32_t l) { return l + Uniform(-2000, 2000); };
    switch (Uniform(0, 5))
    {
    case 0: // an actor comes (a player or NPC with its additional information)
    {
        // At the cap an arrival becomes a departure, which keeps the client's number of actors
        // bounded however long the session runs.
        if (m_kLiveVIDs.size() >= kMaxLive)
        {
            const uint32_t dwVID = LiveVID();
            m_kLiveVIDs.erase(dwVID);
            records.push_back(Record(MakeCharacterDelete(dwVID), false, "delete"));
            break;
        }
        const uint32_t dwVID = NewVID();
        const bool isMonster = Uniform(0, 1) == 0;
        m_kLiveVIDs.insert(dwVID);
        // The add goes before the information, which describes an actor by the VID the add
        // introduced.
        records.push_back(Record(MakeCharacterAdd({.dwVID = dwVID,
                                                   .fRotation = float(Uniform(0, 359)),
                                                   .lx = near(m_lx),
                                                   .ly = near(m_ly),
                                                   .byType = uint8_t(isMonster ? 0 : 6),
                                                   .wRace = uint16_t(isMonster ? 101 : 0)}),
                                 false, "add"));
        if (!isMonster)
            records.push_back(Record(MakeCharacterInfo({.dwVID = dwVID,
                                                        .strName = "Soak" + std::to_string(dwVID),
                                                        .byEmpire = uint8_t(Uniform(1, 3)),
                                                        .dwLevel = uint32_t(Uniform(1, 99))}),
                                     false, "info"));
        break;
    }
    case 1: // moves
        for (int i = Uniform(1, 4); i > 0 && !m_kLiveVIDs.empty(); --i)
            records.push_back(Record(MakeCharacterMove({.byFunc = uint8_t(Uniform(0, 1)),
                                                        .byRotation = uint8_t(Uniform(0, 71)),
                                                        .dwVID = LiveVID(),
                                                        .lx = near(m_lx),
                                                        .ly = near(m_ly),
                                                        .dwTime = uint32_t(Uniform(0, 100000)),
                                                        .dwDuration = uint32_t(Uniform(0, 2000))}),
                                     false, "move"));
        break;
    case 2: // an actor goes
        // On an empty set LiveVID would invent a VID, and this would delete an actor that never
        // came.
        if (!m_kLiveVIDs.empty())
        {
            const uint32_t dwVID = LiveVID();
            m_kLiveVIDs.erase(dwVID);
            records.push_back(Record(MakeCharacterDelete(dwVID), false, "delete"));
        }
        break;
    case 3: // chat from an actor or the system
        // VID 0 stands for no speaker: always when nobody is live, otherwise one time in three.
        records.push_back(
            Record(Chat(uint8_t(Uniform(0, 1) ? kChatTalking : kChatInfo),
                        m_kLiveVIDs.empty() || Uniform(0, 2) == 0 ? 0 : LiveVID(), Text(size_t(Uniform(1, 60)))),
                   false, "chat"));
        break;
    case 4: // a ground item comes or goes
        // When the set is full the first test fails, so an item goes. When it is empty and the
        // draw asks for a removal, nothing is sent.
        if (m_kGroundVIDs.size() < kMaxLive && Uniform(0, 1) == 0)
        {
            // Actors and ground items draw from the same counter; the offset keeps their numbers
            // apart, so counter value 101 becomes 0x10000065.
            const uint32_t dwVID = NewVID() + 0x10000000;
            m_kGroundVIDs.insert(dwVID);
            records.push_back(Record(MakeItemGroundAdd(near(m_lx), near(m_ly), 0, dwVID, 27001), false, "ground add"));
        }
        else if (!m_kGroundVIDs.empty())
        {
            // The VID is copied out first because the erase destroys the element it is read from.
            const uint32_t dwVID = *m_kGroundVIDs.begin();
            m_kGroundVIDs.erase(m_kGroundVIDs.begin());
            records.push_back(Record(MakeItemGroundDel(dwVID), false, "ground del"));
        }
        break;
    default: // points of the main character
        records.push_back(
            Record(MakePointChange(m_dwMainVID, uint8_t(Uniform(1, 10)), Uniform(-100, 100), Uniform(0, 100000)), false,
                   "points"));
        break;
    }
    return records;
}

// Builds one burst of the given kind. The kinds that break the framing add a single record with a
// drop effect, since the server stops sending at such a record. The others stay in step and take
// away the actors and ground items they add, so the live sets need no entry for them.
std::vector<SSoakRecord> CSoakTraffic::Hostile(int iKind)
{
    std::vector<SSoakRecord> records;
    auto add = [&](TPacket bytes, const char* c_szKind, ESoakEffect eEffect = ESoakEffect::InStep)
    { records.push_back(Record(std::move(bytes), true, c_szKind, eEffect)); };
    // Drawn on every call, also for the kinds that do not use it.
    const SHeader c_kDynamic = c_akDynamic[size_t(Uniform(0, int(c_akDynamic.size()) - 1))];

    switch (iKind)
    {
    case HOSTILE_CUT_SHORT:
    {
        // A record that stops part way; the connection ends behind it.
        TPacket packet = Uniform(0, 1) ? MakeCharacterAdd({.dwVID = NewVID(), .byType = 0, .wRace = 101})
                                       : Chat(kChatTalking, 0, Text(40));
        // Keeps at least one byte and loses at least one, so the record is never whole: the chat
        // of 40 letters is 50 bytes and goes out as 1 to 49.
        packet.resize(size_t(Uniform(1, int(packet.size()) - 1)));
        add(std::move(packet), "cut short", ESoakEffect::ServerDrop);
        break;
    }
    case HOSTILE_BELOW_HEAD:
    {
        TPacket packet = RandomBytes(c_kDynamic.size);
        packet[0] = c_kDynamic.header;
        // Any length from 0 to one less than the head: 0 to 8 for chat, whose head is 9. The
        // client cannot frame such a record and is expected to close.
        PutLength(packet, size_t(Uniform(0, c_kDynamic.size - 1)));
        add(std::move(packet), "length below head", ESoakEffect::ClientDrop);
        break;
    }
    case HOSTILE_AT_BUFFER_LIMIT:
    {
        // A 16-bit length cannot pass the client's 64 KiB receive buffer: the longest ones fill it to the brim.
        std::vector<uint8_t> body = RandomBytes(size_t(Uniform(60000, 0xFFFF) - 3));
        if (c_kDynamic.header == kHeaderChat)
            body[0] = kChatTalking;
        // Dynamic adds back the three bytes taken off the drawn size, so the total is 60,000 to
        // 65,535 and still fits the length field.
        add(Dynamic(c_kDynamic.header, body), "length at the buffer's limit");
        break;
    }
    case HOSTILE_UNKNOWN_HEADER:
    {
        // The client cannot know how long a record with an unknown header is, so whatever follows
        // the first byte is noise and the connection has to end.
        TPacket packet = RandomBytes(size_t(Uniform(1, 40)));
        packet[0] = c_abUnknown[size_t(Uniform(0, int(c_abUnknown.size()) - 1))];
        add(std::move(packet), "unknown header", ESoakEffect::ClientDrop);
        break;
    }
    case HOSTILE_COUNT_BEYOND:
    {
        // The head's counts and sizes are random, the body short or empty.
        std::vector<uint8_t> body = RandomBytes(size_t(c_kDynamic.size - 3 + Uniform(0, 12)));
        if (c_kDynamic.header == kHeaderChat && !body.empty())
            body[0] = kChatTalking; // a command line could ask the client to quit
        // The outer length is true, the head's size plus 0 to 12, so a whisper takes 29 to 41
        // bytes. Only the values inside are wrong, and the stream must stay in step.
        add(Dynamic(c_kDynamic.header, body), "count beyond packet");
        break;
    }
    case HOSTILE_OUT_OF_RANGE:
    {
        // One random item serves the item, safebox and exchange records, each with its own random
        // cell.
        SItemRecord kItem{.dwVnum = AnyU32(), .byCount = uint8_t(m_random())};
        add(MakeItemSet(uint8_t(Uniform(0, 255)), uint16_t(Uniform(0, 0xFFFF)), kItem, 1), "item cell");
        add(MakeSafeboxSet(uint8_t(Uniform(0, 255)), kItem), "safebox cell");
        add(MakeSafeboxOpen(uint8_t(Uniform(0, 255))), "safebox rows");
        add(MakePointChange(HostileVID(), uint8_t(Uniform(0, 255)), int32_t(AnyU32()), int32_t(AnyU32())),
            "point type");
        add(MakeExchange(uint8_t(Uniform(0, 20)), Uniform(0, 1) == 0, AnyU32(), uint8_t(Uniform(0, 255)),
                         uint16_t(Uniform(0, 0xFFFF)), AnyU32(), kItem),
            "exchange");
        add(MakeCharacterMove({.byFunc = uint8_t(Uniform(0, 255)),
                               .byArg = uint8_t(Uniform(0, 255)),
                               .byRotation = uint8_t(Uniform(0, 255)),
                               .dwVID = HostileVID(),
                               .lx = int32_t(AnyU32()),
                               .ly = int32_t(AnyU32()),
                               .dwTime = AnyU32(),
                               .dwDuration = AnyU32()}),
            "move");
        add(MakeDead(HostileVID()), "dead");
        add(MakeTarget(HostileVID(), uint8_t(Uniform(0, 255))), "target");
        add(MakeQuestInfo({.wIndex = uint16_t(Uniform(0, 0xFFFF)),
                           .iBegin = Uniform(0, 1),
                           .hasClockValue = true,
                           .lClockValue = int32_t(AnyU32())}),
            "quest index");
        // The odd actor gets a new VID of its own and is deleted at once, so it does not pile up
        // in the client or collide with the main character.
        const uint32_t dwVID = NewVID();
        add(MakeCharacterAdd({.dwVID = dwVID,
                              .fRotation = float(AnyU32()),
                              .lx = int32_t(AnyU32()),
                              .ly = int32_t(AnyU32()),
                              .byType = uint8_t(Uniform(0, 255)),
                              .wRace = uint16_t(Uniform(0, 0xFFFF)),
                              .byMovingSpeed = uint8_t(m_random()),
                              .byAttackSpeed = uint8_t(m_random()),
                              .byStateFlag = uint8_t(m_random()),
                              .ullAffectFlags = (uint64_t(AnyU32()) << 32) | AnyU32()}),
            "odd add");
        add(MakeCharacterDelete(dwVID), "odd add gone");
        break;
    }
    case HOSTILE_TEXTS:
    {
        // Unterminated, at and past the chat limit, and names that fill their field.
        add(Chat(kChatTalking, HostileVID(), Text(size_t(Uniform(1, 80))), false), "chat unterminated");
        add(Chat(kChatShout, 0, Text(size_t(Uniform(1015, 1030)))), "chat at the limit");
        add(Chat(uint8_t(Uniform(0, 4)), LiveVID(), Text(size_t(Uniform(1100, 4000)))), "chat over-long");
        // The fill reaches from the head to the last byte, so neither the head nor the text holds
        // a zero. With the three bytes of Dynamic the record is 29 to 59 bytes long.
        std::vector<uint8_t> whisper(kWhisperHead - 3 + size_t(Uniform(0, 30)), 'w');
        whisper[0] = uint8_t(Uniform(0, 255));
        add(Dynamic(kHeaderWhisper, whisper), "whisper unterminated");
        SCharacterInfo kInfo{.dwVID = LiveVID(), .strName = Text(30)};
        TPacket info = MakeCharacterInfo(kInfo);
        // Done on the finished packet, to replace whatever terminator the name has. The name
        // starts behind the header and the VID at byte 5 and fills 25 bytes, so the fields from
        // byte 30 on keep their values.
        std::fill(info.begin() + 5, info.begin() + 5 + long(kNameField), uint8_t('n'));
        add(std::move(info), "name unterminated");
        SQuestInfo kQuest{.wIndex = uint16_t(Uniform(0, 50)), .iBegin = 1};
        kQuest.strTitle = Text(200);
        kQuest.strClockName = Text(100);
        kQuest.strCounterName = "%s%n%s";
        kQuest.strIconFileName = "../../../" + Text(50);
        TPacket quest = MakeQuestInfo(kQuest);
        // Every zero behind the first six bytes becomes a letter, be it a terminator, padding or
        // part of a number. The packet's size does not change, so it still frames.
        std::replace(quest.begin() + 6, quest.end(), uint8_t(0), uint8_t('q'));
        add(std::move(quest), "quest texts unterminated");
        break;
    }
    case HOSTILE_VID_BURST:
    {
        // All rounds use this one VID, so the client must create and drop the same actor up to 30
        // times. Each round deletes it, and only a repeated delete or a move of the missing actor
        // may follow, so nothing is left behind.
        const uint32_t dwVID = NewVID();
        for (int i = Uniform(2, 30); i > 0; --i)
        {
            add(MakeCharacterAdd({.dwVID = dwVID, .lx = m_lx + 200, .ly = m_ly, .byType = 6, .wRace = 0}), "burst add");
            if (Uniform(0, 1))
                add(MakeCharacterAdd({.dwVID = dwVID, .lx = m_lx, .ly = m_ly + 200, .byType = 0, .wRace = 101}),
                    "burst add again");
            if (Uniform(0, 1))
                add(MakeCharacterInfo({.dwVID = dwVID, .strName = "Burst"}), "burst info");
            add(MakeCharacterDelete(dwVID), "burst delete");
            if (Uniform(0, 1))
                add(MakeCharacterDelete(dwVID), "burst delete again");
            if (Uniform(0, 1))
                add(MakeCharacterMove({.dwVID = dwVID, .lx = m_lx, .ly = m_ly}), "burst move after delete");
        }
        break;
    }
    case HOSTILE_CHAT_FLOOD:
        // At most 150 lines in one burst with a single ping behind them, so the client has to take
        // them all before the traffic goes on.
        for (int i = Uniform(50, 150); i > 0; --i)
            add(Chat(uint8_t(Uniform(0, 1) ? kChatTalking : kChatShout), m_kLiveVIDs.empty() ? 0 : LiveVID(),
                     Text(size_t(Uniform(1, 120)))),
                "chat flood");
        break;
    case HOSTILE_GROUND_FLOOD:
    {
        std::vector<uint32_t> vids;
        for (int i = Uniform(30, 100); i > 0; --i)
        {
            // This offset differs from the one Valid uses, so removing the flood cannot take away
            // an item that m_kGroundVIDs still lists. At least 30 VIDs are collected, so front()
            // below has an element.
            vids.push_back(NewVID() + 0x20000000);
            add(MakeItemGroundAdd(m_lx + Uniform(-3000, 3000), m_ly + Uniform(-3000, 3000), 0, vids.back(),
                                  Uniform(0, 3) ? 27001 : AnyU32()),
                "ground flood");
        }
        // The same VID twice, and every one taken away again (one twice).
        add(MakeItemGroundAdd(m_lx, m_ly, 0, vids.front(), 27001), "ground add again");
        for (uint32_t dwVID : vids)
            add(MakeItemGroundDel(dwVID), "ground flood gone");
        add(MakeItemGroundDel(vids.front()), "ground del again");
        break;
    }
    case HOSTILE_SCRIPT:
    {
        std::string text = c_aszScripts[size_t(Uniform(0, int(c_aszScripts.size()) - 1))];
        if (Uniform(0, 3) == 0)
            text += c_aszScripts[size_t(Uniform(0, int(c_aszScripts.size()) - 1))];
        // One script in six gets thousands of brackets that never close, on top of the text or
        // texts already chosen.
        if (Uniform(0, 5) == 0)
            text.append(size_t(Uniform(2000, 12000)), '[');
        // One script in three goes without its terminator; its source size still matches the bytes
        // sent.
        add(Script(uint8_t(Uniform(0, 255)), text, Uniform(0, 2) != 0), "script");
        break;
    }
    default:
    {
        // Random bytes behind a valid header, framed right.
        if (Uniform(0, 3) == 0)
        {
            // The total is the head plus 0 to 300 bytes, and Dynamic writes the true length.
            std::vector<uint8_t> body = RandomBytes(size_t(c_kDynamic.size - 3 + Uniform(0, 300)));
            if (c_kDynamic.header == kHeaderChat)
                body[0] = kChatTalking;
            add(Dynamic(c_kDynamic.header, body), "random dynamic body");
        }
        else
        {
            // A fixed record is framed by its header alone, so exactly the table's size must go
            // out. One byte more or less would shift every record behind it.
            const SHeader c_kFixed = c_akFixed[size_t(Uniform(0, int(c_akFixed.size()) - 1))];
            TPacket packet = RandomBytes(c_kFixed.size);
            packet[0] = c_kFixed.header;
            add(std::move(packet), "random fixed body");
        }
        break;
    }
    }
    return records;
}

// What the server knows of one connection. It starts outside the game, then alternates between
// sending a burst and waiting for its pong, until it is closing, waiting for the client to drop,
// or out of bursts. The two waits never overlap, because a burst that ends in a drop sends no
// ping.
struct CSoakServer::SSession
{
    // Points at the server's connection and does not own it.
    CServerConnection* pkConnection = nullptr;
    bool isInGame = false;
    bool isEnded = false;
    bool isClosing = false;  // the server closes once its last bytes are out
    bool isDropWait = false; // the client is to close
    int iPongsWaited = -1;   // the pong count to wait for; -1: none
    // Steps spent in the present wait, for a pong or for a drop; a pong sets it back to 0.
    int iWaitSteps = 0;
    // Drawn when the client enters the game; below zero the server ends the session itself.
    int iBurstsLeft = 0;
};

// The traffic takes the main VID and position from the same scenario the login plays, so its
// records fit the character the client is given.
CSoakServer::CSoakServer(CTestServer& rkServer, uint32_t dwSeed, const SGameScenario& c_rkScenario)
    : m_rkServer(rkServer), m_kTraffic(dwSeed, c_rkScenario.dwMainVID, c_rkScenario.lx, c_rkScenario.ly),
      m_kScenario(c_rkScenario)
{
    m_rkServer.SetOnAccept([this](CServerConnection& rkConnection) { Accept(rkConnection); });
}

CSoakServer::~CSoakServer()
{
    // The accept callback holds this object's address, so it must be gone before the object is.
    m_rkServer.SetOnAccept(nullptr);
}

// The login runs in the packet handlers PlayGameLogin installs; the session only waits until
// StepSession sees that the client has entered the game.
void CSoakServer::Accept(CServerConnection& rkConnection)
{
    PlayGameLogin(rkConnection, m_kScenario);
    auto pkSession = std::make_unique<SSession>();
    pkSession->pkConnection = &rkConnection;
    m_kSessions.push_back(std::move(pkSession));
}

// Marks the session and closes its connection; Step erases it later. A connection lost during the
// login is not counted as a disconnect.
void CSoakServer::End(SSession& rkSession, const char* c_szWhy)
{
    rkSession.isEnded = true;
    rkSession.pkConnection->Close();
    if (!rkSession.isInGame)
        return;
    ++m_kStatistics.iDisconnects;
    if (m_isVerbose)
        std::printf("soak: disconnect %d (%s)\n", m_kStatistics.iDisconnects, c_szWhy);
}

// One step either waits, ends the session or sends one burst. The order of the checks matters: a
// closed connection is dealt with before anything is sent on it, and the pending close and the
// waits come before a new burst.
void CSoakServer::StepSession(SSession& rkSession)
{
    CServerConnection& rkConn = *rkSession.pkConnection;
    if (rkConn.IsClosed())
    {
        // The client ending its run leaves with a ping out too: only a login after it makes it a fault.
        m_isLeftWithPing = rkSession.iPongsWaited >= 0 && !rkSession.isDropWait;
        // In a drop wait the client's close is the result hoped for, so no missed drop is counted.
        End(rkSession, rkSession.isDropWait ? "the client dropped a record that can never frame" : "the client left");
        return;
    }
    if (!rkSession.isInGame)
    {
        // Until the client's enter-game packet has come, nothing but the login's own answers goes
        // out.
        if (rkConn.Count(kHeaderEnterGame) == 0)
            return;
        rkSession.isInGame = true;
        // The earlier connection ended with a ping open; this new login shows the client's run
        // went on, so the ping now counts as unanswered.
        if (m_isLeftWithPing)
            ++m_kStatistics.iPingsUnanswered;
        m_isLeftWithPing = false;
        // Both limits can come up: with 5 and 20 the remainder by 16 is 0 to 15, which gives 5 to
        // 20. The maximum must not be below the minimum, or the divisor could become 0.
        rkSession.iBurstsLeft =
            m_kTraffic.Random()() % uint32_t(m_iDisconnectMax - m_iDisconnectMin + 1) + uint32_t(m_iDisconnectMin);
        m_kTraffic.Restart();
        ++m_kStatistics.iConnections;
        if (m_isVerbose)
            std::printf("soak: connection %d in the game\n", m_kStatistics.iConnections);
    }
    // The flag was set in an earlier step, and Step has pumped the server since, which gives the
    // cut record's bytes a chance to leave before the close.
    if (rkSession.isClosing)
    {
        ++m_kStatistics.iServerDrops;
        End(rkSession, "the server cut a record short");
        return;
    }
    if (rkSession.isDropWait || rkSession.iPongsWaited >= 0)
    {
        // When the pong is in, control goes on below and the next burst leaves in this same step.
        if (rkSession.iPongsWaited >= 0 && rkConn.Count(kHeaderPong) >= rkSession.iPongsWaited)
        {
            rkSession.iPongsWaited = -1;
            rkSession.iWaitSteps = 0;
        }
        else if (++rkSession.iWaitSteps > kPongSteps)
        {
            // Step 3,001 of a wait is one too many. The conditional picks the counter itself, so
            // just one of the two goes up.
            ++(rkSession.isDropWait ? m_kStatistics.iDropsMissed : m_kStatistics.iPingsUnanswered);
            End(rkSession,
                rkSession.isDropWait ? "the client kept a record that can never frame" : "the client answered no ping");
            return;
        }
        else
            return;
    }
    // With three bursts left, three more are sent and the fourth pass ends the session, after the
    // last burst's pong.
    if (--rkSession.iBurstsLeft < 0)
    {
        ++m_kStatistics.iServerDrops;
        End(rkSession, "the server's own disconnect");
        return;
    }

    // Records go out in order, up to the first one that ends the stream; nothing is sent behind
    // that one, not even the ping.
    for (SSoakRecord& rkRecord : m_kTraffic.Next())
    {
        rkConn.Send(rkRecord.bytes);
        ++m_kStatistics.iRecords;
        if (rkRecord.isHostile)
            ++m_kStatistics.iHostile;
        if (rkRecord.eEffect == ESoakEffect::ServerDrop)
        {
            // The close waits for the next step. Anything sent meanwhile would be taken for the
            // missing rest of the cut record.
            rkSession.isClosing = true;
            return;
        }
        if (rkRecord.eEffect == ESoakEffect::ClientDrop)
        {
            if (m_isVerbose)
                std::printf("soak: %s (header %u, %zu bytes)\n", rkRecord.c_szKind, unsigned(rkRecord.bytes[0]),
                            rkRecord.bytes.size());
            // From here the client has kPongSteps steps to close before the record counts as a
            // missed drop.
            rkSession.isDropWait = true;
            return;
        }
    }
    // Every burst ends in a ping: its pong says the client took the burst whole and paces the next one.
    rkConn.SendPing();
    // The earlier ping was answered before this burst began, so the next pong belongs to this one:
    // with 7 pongs seen, the session waits for the eighth.
    rkSession.iPongsWaited = rkConn.Count(kHeaderPong) + 1;
}

// Ended sessions are only marked in the loop and erased after it, since erasing inside would
// invalidate the loop's iterator. The pump comes last, so what this step queued can move before
// the next step looks at the connections.
void CSoakServer::Step()
{
    for (auto& pkSession : m_kSessions)
        if (!pkSession->isEnded)
            StepSession(*pkSession);
    std::erase_if(m_kSessions, [](const auto& c_rpkSession) { return c_rpkSession->isEnded; });
    m_rkServer.Pump();
}
} // namespace testserver
