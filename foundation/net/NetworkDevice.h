#pragma once
// Starts and stops the socket library for the application.
class CNetworkDevice
{
public:
    CNetworkDevice() = default;
    ~CNetworkDevice();
    CNetworkDevice(const CNetworkDevice&) = delete;
    CNetworkDevice& operator=(const CNetworkDevice&) = delete;

    bool Create();
    void Destroy();

private:
    bool m_isWSA = false;
};
