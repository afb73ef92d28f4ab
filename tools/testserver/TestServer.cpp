/*
 * Plays the server's side of the client protocol over loopback TCP and keeps a record of what the
 * client sends. CTestServer accepts connections and pumps each in turn; a connection's pump
 * flushes m_out, reads into m_in, cuts m_in into packets by the size table of its role, has the
 * checker judge each one and hands accepted ones to the packet callback. Callbacks answer by
 * queueing into m_out, which the pump's second flush sends. Progress happens only inside Pump
 * calls. Encryption needs a fixed order: SendKeyAgreement, the client's 251 answer, then
 * SendKeyAgreementCompleted, which switches both directions through m_isCiphering.
 */
#include "tools/testserver/TestServer.h"

#include "foundation/net/KeyAgreement.h"
#include "foundation/settings/NetValues.h"
#include "tools/testserver/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <crypto++/dh.h>
#include <crypto++/dh2.h>
#include <crypto++/osrng.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testserver
{
namespace
{
// Whole length of packet 251: one header byte, two 16-bit lengths and 256 bytes of public values.
// It must match the 251 entry in GetClientPacketSizes.
constexpr size_t kKeyAgreementSize = 261;

// Writes the low byte first whatever the host's byte order: 261 becomes 5, 1.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The accept, read and write loops run until the kernel reports EAGAIN, so a blocking socket would
// hang the pump. The old flags are read first so that only O_NONBLOCK changes.
void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

// What the client may send in the game phase.
void AddGamePhaseSizes(std::map<uint8_t, SPacketSize>& rkSizes)
{
    // Sizes count the header byte but not the sequence byte, which Frame adds itself once the
    // connection is ciphering.
    const std::pair<uint8_t, int> c_akFixed[] = {
        {7, 16},  {2, 8},  {52, 9},  {51, 13},  {53, 13}, {54, 2}, {61, 5}, {26, 5}, // movement and combat
        {28, 2},  {11, 4}, {60, 7},  {12, 8},   {20, 9},  {13, 8}, {15, 5}, {16, 4}, // items
        {17, 2},  {18, 3}, {70, 5},  {71, 5},   {77, 8},  {69, 5}, {83, 9},          //
        {27, 10},                                                                    // exchange
        {72, 5},  {73, 6}, {74, 5},  {75, 7},   {76, 6},  {78, 2},                   // party
        {29, 2},  {66, 5}, {81, 14}, {30, 66},  {31, 6},                             // quest and dialogue
        {82, 2},  {96, 3}, {114, 5}, {205, 47},                                      // fishing, refine, other
    };
    for (const auto& [header, size] : c_akFixed)
        rkSizes[header] = {size, false};
    // The zero is a placeholder: for a dynamic packet Frame reads the whole length from the 16
    // bits behind the header.
    for (uint8_t header : {8, 3, 19, 107}) // sync position, chat, whisper, mobile message
        rkSizes[header] = {0, true};

    rkSizes[67] = SizeBySubHeader({{0, 6}, {1, 26}, {2, 26}});       // messenger
    rkSizes[50] = SizeBySubHeader({{0, 2}, {1, 4}, {2, 3}, {3, 4}}); // shop
    // Guild: the comment (5) carries its own length byte after the sub-header.
    const std::map<uint8_t, int> c_kGuildSizes = {{0, 6}, {1, 6},  {2, 12}, {3, 4},  {4, 6},  {6, 6},  {7, 2},
                                                  {8, 7}, {9, 10}, {10, 7}, {11, 7}, {12, 6}, {13, 6}, {14, 6}};
    SPacketSize kGuild = SizeBySubHeader(c_kGuildSizes);
    // The init-capture copies the plain lookup before fnSize is overwritten, so the new function
    // can fall back on the old one without calling itself. For sub-header 5 the size is three head
    // bytes plus the text: a length byte of 10 gives 13. Until that byte has arrived the answer is
    // 0, meaning wait.
    kGuild.fnSize = [fnFixed = kGuild.fnSize](std::span<const uint8_t> c_rkBytes)
    {
        if (c_rkBytes.size() >= 2 && c_rkBytes[1] == 5)
            return c_rkBytes.size() < 3 ? 0 : 3 + c_rkBytes[2];
        return fnFixed(c_rkBytes);
    };
    rkSizes[80] = kGuild;
    // Private shop open: a 35-byte head with the item count at 34, then 13 bytes an item.
    rkSizes[55].fnSize = [](std::span<const uint8_t> c_rkBytes)
    { return c_rkBytes.size() < 35 ? 0 : 35 + 13 * c_rkBytes[34]; };
}
} // namespace

// Builds a size function with three kinds of answer that Frame relies on: a positive size, 0 when
// the sub-header byte has not arrived yet, and -1 when the sub-header is unknown and the stream
// can't be framed any further.
SPacketSize SizeBySubHeader(std::map<uint8_t, int> kSizes)
{
    SPacketSize kSize;
    kSize.fnSize = [kSizes = std::move(kSizes)](std::span<const uint8_t> c_rkBytes)
    {
        if (c_rkBytes.size() < 2)
            return 0;
        const auto it = kSizes.find(c_rkBytes[1]);
        return it == kSizes.end() ? -1 : it->second;
    };
    return kSize;
}

// A header missing from the role's table counts as unframeable, so a packet new to the client must
// be entered here before any test can receive it.
std::map<uint8_t, SPacketSize> GetClientPacketSizes(ERole eRole)
{
    // What every connection may send while it opens: the key agreement answer and the pong.
    std::map<uint8_t, SPacketSize> kSizes{{251, {261, false}}, {254, {1, false}}};
    switch (eRole)
    {
    case ERole::Game:
        kSizes[255] = {13, false}; // handshake echo
        kSizes[252] = {13, false}; // time sync answer
        kSizes[1] = {49, false};   // login
        kSizes[109] = {52, false}; // login by key
        kSizes[90] = {2, false};   // select empire
        kSizes[6] = {2, false};    // select character
        kSizes[4] = {34, false};   // create character
        kSizes[5] = {10, false};   // delete character
        kSizes[106] = {27, false}; // change name
        kSizes[10] = {1, false};   // enter game
        kSizes[241] = {67, false}; // client report
        kSizes[253] = {67, false};
        AddGamePhaseSizes(kSizes);
        break;
    case ERole::Account:
        kSizes[255] = {13, false};
        kSizes[111] = {65, false}; // account login
        kSizes[108] = {10, false}; // matrix card answer
        kSizes[201] = {6, false};  // matrix quiz answer
        kSizes[202] = {10, false}; // passpod answer
        break;
    case ERole::Channel:
        kSizes[206] = {1, false}; // state request
        break;
    case ERole::Mark:
        kSizes[100] = {9, false};   // mark login
        kSizes[104] = {1, false};   // mark index request
        kSizes[101] = {322, false}; // block CRC request
        kSizes[113] = {13, false};  // symbol CRC
        kSizes[102] = {773, false}; // mark upload
        kSizes[112] = {0, true};    // symbol upload
        break;
    }
    return kSizes;
}

// Lives from SendKeyAgreement until an answer is agreed. DH2 keeps a reference to the DH object it
// is built from, so dh must stay at its address and outlive pDh2; the declaration order and the
// heap allocation see to that.
struct CServerConnection::SAgreement
{
    CryptoPP::DH dh;
    std::unique_ptr<CryptoPP::DH2> pDh2;
    CryptoPP::SecByteBlock staticPrivate, staticPublic, ephemeralPrivate, ephemeralPublic;
};

// Takes ownership of the descriptor. An accepted socket does not inherit the listener's
// non-blocking flag on Linux, so it is set here.
CServerConnection::CServerConnection(int fd, ERole eRole)
    : m_fd(fd), m_eRole(eRole), m_kSizes(GetClientPacketSizes(eRole))
{
    SetNonBlocking(m_fd);
}

CServerConnection::~CServerConnection()
{
    Close();
}

// May be called repeatedly: setting m_fd to -1 keeps a second call from closing a descriptor
// number the system has since reused. Packets already received stay readable, but queued output is
// not flushed.
void CServerConnection::Close()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
}

