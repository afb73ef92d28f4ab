#pragma once
// The server side of a client connection on 127.0.0.1: it accepts, runs the key agreement in the server role,
// switches its ciphers on, echoes or scripts bytes, stops reading, closes mid-stream or refuses. Every wait is
// bounded, so a broken client fails a test instead of hanging it.
#include "tools/testpeer/ServerCiphers.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace testpeer
{
inline constexpr uint8_t HEADER_KEY_AGREEMENT = 251;
inline constexpr uint8_t HEADER_KEY_AGREEMENT_COMPLETED = 250;
inline constexpr size_t KEY_AGREEMENT_PACKET_SIZE = 261;
inline constexpr size_t KEY_AGREEMENT_COMPLETED_PACKET_SIZE = 4;

class Connection
{
public:
    explicit Connection(int fd);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SetTimeout(int timeoutMs) { m_timeoutMs = timeoutMs; }

    // Writes every byte, unchanged, starting with a single send of the whole span.
    bool WriteRaw(std::span<const uint8_t> data);
    // Enciphered once the encoder is on.
    bool Write(std::span<const uint8_t> data);
    // Exactly size bytes, deciphered once the decoder is on.
    bool Read(size_t size, std::vector<uint8_t>* pOut);
    // Reads until the client closes; false when it does not within the timeout.
    bool WaitForClose();

    // Sends the server's key agreement packet, reads the client's, agrees and keys the ciphers (both still off).
    bool RunKeyAgreement();
    // Keys the ciphers from a chosen agreed value instead.
    bool SetUpCiphers(std::span<const uint8_t> agreedValue) { return m_ciphers.SetUp(agreedValue); }
    // The completed packet, then the encoder goes on and followedBy leaves enciphered, all in one write.
    bool SendAgreementDone(std::span<const uint8_t> followedBy = {});
    // The client's bytes are ciphered from here on.
    void StartDeciphering() { m_isDeciphering = true; }
    // Reads size bytes and writes them back.
    bool Echo(size_t size);

    // Orderly close, or a reset that drops whatever is unsent.
    void Close();
    void Abort();

    const ServerCiphers& GetCiphers() const { return m_ciphers; }
    std::span<const uint8_t> GetAgreedValue() const { return m_agreedValue; }

private:
    bool WaitFor(short events);

    int m_fd;
    int m_timeoutMs = 10000;
    ServerCiphers m_ciphers;
    std::vector<uint8_t> m_agreedValue;
    bool m_isEnciphering = false;
    bool m_isDeciphering = false;
};

class Server
{
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on an ephemeral port of 127.0.0.1. A receive buffer size > 0 is set on the listening socket, so
    // accepted connections take little before the client's sends stop.
    bool Listen(int backlog = 8, int recvBufSize = 0);
    uint16_t GetPort() const { return m_port; }

    std::optional<Connection> Accept(int timeoutMs = 10000);
    // Accepts one connection in a thread of its own and runs the script on it; Wait gives the script's result.
    void Serve(std::function<bool(Connection&)> script);
    bool Wait();
    // The script has finished.
    bool IsDone() const;

    // A port of 127.0.0.1 that nothing listens on: connecting to it is refused.
    static uint16_t FindRefusingPort();

private:
    int m_fd = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::future<bool> m_result;
};
} // namespace testpeer
