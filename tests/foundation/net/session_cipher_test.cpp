/*
 * Checks that both ends derive the same ciphers, keys and counter blocks from one agreed value.
 * CNetworkCipher is run in both roles and compared with the test peer's own ServerCiphers and with
 * bare Crypto++ counter mode, so a mistake shared by its two roles still shows. Key agreement
 * tests then use the real order of calls: Prepare on both sides, exchange of the data, Activate.
 * The last test loads tables from text, which changes values shared by the whole process and has
 * to be undone.
 */
#include "foundation/net/BlockCipher.h"
#include "foundation/net/NetworkCipher.h"
#include "foundation/settings/ChosenValues.h"
#include "foundation/settings/NetValues.h"
#include "tests/support/RandomBytes.h"
#include "tools/testpeer/ServerCiphers.h"

#include <algorithm>
#include <crypto++/camellia.h>
#include <crypto++/modes.h>
#include <crypto++/shacal2.h>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using testsupport::RandomBytes;

// An agreed value whose first cipher is row1 and second row2: A[0] = 2 and A[1] = 3 point at the row bytes.
Bytes AgreedValueFor(size_t row1, size_t row2, size_t length = 256)
{
    // Rows are below 31, so row1 * 31 + row2 gives each pair its own filling. The length must be
    // at least 4 for the writes below. These bytes also lie inside the first key, which starts at
    // byte 0.
    Bytes a = RandomBytes(length, uint32_t(row1 * 31 + row2));
    a[0] = 2;
    a[1] = 3;
    a[2] = uint8_t(row1);
    a[3] = uint8_t(row2);
    return a;
}

size_t RowOf(uint8_t cipherId)
{
    const auto table = chosen::GetSessionCipherTable();
    // Returns the first match, as one cipher fills two of the 14 rows. For an id not in the table
    // the result is the table's size, which is no row of it.
    return size_t(std::find(table.begin(), table.end(), cipherId) - table.begin());
}

// Enciphers in uneven pieces, so the key stream must carry across calls.
Bytes InPieces(const Bytes& in, const std::function<void(uint8_t*, size_t)>& transform)
{
    Bytes out = in;
    size_t at = 0, step = 1;
    while (at < out.size())
    {
        const size_t n = std::min(step, out.size() - at);
        transform(out.data() + at, n);
        at += n;
        // Gives pieces of 1, 4, 13, 40, 24, 73 bytes and so on. The + 1 keeps the step from
        // becoming 0, which would loop forever, and most pieces end inside a cipher block.
        step = step * 3 % 97 + 1;
    }
    return out;
}

TEST(SessionCipher, ClientAgreesWithBothServersOnEveryRow)
{
    const Bytes plain = RandomBytes(3000, 7);
    for (size_t row = 0; row < chosen::SESSION_CIPHER_TABLE_ROWS; ++row)
    {
        SCOPED_TRACE(row);
        // Five rows on, modulo 14, differs from row, so each row also gets its turn as the second
        // cipher.
        const Bytes a = AgreedValueFor(row, (row + 5) % chosen::SESSION_CIPHER_TABLE_ROWS);
        CNetworkCipher client, server;
        testpeer::ServerCiphers peer;
        ASSERT_TRUE(client.SetUpFromAgreedValue(true, a));
        ASSERT_TRUE(server.SetUpFromAgreedValue(false, a));
        ASSERT_TRUE(peer.SetUp(a));

        // Client to server: the client role's encoder against both server implementations.
        Bytes up = InPieces(plain, [&](uint8_t* p, size_t n) { client.Encrypt(p, n); });
        EXPECT_NE(up, plain);
        // Copied before Decrypt, which works in place and would leave the peer plain text to
        // decipher.
        Bytes upPeer = up;
        server.Decrypt(up.data(), up.size());
        peer.Decipher(upPeer);
        EXPECT_EQ(up, plain);
        EXPECT_EQ(upPeer, plain);

        // Server to client, from each server in turn; the client's decoder continues its key stream.
        Bytes down = plain;
        server.Encrypt(down.data(), down.size());
        Bytes downPeer = plain;
        peer.Encipher(downPeer);
        // Compares the ciphered bytes of the two servers with each other, which a round trip
        // within one implementation could not do.
        EXPECT_EQ(down, downPeer);
        EXPECT_EQ(InPieces(down, [&](uint8_t* p, size_t n) { client.Decrypt(p, n); }), plain);
    }
}