// Only queues; Flush does the sending. Just the new bytes are enciphered, because the cipher is a
// running stream and each byte may pass through it once. With 13 bytes already queued, a ping
// enciphers from offset 13. Bytes queued before the switch stay plain.
void CServerConnection::Send(std::span<const uint8_t> data)
{
    const size_t from = m_out.size();
    m_out.insert(m_out.end(), data.begin(), data.end());
    if (m_isCiphering)
        m_kCiphers.Encipher(std::span(m_out).subspan(from));
}

void CServerConnection::SendPhase(uint8_t phase)
{
    const uint8_t packet[2] = {253, phase};
    Send(packet);
}

void CServerConnection::SendHandshake(uint32_t dwHandshake, uint32_t dwTime, int32_t lDelta, uint8_t header)
{
    uint8_t packet[13] = {header};
    PutU32(&packet[1], dwHandshake);
    PutU32(&packet[5], dwTime);
    PutU32(&packet[9], uint32_t(lDelta));
    // Other headers can share this 13-byte layout, but only a real handshake is reported to the
    // checker.
    if (header == 255)
        m_kChecker.OnHandshakeSent(dwHandshake, dwTime, lDelta);
    Send(packet);
}

void CServerConnection::SendPing()
{
    const uint8_t packet[1] = {44};
    Send(packet);
}

