/*
 * Checks the XTEA cipher, the LZO block format that uses it, and the mapped file that shows a
 * decompressed object. Test data goes through CompressMemory into a block of four little-endian
 * words (code, enciphered size, compressed size, real size), followed by a second code and the
 * compressed bytes; with a key, that second part is enciphered. Decompress checks these words,
 * allocates the object's buffer, deciphers if needed and unpacks. Damaged blocks show at which
 * step a fault is caught.
 */
#include "foundation/file/MappedFile.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/lzo/Tea.h"
#include "foundation/lzo/WordIO.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
const DWORD c_key[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
const DWORD c_otherKey[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543211};

std::vector<BYTE> Sample(size_t size)
{
    // Compressible runs mixed with noise.
    std::vector<BYTE> data(size);
    DWORD seed = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245 + 12345;
        // Of every 192 bytes the first 64 are noise, taken from the generator's high byte because
        // its low bits repeat quickly. The rest hold a value for up to seven bytes: indexes 70 to
        // 76 are all 10.
        data[i] = (i / 64) % 3 == 0 ? BYTE(seed >> 24) : BYTE(i / 7);
    }
    return data;
}

class LZObjectTest : public ::testing::Test
{
protected:
    std::vector<BYTE> Block(const std::vector<BYTE>& data, const DWORD* key)
    {
        std::vector<BYTE> block;
        EXPECT_TRUE(m_lzo.CompressMemory(&block, data.data(), DWORD(data.size()), key));
        return block;
    }

    CLZO m_lzo;
};
} // namespace

TEST(Tea, PublishedXteaVectorsInLittleEndianWords)
{
    // Published vectors are big-endian bytes: key words 00010203..., block words 41424344 45464748.
    struct
    {
        DWORD key[4];
        DWORD plain[2];
        DWORD cipher[2];
    } const vectors[] = {
        {{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F}, {0x41424344, 0x45464748}, {0x497DF3D0, 0x72612CB5}},
        {{0, 0, 0, 0}, {0x41424344, 0x45464748}, {0xA0390589, 0xF8B8EFA5}},
    };
    for (const auto& v : vectors)
    {
        BYTE block[8];
        // 0x41424344 is laid down as the bytes 44 43 42 41. The cipher works on little-endian
        // words, so it sees the published number again on any host.
        StoreLE32(block, v.plain[0]);
        StoreLE32(block + 4, v.plain[1]);
        TEA_EncryptBlock(block, block, v.key);
        EXPECT_EQ(LoadLE32(block), v.cipher[0]);
        EXPECT_EQ(LoadLE32(block + 4), v.cipher[1]);
        TEA_DecryptBlock(block, block, v.key);
        EXPECT_EQ(LoadLE32(block), v.plain[0]);
        EXPECT_EQ(LoadLE32(block + 4), v.plain[1]);
    }
}

TEST(Tea, BufferFormsRoundUpAndPadWithZeros)
{
    const std::string text = "thirteen byte"; // 13 bytes
    BYTE enciphered[16];
    // A size of 13 is rounded up to two blocks of 8 bytes, so the output buffer must hold 16 bytes
    // although the size passed is 13.
    EXPECT_EQ(TEA_Encrypt(enciphered, text.data(), c_key, 13), 16u);
    BYTE plain[16];
    // The 0xAA fill makes sure that the three zeros checked below were written by the decryption.
    std::memset(plain, 0xAA, sizeof(plain));
    EXPECT_EQ(TEA_Decrypt(plain, enciphered, c_key, 13), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 13), text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain) + 13, 3), std::string(3, '\0'));

    // In place over a zero-padded copy gives the same bytes.
    BYTE inPlace[16] = {};
    std::memcpy(inPlace, text.data(), 13);
    EXPECT_EQ(TEA_Encrypt(inPlace, inPlace, c_key, 16), 16u);
    EXPECT_EQ(std::memcmp(inPlace, enciphered, 16), 0);

    EXPECT_EQ(TEA_Encrypt(plain, text.data(), c_key, 0), 0u);
    EXPECT_EQ(TEA_Decrypt(plain, text.data(), c_key, 0), 0u);
}

