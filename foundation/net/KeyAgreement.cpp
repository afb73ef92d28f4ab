/*
 * Prepare sets up the group, checks it, makes both key pairs and hands out their public halves;
 * Agree then combines the private halves kept in the object with the peer's public data. The
 * result stays in m_agreedValue for GetAgreedValue. Prepare has to succeed first on the same
 * object, and calling it again replaces the keys that Agree would use.
 */
#include "foundation/net/KeyAgreement.h"

#include "foundation/log/Debug.h"

#include <crypto++/nbtheory.h>
#include <crypto++/osrng.h>

#include <cstring>

const char* const DH2KeyAgreement::c_szPrime =
    "0xB10B8F96A080E01DDE92DE5EAE5D54EC52C99FBCFB06A3C69A6A9DCA52D23B616073E28675A23D189838EF1E2EE652C0"
    "13ECB4AEA906112324975C3CD49B83BFACCBDD7D90C4BD7098488E9C219A73724EFFD6FAE5644738FAA31A4FF55BCCC0"
    "A151AF5F0DC8B4BD45BF37DF365C1A65E68CFDA76D4DA708DF1FB2BC2E4A4371";
const char* const DH2KeyAgreement::c_szGenerator =
    "0xA4D1CBD5C3FD34126765A442EFB99905F8104DD258AC507FD6406CFF14266D31266FEA1E5C41564B777E690F5504F213"
    "160217B4B01B886A5E91547F9E2749F4D7FBD7D3B9A92EE1909D0D2263F80A76A6A24C087A091F531DBF0A0169B6A28A"
    "D662A4D18E73AFA32D779D5918D08BC8858F4DCEF97C2A24855E6EEB22B3B2E5";
const char* const DH2KeyAgreement::c_szSubgroupOrder = "0xF518AA8781A8DF278ABA4E7D64B7CB9D49462353";

// m_dh2 keeps a reference to m_dh, which is declared first and so outlives it; the group itself is
// filled in later, by Prepare.
DH2KeyAgreement::DH2KeyAgreement() : m_dh2(m_dh)
{
}

DH2KeyAgreement::~DH2KeyAgreement() = default;

size_t DH2KeyAgreement::Prepare(void* buffer, size_t* length)
{
    using namespace CryptoPP;
    try
    {
        const Integer p(c_szPrime), g(c_szGenerator), q(c_szSubgroupOrder);
        m_dh.AccessGroupParameters().Initialize(p, q, g);

        AutoSeededRandomPool rng; // 32 bytes of seed from the system's source
        if (!m_dh.GetGroupParameters().ValidateGroup(rng, 3))
        {
            TraceError("DH2KeyAgreement::Prepare - the group failed validation");
            return 0;
        }
        // g to the power q being 1 means that the order of g divides q; as q is prime, a g other
        // than 1 then has order exactly q.
        if (a_exp_b_mod_c(g, q, p) != Integer::One())
        {
            TraceError("DH2KeyAgreement::Prepare - the generator is not of the subgroup's order");
            return 0;
        }

        m_staticPrivateKey.New(m_dh2.StaticPrivateKeyLength());
        m_ephemeralPrivateKey.New(m_dh2.EphemeralPrivateKeyLength());
        SecByteBlock staticPublic(m_dh2.StaticPublicKeyLength());
        SecByteBlock ephemeralPublic(m_dh2.EphemeralPublicKeyLength());
        m_dh2.GenerateStaticKeyPair(rng, m_staticPrivateKey, staticPublic);
        m_dh2.GenerateEphemeralKeyPair(rng, m_ephemeralPrivateKey, ephemeralPublic);

        // The static key goes first: with a 128-byte modulus each public key takes 128 bytes, so
        // buffer needs 256, and Agree splits the peer's data at the same place.
        const size_t publicLength = staticPublic.size() + ephemeralPublic.size();
        if (!buffer || !length || *length < publicLength)
            return 0;
        auto* out = static_cast<uint8_t*>(buffer);
        std::memcpy(out, staticPublic.data(), staticPublic.size());
        std::memcpy(out + staticPublic.size(), ephemeralPublic.data(), ephemeralPublic.size());
        *length = publicLength;
        return m_dh2.AgreedValueLength();
    }
    catch (const Exception& e)
    {
        TraceError("DH2KeyAgreement::Prepare - %s", e.what());
        return 0;
    }
}

bool DH2KeyAgreement::Agree(size_t agreedLength, const void* c_pvPeerData, size_t peerDataLength)
{
    using namespace CryptoPP;
    if (m_staticPrivateKey.empty() || !c_pvPeerData)
        return false;
    const size_t staticLength = m_dh2.StaticPublicKeyLength();
    if (agreedLength != m_dh2.AgreedValueLength() || peerDataLength != staticLength + m_dh2.EphemeralPublicKeyLength())
        return false;

    try
    {
        const auto* peer = static_cast<const uint8_t*>(c_pvPeerData);
        m_agreedValue.New(m_dh2.AgreedValueLength());
        // The peer's static key is at the start and its ephemeral key right behind; true asks for
        // the static key to be validated too.
        if (m_dh2.Agree(m_agreedValue, m_staticPrivateKey, m_ephemeralPrivateKey, peer, peer + staticLength, true))
            return true;
    }
    catch (const Exception& e)
    {
        TraceError("DH2KeyAgreement::Agree - %s", e.what());
    }
    // After a refused key or an exception the unfinished value is dropped, so GetAgreedValue gives
    // an empty span.
    m_agreedValue.CleanNew(0);
    return false;
}