void CServerConnection::SendKeyAgreement()
{
    using namespace CryptoPP;
    // A repeated call replaces the earlier key pairs, so an answer to the earlier offer no longer
    // agrees.
    m_pkAgreement = std::make_unique<SAgreement>();
    SAgreement& a = *m_pkAgreement;
    a.dh.AccessGroupParameters().Initialize(Integer(DH2KeyAgreement::c_szPrime),
                                            Integer(DH2KeyAgreement::c_szSubgroupOrder),
                                            Integer(DH2KeyAgreement::c_szGenerator));
    a.pDh2 = std::make_unique<DH2>(a.dh);
    AutoSeededRandomPool rng;
    a.staticPrivate.New(a.pDh2->StaticPrivateKeyLength());
    a.staticPublic.New(a.pDh2->StaticPublicKeyLength());
    a.ephemeralPrivate.New(a.pDh2->EphemeralPrivateKeyLength());
    a.ephemeralPublic.New(a.pDh2->EphemeralPublicKeyLength());
    a.pDh2->GenerateStaticKeyPair(rng, a.staticPrivate, a.staticPublic);
    a.pDh2->GenerateEphemeralKeyPair(rng, a.ephemeralPrivate, a.ephemeralPublic);

    // Both public values together must fit in the 256 bytes behind the head; a larger group needs
    // a larger kKeyAgreementSize, or the copies below run past the vector. With two values of 128
    // bytes, the second starts at 5 + 128 = 133 and ends at 261.
    std::vector<uint8_t> packet(kKeyAgreementSize);
    packet[0] = 251;
    PutU16(&packet[1], uint16_t(a.pDh2->AgreedValueLength()));
    PutU16(&packet[3], uint16_t(a.staticPublic.size() + a.ephemeralPublic.size()));
    std::copy(a.staticPublic.begin(), a.staticPublic.end(), packet.begin() + 5);
    std::copy(a.ephemeralPublic.begin(), a.ephemeralPublic.end(), packet.begin() + 5 + long(a.staticPublic.size()));
    Send(packet);
}

// Expects a whole 251 packet, which the fixed size in the table guarantees. The declared lengths
// must equal this side's own, since the split between the client's static and ephemeral value is
// taken from the local key size.
bool CServerConnection::CompleteAgreement(const SReceived& c_rkAnswer)
{
    if (!m_pkAgreement)
        return false;
    SAgreement& a = *m_pkAgreement;
    const uint8_t* p = c_rkAnswer.bytes.data();
    if (GetU16(&p[1]) != a.pDh2->AgreedValueLength() ||
        GetU16(&p[3]) != a.staticPublic.size() + a.ephemeralPublic.size())
        return false;
    CryptoPP::SecByteBlock agreed(a.pDh2->AgreedValueLength());
    // Agree reports unacceptable public values by returning false, while other library errors are
    // thrown; both end as a failed agreement.
    try
    {
        if (!a.pDh2->Agree(agreed, a.staticPrivate, a.ephemeralPrivate, &p[5], &p[5] + a.staticPublic.size()))
            return false;
    }
    catch (const CryptoPP::Exception&)
    {
        return false;
    }
    // The private keys are dropped once the secret is agreed, so a later 251 finds no agreement
    // and leaves the ciphers alone. After a failure they stay, and another answer can be tried.
    m_pkAgreement.reset();
    return m_kCiphers.SetUp(std::span<const uint8_t>(agreed.begin(), agreed.size()));
}