TEST_F(LZObjectTest, PlainAndEncipheredBlocksRoundTrip)
{
    // The sizes cover empty input, both sides of the 64 KB limit below which buffers come from the
    // free list, and one larger odd size.
    for (const size_t size : {size_t(0), size_t(1), size_t(10), size_t(65535), size_t(65536), size_t(300001)})
    {
        const auto data = Sample(size);
        for (const DWORD* key : {static_cast<const DWORD*>(nullptr), c_key})
        {
            const auto block = Block(data, key);
            ASSERT_GE(block.size(), 20u);
            EXPECT_EQ(LoadLE32(block.data()), CLZObject::ms_dwFourCC);
            const DWORD encryptSize = LoadLE32(&block[4]);
            const DWORD compressedSize = LoadLE32(&block[8]);
            EXPECT_EQ(LoadLE32(&block[12]), size);
            if (key)
            {
                EXPECT_EQ(encryptSize % 8, 0u);
                EXPECT_EQ(block.size(), 16 + encryptSize);
                // The enciphered part holds the 4-byte code and the compressed data, padded to
                // whole 8-byte blocks: 10 compressed bytes need 14, so at least 16.
                EXPECT_GE(encryptSize, compressedSize + 4);
            }
            else
            {
                EXPECT_EQ(encryptSize, 0u);
                EXPECT_EQ(block.size(), 20 + compressedSize);
                EXPECT_EQ(LoadLE32(&block[16]), CLZObject::ms_dwFourCC);
            }

            CLZObject obj;
            ASSERT_TRUE(m_lzo.Decompress(obj, block.data(), block.size(), key)) << size;
            ASSERT_EQ(obj.GetSize(), size);
            EXPECT_EQ(std::vector<BYTE>(obj.GetBuffer(), obj.GetBuffer() + size), data) << size;
        }
    }
}

TEST_F(LZObjectTest, LongRunsStayWithinTheExpansionBound)
{
    // Zeros compress about as tightly as LZO can, so the real size is many times the compressed
    // size. The check that refuses an oversized real size must still let this block through.
    const std::vector<BYTE> zeros(8u << 20, 0);
    const auto block = Block(zeros, nullptr);
    CLZObject obj;
    ASSERT_TRUE(m_lzo.Decompress(obj, block.data(), block.size()));
    EXPECT_EQ(obj.GetSize(), zeros.size());
    EXPECT_EQ(std::memcmp(obj.GetBuffer(), zeros.data(), zeros.size()), 0);
}

TEST_F(LZObjectTest, SmallBuffersComeBackFromTheFreeList)
{
    const auto block = Block(Sample(10), nullptr);
    BYTE* first;
    {
        CLZObject obj;
        ASSERT_TRUE(m_lzo.Decompress(obj, block.data(), block.size()));
        EXPECT_EQ(obj.GetBufferSize(), 10u);
        // Kept only to compare addresses: the buffer goes back to the free list when obj leaves
        // this scope, and the next small request must get it again.
        first = obj.GetBuffer();
    }
    CLZObject next;
    ASSERT_TRUE(m_lzo.Decompress(next, block.data(), block.size()));
    EXPECT_EQ(next.GetBuffer(), first);

    // A buffer of 64 KB or more is its own allocation.
    next.AllocBuffer(70000);
    EXPECT_EQ(next.GetBufferSize(), 70000u);
    next.GetBuffer()[69999] = 1;
}

