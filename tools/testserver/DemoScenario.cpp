/*
 * Runs an account server and a game server that together play a small scripted visit and keep a
 * text record of it. Listen wires both servers to the scenario; after that Pump drives them, and
 * incoming packets reach OnAccountPacket and OnGamePacket. The game handler answers chat, drops
 * one item and hands it over when picked up, using flags that live as long as the object, not the
 * connection. IsOver then tells from those flags and the game connections whether the visit has
 * ended.
 */
#include "tools/testserver/DemoScenario.h"

#include "tools/testserver/GamePackets.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/Wire.h"

#include <algorithm>

namespace testserver
{
namespace
{
constexpr uint8_t kAccountLogin = 111;
constexpr uint8_t kLoginByKey = 109;
constexpr uint8_t kSelect = 6;
constexpr uint8_t kEnterGame = 10;
constexpr uint8_t kPickUp = 15;
constexpr size_t kChatHead = 4;       // header, length, type
constexpr size_t kLoginNameSize = 31; // the account field of the account login, after its header

// The text of a field up to its terminator or the packet's end.
std::string Text(const std::vector<uint8_t>& c_rBytes, size_t at)
{
    if (at >= c_rBytes.size())
        return {};
    const auto begin = c_rBytes.begin() + long(at);
    return std::string(begin, std::find(begin, c_rBytes.end(), uint8_t(0)));
}

// Printable bytes only: a record line never breaks or carries control bytes.
std::string Printable(std::string strText)
{
    for (char& c : strText)
        if (uint8_t(c) < 0x20 || c == 0x7F)
            c = '?';
    return strText;
}

} // namespace

// Each info packet directly follows the add packet with the same VID; the monster gets none.
// Positions are offsets from the main character's, so the group moves with the scenario.
std::vector<TPacket> MakeDemoEnterScript(const SDemoScenario& s)
{
    return {
        MakeCharacterAdd({.dwVID = s.dwMainVID, .lx = s.lx, .ly = s.ly, .byType = 6, .wRace = s.byRace}),
        MakeCharacterInfo({.dwVID = s.dwMainVID, .strName = s.strCharacter, .byEmpire = kEmpire, .dwLevel = 15}),
        MakeCharacterAdd({.dwVID = s.dwMonsterVID, .lx = s.lx + 350, .ly = s.ly + 250, .byType = 0, .wRace = 101}),
        MakeCharacterAdd({.dwVID = s.dwNPCVID, .lx = s.lx - 350, .ly = s.ly + 350, .byType = 1, .wRace = 20300}),
        MakeCharacterInfo({.dwVID = s.dwNPCVID, .strName = "General Store", .byEmpire = kEmpire}),
        MakeCharacterAdd({.dwVID = s.dwPlayerVID, .lx = s.lx - 300, .ly = s.ly - 250, .byType = 6, .wRace = 1}),
        MakeCharacterInfo({.dwVID = s.dwPlayerVID, .strName = "Wanderer", .byEmpire = kEmpire, .dwLevel = 20}),
    };
}

CDemoServer::CDemoServer(SDemoScenario kScenario)
    : m_kScenario(std::move(kScenario)), m_lx(m_kScenario.lx), m_ly(m_kScenario.ly)
{
}

void CDemoServer::SetChecks(const SClientChecks& c_rkChecks)
{
    m_kAccount.SetChecks(c_rkChecks);
    m_kGame.SetChecks(c_rkChecks);
}

bool CDemoServer::Listen()
{
    // Both servers must be listening before the scenarios are built, because the game port is read
    // from m_kGame below.
    if (!m_kAccount.Listen() || !m_kGame.Listen())
        return false;
    // These callbacks and those below capture this, so the object must stay at its address while
    // the servers can call them.
    for (CTestServer* pServer : {&m_kAccount, &m_kGame})
        pServer->SetOnRefusal([this](const std::string& c_rstrReason) { Record("refused: " + c_rstrReason); });
    SAccountScenario kAccount;
    kAccount.isAccepted = m_kScenario.isLoginAccepted;
    kAccount.fnOnPacket = [this](CServerConnection& rkConn, const SReceived& c_rkPacket)
    { OnAccountPacket(c_rkPacket, rkConn.IsCiphering()); };
    // The lambda holds its own copy of the scenario, so changing m_kScenario later does not alter
    // how logins are played.
    m_kAccount.SetOnAccept([kAccount](CServerConnection& rkConn) { PlayAccountLogin(rkConn, kAccount); });

    SGameScenario kGame;
    kGame.strCharacter = m_kScenario.strCharacter;
    kGame.dwMainVID = m_kScenario.dwMainVID;
    kGame.byRace = m_kScenario.byRace;
    kGame.byEmpire = kEmpire;
    kGame.wGamePort = m_kGame.GetPort();
    kGame.lx = m_kScenario.lx;
    kGame.ly = m_kScenario.ly;
    kGame.enterScript = MakeDemoEnterScript(m_kScenario);
    kGame.enterScript.insert(kGame.enterScript.end(), m_kScenario.extraEnterScript.begin(),
                             m_kScenario.extraEnterScript.end());
    // Kept because the login sends the script by itself; OnGamePacket needs the same list, extra
    // packets included, to record what went out.
    m_kEnterScript = kGame.enterScript;
    kGame.fnOnPacket = [this](CServerConnection& rkConn, const SReceived& c_rkPacket)
    { OnGamePacket(rkConn, c_rkPacket); };
    m_kGame.SetOnAccept([kGame](CServerConnection& rkConn) { PlayGameLogin(rkConn, kGame); });
    return true;
}

bool CDemoServer::OpenRecordFile(const std::string& c_rstrPath)
{
    // Truncates an existing file. Lines recorded before this call are only in m_kRecord.
    m_kRecordFile.open(c_rstrPath, std::ios::trunc);
    return m_kRecordFile.is_open();
}

void CDemoServer::Record(std::string strLine)
{
    // The file is written first, because the line is moved away afterwards. std::endl flushes each
    // line, so the file can be followed while the server runs.
    if (m_kRecordFile.is_open())
        m_kRecordFile << strLine << std::endl;
    m_kRecord.push_back(std::move(strLine));
}

void CDemoServer::RecordSent(const TPacket& c_rkPacket)
{
    // Note gives an empty string for a packet that needs no line, and nothing is recorded then.
    if (std::string strLine = m_kSentCharacters.Note(c_rkPacket); !strLine.empty())
        Record(std::move(strLine));
}

// The client gets the line as it stands; only the copy for the record goes through Printable.
void CDemoServer::SendChat(CServerConnection& rkConnection, uint8_t byType, uint32_t dwVID, const std::string& c_rLine)
{
    rkConnection.Send(MakeChat(byType, dwVID, kEmpire, c_rLine));
    Record("sent: chat " + std::to_string(byType) + " " + Printable(c_rLine));
}

void CDemoServer::OnAccountPacket(const SReceived& c_rkPacket, bool isCiphering)
{
    // The password stays out of the record: only whether the cipher hid the credentials, and the account's name.
    if (c_rkPacket.header != kAccountLogin)
        return;
    std::string strAccount = Text(c_rkPacket.bytes, 1);
    // A name that fills all 31 bytes has no terminator, so Text runs on into the next field; the
    // cut keeps those bytes out of the record.
    if (strAccount.size() > kLoginNameSize)
        strAccount.resize(kLoginNameSize);
    Record(std::string(isCiphering ? "account login: credentials after the cipher"
                                   : "account login: credentials IN THE CLEAR") +
           ", account " + Printable(strAccount));
}

void CDemoServer::OnGamePacket(CServerConnection& rkConnection, const SReceived& c_rkPacket)
{
    // The game login has just sent the enter script, whoever answers the packet besides.
    if (c_rkPacket.header == kEnterGame)
        for (const TPacket& c_rkSent : m_kEnterScript)
            RecordSent(c_rkSent);
    // A hook that returns true replaces all the handling below, state included: if it takes the
    // enter-game packet, m_isEntered stays unset and IsOver keeps returning false.
    if (m_kScenario.fnOnGamePacket && m_kScenario.fnOnGamePacket(rkConnection, c_rkPacket))
        return;
    const std::vector<uint8_t>& c_rBytes = c_rkPacket.bytes;
    switch (c_rkPacket.header)
    {
    case kLoginByKey:
        Record("login by key");
        Record("sent: slot 0 race " + std::to_string(m_kScenario.byRace) + " name " +
               Printable(m_kScenario.strCharacter));
        break;
    case kSelect:
        Record("character select: slot " + std::to_string(c_rBytes.size() > 1 ? c_rBytes[1] : 0));
        Record("sent: main character at " + std::to_string(m_kScenario.lx) + " " + std::to_string(m_kScenario.ly));
        break;
    case kEnterGame:
        m_isEntered = true;
        Record("enter game");
        break;
    case kMove:
        // Remembered for the item drop. The casts to a signed type keep negative coordinates.
        m_lx = int32_t(U32(c_rBytes, 4));
        m_ly = int32_t(U32(c_rBytes, 8));
        Record("move: function " + std::to_string(c_rBytes[1]) + " at " + std::to_string(int32_t(U32(c_rBytes, 4))) +
               " " + std::to_string(int32_t(U32(c_rBytes, 8))));
        if (m_kScenario.isDroppingOnce && !m_hasDroppedClient)
        {
            // The visit starts over with the next login.
            m_hasDroppedClient = true;
            m_isEntered = false;
            Record("dropped the client");
            rkConnection.Close();
        }
        break;
    case kChat:
    {
        // The type byte goes back unchanged, so the echo has the type of the client's own line; a
        // packet too short to hold one counts as type 0.
        const uint8_t byType = c_rBytes.size() > 3 ? c_rBytes[3] : 0;
        const std::string strText = Printable(Text(c_rBytes, kChatHead));
        Record("chat: " + strText);
        SendChat(rkConnection, byType, m_kScenario.dwMainVID, m_kScenario.strCharacter + " : " + strText);
        // The item falls beside the player where it last said it stood, told on the chat board after the echo.
        if (!m_isDropped)
        {
            // Set for good, so a client that returns after a drop does not get a second item.
            m_isDropped = true;
            SendChat(rkConnection, kChatInfo, 0, "Something fell to the ground beside you.");
            m_kDrop = {m_lx + kDropOffset, m_ly};
            rkConnection.Send(
                MakeItemGroundAdd(m_kDrop.first, m_kDrop.second, 0, m_kScenario.dwItemVID, m_kScenario.dwItemVnum));
        }
        break;
    }
    case kPickUp:
    {
        const uint32_t dwVID = U32(c_rBytes, 1);
        Record("pick up: " + std::to_string(dwVID));
        // An unknown VID or a repeated pick-up is recorded but changes nothing, so the item can't
        // be handed out twice.
        if (dwVID != m_kScenario.dwItemVID || m_isPickedUp)
            break;
        m_isPickedUp = true;
        // The item leaves the ground before it appears in the inventory cell.
        rkConnection.Send(MakeItemGroundDel(dwVID));
        SItemRecord kItem;
        kItem.dwVnum = m_kScenario.dwItemVnum;
        kItem.byCount = 1;
        rkConnection.Send(MakeItemSet(m_kScenario.byInventoryWindow, m_kScenario.wInventoryCell, kItem));
        // The dog bites as the item is taken: a hit on the main character.
        rkConnection.Send(MakeDamage(m_kScenario.dwMainVID, 0, 12));
        break;
    }
    default:
        break;
    }
}

void CDemoServer::Pump()
{
    m_kAccount.Pump();
    m_kGame.Pump();
}

// Gives the last connection in the server's list, index 2 of 3, or nullptr while there is none. It
// may already be closed.
CServerConnection* CDemoServer::GetGameConnection()
{
    return m_kGame.GetConnectionCount() ? &m_kGame.GetConnection(m_kGame.GetConnectionCount() - 1) : nullptr;
}

// Needs a client that entered the game and has no open game connection left; account connections
// don't count. Before anyone enters it is false, even with no connections at all.
bool CDemoServer::IsOver() const
{
    if (!m_isEntered)
        return false;
    for (size_t i = 0; i < m_kGame.GetConnectionCount(); ++i)
        if (!m_kGame.GetConnection(i).IsClosed())
            return false;
    return true;
}
} // namespace testserver