// The packet itself is queued while m_isCiphering is still off, so the client gets it in plain.
void CServerConnection::SendKeyAgreementCompleted()
{
    const uint8_t packet[4] = {250, 0, 0, 0};
    Send(packet);
    // What the client sent before it saw the switch is plain: take it in first.
    ReadAvailable();
    // From here on output is enciphered, input is deciphered and, if the checks ask for it,
    // packets carry a sequence byte. Without a completed agreement the connection stays plain.
    m_isCiphering = m_kCiphers.IsSetUp();
}

// Refused packets count too, since Frame stores a packet before acting on the refusal.
int CServerConnection::Count(uint8_t header) const
{
    int n = 0;
    for (const SReceived& c_rkPacket : m_kReceived)
        n += c_rkPacket.header == header ? 1 : 0;
    return n;
}

// Returns a pointer into m_kReceived, not a copy, and null when no such packet has come.
const SReceived* CServerConnection::Last(uint8_t header) const
{
    for (auto it = m_kReceived.rbegin(); it != m_kReceived.rend(); ++it)
        if (it->header == header)
            return &*it;
    return nullptr;
}

// Sends as much as the socket takes and keeps the rest for the next call. Returns whether the
// connection is still open, so a requested close that completes here also gives false.
bool CServerConnection::Flush()
{
    size_t done = 0;
    while (m_fd >= 0 && done < m_out.size())
    {
        const ssize_t n = send(m_fd, m_out.data() + done, m_out.size() - done, MSG_NOSIGNAL);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        else
        {
            Close();
            return false;
        }
    }
    m_out.erase(m_out.begin(), m_out.begin() + long(done));
    if (m_isClosing && m_out.empty())
        Close();
    return m_fd >= 0;
}

void CServerConnection::ReadAvailable()
{
    uint8_t buf[4096];
    while (m_fd >= 0)
    {
        const ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        if (n > 0)
        {
            const size_t from = m_in.size();
            m_in.insert(m_in.end(), buf, buf + n);
            if (m_isCiphering)
                m_kCiphers.Decipher(std::span(m_in).subspan(from));
        }
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            // Zero means the client closed its side, and EAGAIN only that nothing more is waiting.
            // Bytes read before a close stay in m_in, and Pump still frames them.
            if (n == 0 || errno != EAGAIN)
                Close();
            break;
        }
    }
}

// Works with the index pos rather than iterators because a packet callback may call
// SendKeyAgreementCompleted, which appends to m_in in the middle of the loop. An incomplete packet
// stays at the front of m_in for the next call.
void CServerConnection::Frame()
{
    size_t pos = 0;
    while (pos < m_in.size())
    {
        const uint8_t header = m_in[pos];
        const auto it = m_kSizes.find(header);
        if (it == m_kSizes.end())
        {
            // With no size for this header there is no way to find the next packet, so everything
            // left is counted and dropped. The connection itself stays open.
            m_unframed += m_in.size() - pos;
            pos = m_in.size();
            break;
        }
        size_t size = size_t(it->second.iSize);
        if (it->second.fnSize)
        {
            const int iSize = it->second.fnSize(std::span(m_in).subspan(pos));
            if (iSize < 0)
            {
                m_unframed += m_in.size() - pos;
                pos = m_in.size();
                break;
            }
            size = size_t(iSize);
            if (size == 0)
                break;
        }
        else if (it->second.isDynamic)
        {
            if (m_in.size() - pos < 3)
                break;
            size = GetU16(&m_in[pos + 1]);
        }
        const bool hasSequence = m_kChecker.GetChecks().isSequence && m_isCiphering;
        // Waits for the sequence byte as well: a pong of size 1 needs two bytes once sequences are
        // on.
        if (size == 0 || m_in.size() - pos < size + (hasSequence ? 1 : 0))
            break;

        SReceived kPacket;
        kPacket.header = header;
        kPacket.bytes.assign(m_in.begin() + long(pos), m_in.begin() + long(pos + size));
        pos += size;
        if (hasSequence)
        {
            const auto table = chosen::GetPacketSequenceTable();
            kPacket.hasSequence = true;
            kPacket.sequence = m_in[pos++];
            kPacket.isSequenceValid = kPacket.sequence == table[m_sequenceIndex];
            // Advances even after a wrong byte and wraps at the table's end, so the index follows
            // the number of packets framed, not the values received.
            m_sequenceIndex = (m_sequenceIndex + 1) % table.size();
        }
        const std::string strRefusal =
            m_kChecker.Check(m_eRole, kPacket.bytes, m_isCiphering, kPacket.hasSequence, kPacket.isSequenceValid);
        kPacket.isRefused = !strRefusal.empty();
        m_kReceived.push_back(kPacket);
        if (kPacket.isRefused)
        {
            Refuse(strRefusal);
            // Drops whatever followed the refused packet in the same read, so no callback sees it.
            pos = m_in.size();
            break;
        }
        // Comes before the callback, so a handler for 251 finds the ciphers ready and can call
        // SendKeyAgreementCompleted at once.
        if (header == 251 && m_pkAgreement)
            CompleteAgreement(kPacket);
        if (m_fnOnPacket)
            m_fnOnPacket(*this, m_kReceived.back());
    }
    m_in.erase(m_in.begin(), m_in.begin() + long(pos));
}