TEST_F(LZObjectTest, BrokenBlocksAreRefusedWithTheirLogLine)
{
    // With a true size of 1000, a header claiming 1001 unpacks without error and fails the size
    // comparison, while 999 leaves no room for the last byte and LZO answers -5, its output
    // overrun.
    const auto data = Sample(1000);
    const auto plain = Block(data, nullptr);
    const auto enciphered = Block(data, c_key);
    const DWORD plainCompressed = LoadLE32(&plain[8]);
    const DWORD encryptSize = LoadLE32(&enciphered[4]);

    using Edit = std::function<void(std::vector<BYTE>&)>;
    const auto setWord = [](size_t offset, DWORD value)
    { return Edit([=](std::vector<BYTE>& b) { StoreLE32(&b[offset], value); }); };
    struct
    {
        const char* name;
        bool encipheredBlock;
        Edit edit;
        const DWORD* key;
        const char* line;
        // True where the fault is found only after the buffer was allocated. Sizes that cannot be
        // right are refused before that, so a claimed 0xFFFFFFFF bytes is never requested.
        bool allocates;
    } const cases[] = {
        {"wrong code", false, setWord(0, 0x5A4F4355), nullptr, "LZObject: not a valid data", false},
        {"short block", false, [](auto& b) { b.resize(19); }, nullptr, "too short", false},
        {"compressed past the end", false, setWord(8, plainCompressed + 1), nullptr, "do not fit", false},
        {"compressed size huge", false, setWord(8, 0xFFFFFFF0), nullptr, "do not fit", false},
        {"real size huge", false, setWord(12, 0xFFFFFFFF), nullptr, "out of bounds", false},
        {"real size beyond expansion", false, setWord(12, plainCompressed * 256 + 2048), nullptr, "out of bounds",
         false},
        {"real size + 1", false, setWord(12, 1001), nullptr, "LZObject: Size differs", true},
        {"real size - 1", false, setWord(12, 999), nullptr, "LZObject: Decompress failed : ret -5", true},
        {"truncated data", false,
         [](auto& b)
         {
             // The compressed size drops along with the data, so the size check passes and the
             // decoder itself has to notice the missing end.
             b.resize(b.size() - 1);
             b[8] -= 1;
         },
         nullptr, "LZObject: Decompress failed : ret", true},
        {"wrong key", true, {}, c_otherKey, "LZObject: key incorrect", true},
        {"no key", true, {}, nullptr, "LZObject: key incorrect", true},
        {"encrypt size not a multiple of 8", true, setWord(4, encryptSize - 4), c_key, "do not fit", false},
        {"encrypt size past the end", true, setWord(4, encryptSize + 8), c_key, "do not fit", false},
        {"compressed beyond the enciphered bytes", true, setWord(8, encryptSize - 3), c_key, "do not fit", false},
        {"enciphered real size + 1", true, setWord(12, 1001), c_key, "LZObject: Size differs", true},
        {"enciphered real size - 1", true, setWord(12, 999), c_key, "LZObject: Decompress failed(decrypt) ret -5",
         true},
    };
    for (const auto& c : cases)
    {
        testsupport::TempDir dir;
        testsupport::SyserrCapture syserr;
        auto block = c.encipheredBlock ? enciphered : plain;
        // An empty std::function tests false and would throw if called; the two key cases leave
        // the block unedited.
        if (c.edit)
            c.edit(block);
        // Decompress must leave its input unchanged even when it fails, so it may not decipher in
        // place.
        const auto before = block;
        CLZObject obj;
        EXPECT_FALSE(m_lzo.Decompress(obj, block.data(), block.size(), c.key)) << c.name;
        EXPECT_TRUE(syserr.Has(c.line)) << c.name << ": " << syserr.Text();
        EXPECT_EQ(obj.GetBuffer() != nullptr, c.allocates) << c.name;
        EXPECT_EQ(block, before) << c.name;
    }
}

TEST_F(LZObjectTest, MappedFileShowsTheBoundObject)
{
    const auto data = Sample(5000);
    const auto block = Block(data, c_key);
    auto obj = std::make_unique<CLZObject>();
    ASSERT_TRUE(m_lzo.Decompress(*obj, block.data(), block.size(), c_key));

    CMappedFile file;
    file.BindLZObject(std::move(obj));
    ASSERT_EQ(file.Size(), data.size());
    std::vector<BYTE> read(data.size());
    EXPECT_TRUE(file.Read(read.data(), DWORD(read.size())));
    EXPECT_EQ(read, data);

    auto raw = std::make_unique<CLZObject>();
    raw->AllocBuffer(100);
    std::memset(raw->GetBuffer(), 'r', 100);
    // Nothing was decompressed into this object, so its size has to come from the 100 bytes
    // allocated.
    file.BindLZObjectWithBufferedSize(std::move(raw));
    EXPECT_EQ(file.Size(), 100u);
    EXPECT_EQ(file.GetCurrentSeekPoint()[99], 'r');
    const BYTE* appended = file.AppendDataBlock("++", 2);
    // The returned pointer leads to the whole content, now 102 bytes: offset 98 holds the last two
    // r and the two appended plus signs.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(appended) + 98, 4), "rr++");
    file.Destroy();
    EXPECT_EQ(file.Size(), 0u);
}
