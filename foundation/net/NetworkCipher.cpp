/*
 * Runs a key agreement, turns the agreed value into two counter-mode ciphers and applies them in
 * place to the bytes of one connection. Prepare creates the agreement, Activate uses it up whether
 * it succeeds or not, and both Activate and SetUpFromAgreedValue end in __SetUpCiphers. The
 * activated flag is separate: setting up keys does not raise it, and Encrypt and Decrypt do not
 * look at it.
 */
#include "foundation/net/NetworkCipher.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <crypto++/cryptlib.h>

CNetworkCipher::CNetworkCipher() = default;

CNetworkCipher::~CNetworkCipher()
{
    CleanUp();
}

void CNetworkCipher::CleanUp()
{
    m_pEncoder.reset();
    m_pDecoder.reset();
    m_pKeyAgreement.reset();
    m_isActivated = false;
}

size_t CNetworkCipher::Prepare(void* buffer, size_t* length)
{
    m_pKeyAgreement = std::make_unique<DH2KeyAgreement>();
    const size_t agreedLength = m_pKeyAgreement->Prepare(buffer, length);
    if (agreedLength == 0)
        m_pKeyAgreement.reset();
    return agreedLength;
}

bool CNetworkCipher::Activate(bool isClient, size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength)
{
    if (!m_pKeyAgreement)
        return false;
    bool ok = m_pKeyAgreement->Agree(agreedLength, c_pvPeerData, peerDataLength);
    if (ok)
        ok = __SetUpCiphers(isClient, m_pKeyAgreement->GetAgreedValue());
    m_pKeyAgreement.reset();
    return ok;
}

bool CNetworkCipher::SetUpFromAgreedValue(bool isClient, std::span<const uint8_t> agreedValue)
{
    return __SetUpCiphers(isClient, agreedValue);
}

bool CNetworkCipher::__SetUpCiphers(bool isClient, std::span<const uint8_t> agreedValue)
{
    const uint8_t* a = agreedValue.data();
    const size_t len = agreedValue.size();
    if (len < 2)
        return false;

    // The first two bytes point at the bytes that choose the ciphers: with 256 agreed bytes and
    // a[0] = 45, cipher1 comes from a[45], which CreateBlockCipher takes modulo 14.
    const auto cipher1 = CreateBlockCipher(a[a[0] % len]);
    const auto cipher2 = CreateBlockCipher(a[a[1] % len]);
    if (!cipher1 || !cipher2)
        return false;
    const size_t k1 = cipher1->GetKeyLength(), b1 = cipher1->GetBlockSize();
    const size_t k2 = cipher2->GetKeyLength(), b2 = cipher2->GetBlockSize();
    if (len < std::max({k1, b1, k2, b2}))
        return false;

    // Keys and counter blocks are read straight out of the agreed value; nothing is copied.
    const uint8_t* key1 = a;
    // Keys come from the front and counter blocks from the back: with 256 agreed bytes, 16-byte
    // keys and 16-byte blocks, key2 starts at 16, iv1 at 240 and iv2 at 224.
    const uint8_t* key2 = a + std::min(k1, len - k2);
    const uint8_t* iv1 = a + (len - b1);
    const uint8_t* iv2 = len - b1 < b2 ? a : a + (len - b1 - b2);

    try
    {
        // The first cipher carries server to client and the second client to server, so the two
        // ends must pass opposite isClient values.
        if (isClient)
        {
            m_pEncoder = cipher2->CreateEncoder(key2, k2, iv2);
            m_pDecoder = cipher1->CreateDecoder(key1, k1, iv1);
        }
        else
        {
            m_pEncoder = cipher1->CreateEncoder(key1, k1, iv1);
            m_pDecoder = cipher2->CreateDecoder(key2, k2, iv2);
        }
    }
    catch (const CryptoPP::Exception& e)
    {
        TraceError("CNetworkCipher::__SetUpCiphers - %s", e.what());
        m_pEncoder.reset();
        m_pDecoder.reset();
        return false;
    }
    return true;
}

void CNetworkCipher::Encrypt(uint8_t* pbData, size_t length)
{
    if (m_pEncoder && length)
        m_pEncoder->ProcessData(pbData, pbData, length);
}

void CNetworkCipher::Decrypt(uint8_t* pbData, size_t length)
{
    if (m_pDecoder && length)
        m_pDecoder->ProcessData(pbData, pbData, length);
}