// The refusal callback runs before the close, while the connection is still open. Output still
// queued at that point is never sent.
void CServerConnection::Refuse(const std::string& c_rstrReason)
{
    m_kRefusals.push_back(c_rstrReason);
    std::fprintf(stderr, "testserver: refused: %s\n", c_rstrReason.c_str());
    if (m_fnOnRefusal)
        m_fnOnRefusal(c_rstrReason);
    // Nothing after a refused packet is answered: the connection ends as a real server would end it.
    Close();
}

// The first flush sends what was queued since the last pump, the second the answers queued by
// callbacks during framing. Returns false once the connection is closed.
bool CServerConnection::Pump()
{
    if (!Flush())
        return false;
    ReadAvailable();
    Frame();
    return Flush();
}

CTestServer::CTestServer(ERole eRole) : m_eRole(eRole)
{
}

CTestServer::~CTestServer()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CTestServer::Listen()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return false;
    // The zeroed port lets the system pick a free one, so several servers can run side by side;
    // getsockname then tells which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_fd, 8) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    m_port = ntohs(addr.sin_port);
    return true;
}

void CTestServer::Pump()
{
    for (;;)
    {
        const int fd = m_fd >= 0 ? accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (fd < 0)
            break;
        m_kConnections.push_back(std::make_unique<CServerConnection>(fd, m_eRole));
        // Checks and the refusal callback are in place before the accept callback runs, so they
        // already cover whatever that callback starts.
        m_kConnections.back()->SetChecks(m_kChecks);
        m_kConnections.back()->SetOnRefusal(m_fnOnRefusal);
        if (m_fnOnAccept)
            m_fnOnAccept(*m_kConnections.back());
    }
    // Closed connections are not removed here: their pump returns at once, and their refusals
    // remain available to GetRefusals.
    for (auto& pConnection : m_kConnections)
        pConnection->Pump();
}

// Grouped by connection in the order they were accepted, not by the time of the refusal.
std::vector<std::string> CTestServer::GetRefusals() const
{
    std::vector<std::string> refusals;
    for (const auto& pConnection : m_kConnections)
        refusals.insert(refusals.end(), pConnection->GetRefusals().begin(), pConnection->GetRefusals().end());
    return refusals;
}

bool PumpUntil(const std::function<void()>& fnPump, const std::function<bool()>& fnDone, int iMaxSeconds)
{
    // Loopback delivery is prompt but not instant on a busy machine: the bound is time, and each idle step gives
    // the processor away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(iMaxSeconds);
    // The condition is tested before the deadline, so a condition already met returns true without
    // pumping, and one met by the last pump counts even if time has just run out.
    while (!fnDone())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        fnPump();
        std::this_thread::yield();
    }
    return true;
}
} // namespace testserver