TEST(SessionCipher, TableWrapsAndCoversAllThirteenCiphersWithSixteenByteKeys)
{
    std::set<std::string> names;
    for (size_t row = 0; row < chosen::SESSION_CIPHER_TABLE_ROWS; ++row)
    {
        const auto cipher = CreateBlockCipher(row);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->GetKeyLength(), 16u);
        EXPECT_EQ(cipher->GetBlockSize(), testpeer::GetCipherBlockSize(chosen::GetSessionCipherTable()[row]));
        // The index wraps at the table's 14 rows, so row 17 below gives the same cipher as 17 - 14
        // = 3.
        EXPECT_STREQ(CreateBlockCipher(row + 14)->GetAlgorithmName(), cipher->GetAlgorithmName());
        names.insert(cipher->GetAlgorithmName());
    }
    // Fourteen rows with one cipher listed twice leave 13 different names.
    EXPECT_EQ(names.size(), 13u);
    EXPECT_STREQ(CreateBlockCipher(17)->GetAlgorithmName(), CreateBlockCipher(3)->GetAlgorithmName());
}

TEST(SessionCipher, CounterBlocksOfCamelliaAndShacal2ComeFromTheEndOfTheAgreedValue)
{
    // The first cipher's counter block is the last 16 bytes of the 256, from 240. The second one's
    // lies just before it and is 32 bytes long, SHACAL-2's block size, so it starts at 240 - 32 =
    // 208.
    const Bytes a = AgreedValueFor(RowOf(chosen::SESSION_CIPHER_CAMELLIA), RowOf(chosen::SESSION_CIPHER_SHACAL2));
    CNetworkCipher client;
    ASSERT_TRUE(client.SetUpFromAgreedValue(true, a));

    // The client enciphers with cipher 2: key bytes 16-31, counter block bytes 208-239.
    const Bytes plain = RandomBytes(200, 3);
    Bytes mine = plain, bare = plain;
    client.Encrypt(mine.data(), mine.size());
    CryptoPP::CTR_Mode<CryptoPP::SHACAL2>::Encryption shacal(&a[16], 16, &a[208]);
    shacal.ProcessData(bare.data(), bare.data(), bare.size());
    EXPECT_EQ(mine, bare);

    // And deciphers with cipher 1: key bytes 0-15, counter block bytes 240-255.
    mine = bare = plain;
    client.Decrypt(mine.data(), mine.size());
    CryptoPP::CTR_Mode<CryptoPP::Camellia>::Encryption camellia(&a[0], 16, &a[240]);
    camellia.ProcessData(bare.data(), bare.data(), bare.size());
    EXPECT_EQ(mine, bare);
}

TEST(SessionCipher, AgreedValueTooShortForTheChosenCiphersFails)
{
    CNetworkCipher cipher;
    // One byte is too short to hold the row bytes that choose the ciphers.
    EXPECT_FALSE(cipher.SetUpFromAgreedValue(true, Bytes{1}));
    // 20 bytes hold a 16-byte key but not SHACAL-2's 32-byte counter block.
    const size_t shacal = RowOf(chosen::SESSION_CIPHER_SHACAL2);
    EXPECT_FALSE(cipher.SetUpFromAgreedValue(true, AgreedValueFor(shacal, 0, 20)));
    EXPECT_FALSE(cipher.IsKeyPrepared());
    // 16 bytes are enough for two 16-byte-block ciphers: the second key and counter block overlap the first.
    const Bytes a = AgreedValueFor(RowOf(chosen::SESSION_CIPHER_SERPENT), RowOf(chosen::SESSION_CIPHER_RC6), 16);
    EXPECT_TRUE(cipher.SetUpFromAgreedValue(true, a));
    // The overlapping layout has to be the same on the peer's side, so the check goes through its
    // separate implementation.
    testpeer::ServerCiphers peer;
    ASSERT_TRUE(peer.SetUp(a));
    Bytes data = RandomBytes(64, 5), copy = data;
    cipher.Encrypt(data.data(), data.size());
    peer.Decipher(data);
    EXPECT_EQ(data, copy);
}

