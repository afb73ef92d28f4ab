#pragma once
// Unified-model Diffie-Hellman (a static and an ephemeral key pair on each side) over the 1024-bit group with a
// 160-bit prime-order subgroup of RFC 5114, section 2.1.
#include <crypto++/dh.h>
#include <crypto++/dh2.h>
#include <crypto++/secblock.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class KeyAgreement
{
public:
    virtual ~KeyAgreement() = default;

    // Writes the local public data into buffer (length in: its size, out: bytes written); returns the agreed-value
    // length, 0 on failure.
    virtual size_t Prepare(void* buffer, size_t* length) = 0;
    // Computes the agreed value from the peer's public data; false on wrong lengths or a bad peer key.
    virtual bool Agree(size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength) = 0;

    std::span<const uint8_t> GetAgreedValue() const { return {m_agreedValue.data(), m_agreedValue.size()}; }

protected:
    CryptoPP::SecByteBlock m_agreedValue; // wiped when freed
};

class DH2KeyAgreement final : public KeyAgreement
{
public:
    DH2KeyAgreement();
    ~DH2KeyAgreement() override;

    size_t Prepare(void* buffer, size_t* length) override;
    bool Agree(size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength) override;

    // The group's published values, hexadecimal.
    static const char* const c_szPrime;
    static const char* const c_szGenerator;
    static const char* const c_szSubgroupOrder;

private:
    CryptoPP::DH m_dh;
    CryptoPP::DH2 m_dh2; // refers to m_dh
    CryptoPP::SecByteBlock m_staticPrivateKey;
    CryptoPP::SecByteBlock m_ephemeralPrivateKey;
};
