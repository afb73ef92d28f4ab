#pragma once
// A relay on 127.0.0.1 between a client and a server's port, in a thread of its own: each connection it takes is
// passed on to the server, byte for byte both ways, until Cut() closes them all at once, as a network that goes away
// would (both ends see their connection end). Connections made after a cut are relayed again.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace testsupport
{
class CLinkRelay
{
public:
    explicit CLinkRelay(uint16_t wTargetPort) : m_wTargetPort(wTargetPort)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_wPort = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~CLinkRelay()
    {
        m_isStopping = true;
        if (m_thread.joinable())
            m_thread.join();
        CloseLinks();
        if (m_listener >= 0)
            close(m_listener);
    }
    CLinkRelay(const CLinkRelay&) = delete;
    CLinkRelay& operator=(const CLinkRelay&) = delete;

    // 0 when it could not listen.
    uint16_t GetPort() const { return m_wPort; }
    // The connections taken so far.
    int GetLinkCount() const { return m_iLinks; }

    // Closes every connection relayed now; returns once they are closed.
    void Cut()
    {
        m_isCutAsked = true;
        while (m_isCutAsked && m_thread.joinable())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    struct SLink
    {
        int client = -1, server = -1;
    };

    static sockaddr_in Loopback(uint16_t wPort)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(wPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void CloseLinks()
    {
        for (const SLink& c_rLink : m_links)
        {
            close(c_rLink.client);
            close(c_rLink.server);
        }
        m_links.clear();
    }

    // Passes what one end has on to the other; false when the end closed (or failed).
    static bool Pass(int from, int to)
    {
        char buffer[16384];
        const ssize_t got = recv(from, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        for (ssize_t sent = 0; sent < got;)
        {
            const ssize_t n = send(to, buffer + sent, size_t(got - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    void Run()
    {
        while (!m_isStopping)
        {
            if (m_isCutAsked)
            {
                CloseLinks();
                m_isCutAsked = false;
            }
            std::vector<pollfd> polls{{m_listener, POLLIN, 0}};
            for (const SLink& c_rLink : m_links)
            {
                polls.push_back({c_rLink.client, POLLIN, 0});
                polls.push_back({c_rLink.server, POLLIN, 0});
            }
            if (poll(polls.data(), polls.size(), 20) <= 0)
                continue;
            std::vector<SLink> kept;
            for (size_t i = 0; i < m_links.size(); ++i)
            {
                const SLink& c_rLink = m_links[i];
                const bool c_isOpen = (!(polls[1 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) ||
                                       Pass(c_rLink.client, c_rLink.server)) &&
                                      (!(polls[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) ||
                                       Pass(c_rLink.server, c_rLink.client));
                if (c_isOpen)
                    kept.push_back(c_rLink);
                else
                {
                    close(c_rLink.client);
                    close(c_rLink.server);
                }
            }
            m_links = std::move(kept);
            if (polls[0].revents & POLLIN)
                Accept();
        }
    }

    void Accept()
    {
        SLink link;
        link.client = accept(m_listener, nullptr, nullptr);
        if (link.client < 0)
            return;
        ++m_iLinks;
        link.server = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in c_kTarget = Loopback(m_wTargetPort);
        if (link.server < 0 || connect(link.server, reinterpret_cast<const sockaddr*>(&c_kTarget), sizeof(c_kTarget)))
        {
            close(link.client);
            if (link.server >= 0)
                close(link.server);
            return;
        }
        m_links.push_back(link);
    }

    uint16_t m_wTargetPort = 0, m_wPort = 0;
    int m_listener = -1;
    std::atomic<bool> m_isStopping{false}, m_isCutAsked{false};
    std::atomic<int> m_iLinks{0};
    // The relay's thread's own.
    std::vector<SLink> m_links;
    std::thread m_thread;
};
} // namespace testsupport
