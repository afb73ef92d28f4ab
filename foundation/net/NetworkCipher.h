#pragma once
// The session cipher of one connection: the key agreement while it runs, then an encoder for outgoing and a decoder
// for incoming bytes, both in counter mode and keyed from the agreed value.
#include "foundation/net/BlockCipher.h"
#include "foundation/net/KeyAgreement.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CNetworkCipher
{
public:
    CNetworkCipher();
    ~CNetworkCipher();
    CNetworkCipher(const CNetworkCipher&) = delete;
    CNetworkCipher& operator=(const CNetworkCipher&) = delete;

    void CleanUp();

    // Starts a key agreement and writes the local public data; returns the agreed-value length, 0 on failure.
    size_t Prepare(void* buffer, size_t* length);
    // Finishes the agreement with the peer's data and keys both directions; the agreement is gone afterwards.
    bool Activate(bool isClient, size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength);
    // Keys both directions from a known agreed value, as Activate does after agreeing (tools and tests).
    bool SetUpFromAgreedValue(bool isClient, std::span<const uint8_t> agreedValue);

    // Both transform in place and continue their key streams.
    void Encrypt(uint8_t* pbData, size_t length);
    void Decrypt(uint8_t* pbData, size_t length);

    bool IsKeyPrepared() const { return m_pEncoder && m_pDecoder; }
    bool IsActivated() const { return m_isActivated; }
    void SetActivated(bool isActivated) { m_isActivated = isActivated; }

private:
    bool __SetUpCiphers(bool isClient, std::span<const uint8_t> agreedValue);

    bool m_isActivated = false;
    std::unique_ptr<SessionCipher> m_pEncoder;
    std::unique_ptr<SessionCipher> m_pDecoder;
    std::unique_ptr<KeyAgreement> m_pKeyAgreement;
};
