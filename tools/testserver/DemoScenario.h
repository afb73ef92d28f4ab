#pragma once
// The demo's server: an account server and a game server on 127.0.0.1 playing one scripted visit. The account login,
// one character in slot 0, the game phase with three characters around the player (a monster, an NPC, another
// player); each chat line is echoed, the first one followed by an item on the ground beside the player, and the
// pick-up is answered by the item's removal and an inventory cell. It keeps a record of what the client sent, in order,
// without the password, and of what it told the client that the screen shows ("sent: ..." lines): the slot's character,
// where the main character stands, each character's race and parts (SentCharacters.h) and the chat lines. The picture
// checks take what should be drawn from these, never from the client.
#include "tools/testserver/SentCharacters.h"
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testserver
{
struct SDemoScenario
{
    std::string strCharacter = "Vesk";
    uint8_t byRace = 0;
    uint32_t dwMainVID = 1001;
    // On the demo map's first terrain, clear of its water, its blocked cells and its objects (around 12800 12800).
    int32_t lx = 10000, ly = 10000;
    uint32_t dwMonsterVID = 2001, dwNPCVID = 2002, dwPlayerVID = 2003;
    uint32_t dwItemVID = 5001, dwItemVnum = 27001;
    // False: the account server turns the login down.
    bool isLoginAccepted = true;
    // True: the game server drops the client at its first state packet, once; the client is to log in again.
    bool isDroppingOnce = false;
    // Where the picked-up item lands.
    uint8_t byInventoryWindow = 1;
    uint16_t wInventoryCell = 0;
    // Sent behind the demo's own enter script.
    std::vector<std::vector<uint8_t>> extraEnterScript;
    // Sees every game packet first; true when it answered the packet, and the demo's own answer is left out.
    std::function<bool(CServerConnection&, const SReceived&)> fnOnGamePacket;
};

class CDemoServer
{
public:
    explicit CDemoServer(SDemoScenario kScenario = {});

    bool Listen();
    uint16_t GetAccountPort() const { return m_kAccount.GetPort(); }
    uint16_t GetGamePort() const { return m_kGame.GetPort(); }
    const SDemoScenario& GetScenario() const { return m_kScenario; }

    // Each line is also written to the file as it comes.
    bool OpenRecordFile(const std::string& c_rstrPath);
    // The checks both servers apply to the client (before Listen); each refusal joins the record.
    void SetChecks(const SClientChecks& c_rkChecks);
    size_t GetRefusalCount() const { return m_kAccount.GetRefusals().size() + m_kGame.GetRefusals().size(); }
    const std::vector<std::string>& GetRecord() const { return m_kRecord; }

    void Pump();
    // The game connection (null before the client came).
    CServerConnection* GetGameConnection();
    // Where the item was dropped, once it was.
    std::pair<int32_t, int32_t> GetDropPosition() const { return m_kDrop; }
    // The client entered the game and has gone again.
    bool IsOver() const;
    // A line of the record.
    void Record(std::string strLine);
    // The record's line of a packet that tells a character's race or parts, when it is one; the packet itself is sent
    // by the caller.
    void RecordSent(const TPacket& c_rkPacket);

private:
    void OnAccountPacket(const SReceived& c_rkPacket, bool isCiphering);
    void OnGamePacket(CServerConnection& rkConnection, const SReceived& c_rkPacket);
    // A chat line to the client, and its line in the record: the chat board shows what was sent, in its order.
    void SendChat(CServerConnection& rkConnection, uint8_t byType, uint32_t dwVID, const std::string& c_rLine);

    SDemoScenario m_kScenario;
    CTestServer m_kAccount{ERole::Account};
    CTestServer m_kGame{ERole::Game};
    std::vector<std::string> m_kRecord;
    CSentCharacters m_kSentCharacters;
    // What entering the game sends (the game login plays it).
    std::vector<TPacket> m_kEnterScript;
    std::ofstream m_kRecordFile;
    bool m_isEntered = false;
    bool m_isDropped = false;
    bool m_isPickedUp = false;
    bool m_hasDroppedClient = false;
    // The player's position as its last move packet gave it.
    int32_t m_lx, m_ly;
    std::pair<int32_t, int32_t> m_kDrop;
};

// The packets the game phase opens with: the main character and the three others.
std::vector<std::vector<uint8_t>> MakeDemoEnterScript(const SDemoScenario& c_rkScenario);
} // namespace testserver
