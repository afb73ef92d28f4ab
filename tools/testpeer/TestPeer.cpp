/*
 * Plays the server end of a TCP connection over loopback for tests. A Server listens on a port
 * picked by the kernel and yields a Connection, either directly through Accept or inside a thread
 * that runs a script. A Connection owns its non-blocking socket and waits with poll, so its
 * timeout applies to each wait. The usual order is RunKeyAgreement, SendAgreementDone, then
 * StartDeciphering; from there Write and Read pass data through the two ciphers, whose keystreams
 * move with every byte.
 */
#include "tools/testpeer/TestPeer.h"

#include "foundation/net/KeyAgreement.h"

#include <arpa/inet.h>
#include <cerrno>
#include <crypto++/dh.h>
#include <crypto++/dh2.h>
#include <crypto++/osrng.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testpeer
{
namespace
{
// Address and port are stored in network byte order. Port 0 asks the kernel to pick a free one at
// bind.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    return addr;
}

// Low byte first on any host: 261 is stored as 5, 1.
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
} // namespace

// Takes ownership of the descriptor. Non-blocking mode makes send and recv report EAGAIN, so that
// waiting happens in WaitFor under the timeout.
Connection::Connection(int fd) : m_fd(fd)
{
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL, 0) | O_NONBLOCK);
}

Connection::Connection(Connection&& other) noexcept
    : m_fd(other.m_fd), m_timeoutMs(other.m_timeoutMs), m_ciphers(std::move(other.m_ciphers)),
      m_agreedValue(std::move(other.m_agreedValue)), m_isEnciphering(other.m_isEnciphering),
      m_isDeciphering(other.m_isDeciphering)
{
    // The source must give up the descriptor, or its destructor would close the socket under the
    // new owner.
    other.m_fd = -1;
}

Connection::~Connection()
{
    Close();
}