TEST(KeyAgreement, BothRolesAgreeOverTheGroupAndRejectWrongLengths)
{
    CNetworkCipher client, server;
    uint8_t clientData[256], serverData[256];
    // In and out: the room in the buffer before Prepare, the bytes written after it.
    size_t clientLength = sizeof(clientData), serverLength = sizeof(serverData);
    ASSERT_EQ(client.Prepare(clientData, &clientLength), 256u);
    ASSERT_EQ(server.Prepare(serverData, &serverLength), 256u);
    EXPECT_EQ(clientLength, 256u);

    // Wrong lengths fail and end the agreement.
    EXPECT_FALSE(client.Activate(true, 256, serverData, 255));
    EXPECT_FALSE(client.Activate(true, 256, serverData, 256)) << "the agreement is gone after a failure";
    ASSERT_EQ(client.Prepare(clientData, &clientLength), 256u);
    // The data has its full 256 bytes here; the agreed length of 128 is what does not fit.
    EXPECT_FALSE(client.Activate(true, 128, serverData, 256));

    // A failed Activate used up the client's agreement, so it prepares again and the server gets
    // this last clientData. The server has not activated yet, so its first serverData is still
    // good.
    ASSERT_EQ(client.Prepare(clientData, &clientLength), 256u);
    ASSERT_TRUE(client.Activate(true, 256, serverData, serverLength));
    ASSERT_TRUE(server.Activate(false, 256, clientData, clientLength));
    const Bytes plain = RandomBytes(500, 9);
    Bytes data = plain;
    client.Encrypt(data.data(), data.size());
    server.Decrypt(data.data(), data.size());
    EXPECT_EQ(data, plain);
}

TEST(KeyAgreement, SmallBufferAndBadPeerKeyFail)
{
    CNetworkCipher cipher;
    uint8_t data[256];
    // One byte less than the public data needs.
    size_t length = 255;
    EXPECT_EQ(cipher.Prepare(data, &length), 0u);

    length = sizeof(data);
    ASSERT_EQ(cipher.Prepare(data, &length), 256u);
    // The length is right this time, so the refusal comes from the value itself, and no key may be
    // left prepared.
    uint8_t zeros[256] = {};
    EXPECT_FALSE(cipher.Activate(true, 256, zeros, sizeof(zeros)));
    EXPECT_FALSE(cipher.IsKeyPrepared());
}

TEST(NetValues, ValuesFileReplacesTablesOnlyWhenTheyAreWhole)
{
    const auto defaultTable = chosen::GetSessionCipherTable();
    const auto defaultSequence = chosen::GetPacketSequenceTable();
    EXPECT_EQ(std::set<uint8_t>(defaultTable.begin(), defaultTable.end()).size(), 13u);

    chosen::LoadValuesText("net.session_cipher_table = 0c 0b 0a 09 08 07 06 05 04 03 02 01 00 00\n");
    EXPECT_EQ(chosen::GetSessionCipherTable()[0], chosen::SESSION_CIPHER_SHACAL2);
    EXPECT_STREQ(CreateBlockCipher(0)->GetAlgorithmName(), "SHACAL-2");

    // The first text has 13 entries instead of 14. The second holds 0d, beyond the highest id 0c.
    // The third has 14 entries but repeats 00 and leaves out 0b and 0c. After each of them the
    // default table is back, not the good one loaded before.
    for (const char* bad : {"net.session_cipher_table = 0c 0b 0a 09 08 07 06 05 04 03 02 01 00\n",
                            "net.session_cipher_table = 0d 0b 0a 09 08 07 06 05 04 03 02 01 00 00\n",
                            "net.session_cipher_table = 00 00 0a 09 08 07 06 05 04 03 02 01 00 00\n"})
    {
        chosen::LoadValuesText(bad);
        EXPECT_EQ(chosen::GetSessionCipherTable(), defaultTable) << bad;
    }

    chosen::LoadValuesText("net.packet_sequence_table = 01 02 03\n");
    // Three bytes are too few. Comparing the pointers shows that the very same default table is in
    // use, not a copy with equal bytes.
    EXPECT_EQ(chosen::GetPacketSequenceTable().data(), defaultSequence.data());
    // Loaded values outlive the test, and other tests read the same tables.
    chosen::ClearValues();
}
} // namespace