// True when poll reports anything, including an error or hang-up, which the caller's next send or
// recv then turns into a result. A wait interrupted by a signal starts again with the full
// timeout.
bool Connection::WaitFor(short events)
{
    pollfd pfd{m_fd, events, 0};
    int n;
    do
        n = poll(&pfd, 1, m_timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

bool Connection::WriteRaw(std::span<const uint8_t> data)
{
    size_t done = 0;
    while (m_fd >= 0 && done < data.size())
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE
        // that would end the test process. A partial send continues from done, and EINTR simply
        // goes round the loop again.
        const ssize_t n = send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else if (n < 0 && errno == EAGAIN && !WaitFor(POLLOUT))
            return false;
    }
    return done == data.size();
}

bool Connection::Write(std::span<const uint8_t> data)
{
    if (!m_isEnciphering)
        return WriteRaw(data);
    // The cipher works in place and the caller's bytes are const, so a copy is enciphered.
    std::vector<uint8_t> copy(data.begin(), data.end());
    m_ciphers.Encipher(copy);
    return WriteRaw(copy);
}

// On failure pOut keeps the full size and may hold part of the data, still undeciphered; the bytes
// already received are gone from the socket.
bool Connection::Read(size_t size, std::vector<uint8_t>* pOut)
{
    pOut->resize(size);
    size_t done = 0;
    while (m_fd >= 0 && done < size)
    {
        const ssize_t n = recv(m_fd, pOut->data() + done, size - done, 0);
        if (n > 0)
            done += size_t(n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            return false;
        else if (errno == EAGAIN && !WaitFor(POLLIN))
            return false;
    }
    if (done != size)
        return false;
    // Deciphering waits for the full size, so a failed read does not advance the keystream.
    if (m_isDeciphering)
        m_ciphers.Decipher(*pOut);
    return true;
}

// Throws away whatever still arrives. A reset counts as a close. The timeout restarts with each
// wait, so a client that keeps sending prolongs the call.
bool Connection::WaitForClose()
{
    uint8_t buf[4096];
    while (m_fd >= 0)
    {
        const ssize_t n = recv(m_fd, buf, sizeof(buf), 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (n < 0 && errno == EAGAIN && !WaitFor(POLLIN))
            return false;
    }
    return false;
}

bool Connection::RunKeyAgreement()
{
    using namespace CryptoPP;
    try
    {
        DH dh;
        // The agreed values match only if both sides use the same group, hence the constants of
        // DH2KeyAgreement.
        dh.AccessGroupParameters().Initialize(Integer(DH2KeyAgreement::c_szPrime),
                                              Integer(DH2KeyAgreement::c_szSubgroupOrder),
                                              Integer(DH2KeyAgreement::c_szGenerator));
        DH2 dh2(dh);
        AutoSeededRandomPool rng;
        SecByteBlock staticPrivate(dh2.StaticPrivateKeyLength()), staticPublic(dh2.StaticPublicKeyLength());
        SecByteBlock ephemeralPrivate(dh2.EphemeralPrivateKeyLength()), ephemeralPublic(dh2.EphemeralPublicKeyLength());
        dh2.GenerateStaticKeyPair(rng, staticPrivate, staticPublic);
        dh2.GenerateEphemeralKeyPair(rng, ephemeralPrivate, ephemeralPublic);

        // Layout: header at 0, agreed value length at 1, public key length at 3, then the static
        // and ephemeral public keys from 5, with 256 bytes for both. The vector starts zeroed, so
        // unused room at the end is sent as zeros.
        std::vector<uint8_t> packet(KEY_AGREEMENT_PACKET_SIZE);
        packet[0] = HEADER_KEY_AGREEMENT;
        PutU16(&packet[1], uint16_t(dh2.AgreedValueLength()));
        PutU16(&packet[3], uint16_t(staticPublic.size() + ephemeralPublic.size()));
        std::copy(staticPublic.begin(), staticPublic.end(), packet.begin() + 5);
        std::copy(ephemeralPublic.begin(), ephemeralPublic.end(), packet.begin() + 5 + long(staticPublic.size()));
        if (!WriteRaw(packet))
            return false;

        std::vector<uint8_t> answer;
        if (!Read(KEY_AGREEMENT_PACKET_SIZE, &answer) || answer[0] != HEADER_KEY_AGREEMENT)
            return false;
        // The lengths must equal our own, because the answer is split below at the size of our
        // static public key.
        if (GetU16(&answer[1]) != dh2.AgreedValueLength() ||
            GetU16(&answer[3]) != staticPublic.size() + ephemeralPublic.size())
            return false;

        SecByteBlock agreed(dh2.AgreedValueLength());
        // Agree also returns false when a public key of the client does not validate.
        if (!dh2.Agree(agreed, staticPrivate, ephemeralPrivate, &answer[5], &answer[5] + staticPublic.size()))
            return false;
        m_agreedValue.assign(agreed.begin(), agreed.end());
        return m_ciphers.SetUp(m_agreedValue);
    }
    catch (const Exception&)
    {
        return false;
    }
}

bool Connection::SendAgreementDone(std::span<const uint8_t> followedBy)
{
    std::vector<uint8_t> out{HEADER_KEY_AGREEMENT_COMPLETED, 0, 0, 0};
    // The head stays in the clear and only the bytes after it are enciphered: with 10 bytes in
    // followedBy, 14 leave and the last 10 are ciphered. Later calls to Write continue the same
    // keystream.
    const size_t head = out.size();
    out.insert(out.end(), followedBy.begin(), followedBy.end());
    m_isEnciphering = true;
    m_ciphers.Encipher(std::span(out).subspan(head));
    return WriteRaw(out);
}

bool Connection::Echo(size_t size)
{
    std::vector<uint8_t> data;
    return Read(size, &data) && Write(data);
}

// May be called repeatedly. The -1 stops a second close of a number the system may have reused,
// and makes the read and write loops end at once.
void Connection::Close()
{
    if (m_fd >= 0)
    {
        close(m_fd);
        m_fd = -1;
    }
}

void Connection::Abort()
{
    if (m_fd >= 0)
    {
        // Linger switched on with zero seconds makes close send a reset instead of an orderly end.
        const linger l{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    }
    Close();
}

Server::Server() = default;

Server::~Server()
{
    // The thread may still be polling the listening socket in Accept, so it is joined before that
    // socket is closed. This blocks until the script returns.
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
}

bool Server::Listen(int backlog, int recvBufSize)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    // Has to be set before listen, since accepted sockets inherit the size from the listening one.
    if (recvBufSize > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &recvBufSize, sizeof(recvBufSize));
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    // getsockname comes after bind because only then has port 0 become a real port. After a
    // failure the destructor still closes the socket.
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(m_fd, backlog) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    m_port = ntohs(addr.sin_port);
    return true;
}

std::optional<Connection> Server::Accept(int timeoutMs)
{
    pollfd pfd{m_fd, POLLIN, 0};
    if (m_fd < 0 || poll(&pfd, 1, timeoutMs) <= 0)
        return std::nullopt;
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return Connection(fd);
}

// The task captures this, so the Server must outlive the thread, which its destructor ensures by
// joining. Call Wait before serving again: assigning to a thread that is still joinable ends the
// program.
void Server::Serve(std::function<bool(Connection&)> script)
{
    std::packaged_task<bool()> task(
        [this, script = std::move(script)]
        {
            auto connection = Accept();
            return connection && script(*connection);
        });
    // The future has to be taken before the task is moved into the thread. It also carries an
    // exception thrown by the script over to Wait.
    m_result = task.get_future();
    m_thread = std::thread(std::move(task));
}

// Hands out the result once: get empties the future, so a second Wait returns false, and so does
// IsDone from then on.
bool Server::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result.valid() && m_result.get();
}

bool Server::IsDone() const
{
    return m_result.valid() && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Returns 0 if no port could be bound.
uint16_t Server::FindRefusingPort()
{
    // Bind an ephemeral port and let it go without listening: nothing will answer there.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof(addr);
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}
} // namespace testpeer
