/*
 * Builds packs with CPackBuilder, reads them back through the pack classes and checks that the
 * bytes survive, or that damage is refused with the right words. The tests write an index (.vix)
 * and a data file (.vpk) through the fixture, then open them by m_manager or by a CVeskPack with
 * its own CVeskFileDict. Keyed entries need an order of calls: the pack key is unmasked first,
 * then the key block is handed over, then the SDB block. The tests on damage watch two channels,
 * the log behind m_syserr and the terminal behind ConsoleCapture, because a failure puts different
 * lines in each.
 */
#include "foundation/base/Crc32.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/settings/ChosenValues.h"
#include "foundation/settings/PackValues.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/tools/PackTestSupport.h"

#include <algorithm>
#include <cstring>

using packtest::Bytes;
using packtest::Text;

namespace
{
// A fixed key in which no byte repeats, so a byte taken from the wrong place changes the result.
// The step of 9 is odd, which keeps 32 values apart even after they wrap: i = 28 gives 253, i = 29
// gives 262 and is kept as 6.
const packmaker::TPackKey c_packKey = []
{
    packmaker::TPackKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = BYTE(i * 9 + 1);
    return key;
}();

// The stored bytes of one entry as they lie in the data file.
std::vector<BYTE> Stored(const std::string& base, const char* c_szName)
{
    // Takes position and size from the index and cuts that range out of the data file without
    // decoding it, so enciphered bytes stay visible. The name is compared exactly, so it must be
    // spelled as the index holds it; an unknown name gives an empty vector.
    const std::string index = testsupport::ReadFile(base + ".vix");
    const SPackIndexRead read = ReadPackIndex({reinterpret_cast<const BYTE*>(index.data()), index.size()});
    const std::string data = testsupport::ReadFile(base + ".vpk");
    for (const SPackIndexEntry& entry : read.entries)
        if (std::strcmp(entry.filename, c_szName) == 0)
            return {data.begin() + entry.data_position, data.begin() + entry.data_position + entry.data_size};
    return {};
}

// The error lines written since the given length of the log, without their time stamps.
std::vector<std::string> LinesSince(const testsupport::SyserrCapture& c_rSyserr, size_t from)
{
    std::vector<std::string> lines;
    // The offset must be an earlier length of this same log: substr throws when it lies beyond the
    // end.
    const std::string text = c_rSyserr.Text().substr(from);
    for (size_t at = 0; at < text.size();)
    {
        // Without a closing newline find gives npos, and min turns that into the text's size; at
        // then becomes size + 1 and the loop ends after this last line.
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        // Cuts at the first separator only, so "stamp :: a :: b" becomes "a :: b"; a line without
        // one stays whole.
        if (const size_t stamp = line.find(" :: "); stamp != std::string::npos)
            line.erase(0, stamp + 4);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

using PackFile = packtest::CPackTest;

// The parameter says whether the index is written compressed; what the entries hold and how they
// must read is the same for both values.
class PackRoundTrip : public packtest::CPackTest, public ::testing::WithParamInterface<bool>
{
};
} // namespace

TEST_P(PackRoundTrip, EveryTypeReadsBackExactly)
{
    packmaker::CPackBuilder builder;
    builder.SetIndexCompressed(GetParam());
    builder.SetPackKey(c_packKey);
    // The checks below pick rows by position: 5 is stream.bin, 7 is hybrid.gr2 and 9 is tail.gr2,
    // so a new row belongs at the end. The sizes include the edges: no bytes at all, 3 bytes, and
    // 2049, one more than the enciphered part of a type-3 entry.
    const struct
    {
        const char* name;
        std::vector<BYTE> data;
        BYTE type;
    } files[] = {
        {"d/stored.txt", Text("stored as it is"), 0},
        {"d/empty.txt", {}, 0},
        {"d/lzo.bin", Bytes(70000, 1), 1},
        {"d/small.bin", Bytes(10, 2), 1},
        {"d/ciphered.bin", Bytes(5000, 3), 2},
        {"d/stream.bin", Bytes(2049, 4), 3},
        {"d/short.bin", Bytes(100, 5), 3},
        {"d/hybrid.gr2", Bytes(3000, 6), 4},
        {"d/hybrid.msk", Bytes(17, 7), 4},
        {"d/tail.gr2", Bytes(1000, 8), 5},
        {"d/tiny.dds", Bytes(3, 9), 5},
    };
    for (const auto& f : files)
        Add(builder, f.name, f.data, f.type);
    builder.AddFreeEntry(40000);
    Write(builder, "all");

    // The value used for masking here has to be the one given to UnmaskPackKeys later; another one
    // would leave a wrong pack key behind.
    const DWORD dwUnmask = 0xC0FFEE;
    const packmaker::TPackKey masked = packmaker::MaskPackKey(c_packKey, dwUnmask);
    ASSERT_TRUE(m_manager.RegisterPack("pack/all", "*", masked.data()));
    m_manager.SetSearchMode(true);

    // Before login: stream entries decipher wrongly (CRC still fine), keyed entries do not read at all.
    EXPECT_NE(Read("d/stream.bin"), files[5].data);
    EXPECT_FALSE(Read("d/hybrid.gr2"));
    EXPECT_FALSE(Read("d/tail.gr2"));

    m_manager.UnmaskPackKeys(dwUnmask);
    const auto keys = builder.BuildKeyBlock("all");
    // The result equals the length of the whole block, so nothing of it may be left over.
    EXPECT_EQ(m_manager.RetrieveHybridCryptPackKeys(keys), keys.size());
    // Keys without the supplementary blocks: type 4 reads, type 5 does not.
    EXPECT_EQ(Read("d/hybrid.gr2"), files[7].data);
    EXPECT_FALSE(Read("d/tail.gr2"));
    m_manager.RetrieveHybridCryptPackSDB(builder.BuildSDBBlock("all"));

    for (const auto& f : files)
        EXPECT_EQ(Read(f.name), f.data) << f.name;
    // Upper case and backslashes reach the same entries.
    EXPECT_EQ(Read("D\\Tail.GR2"), files[9].data);

    // Only the first 2,048 bytes of a stream entry are enciphered.
    const auto stored = Stored("pack/all", "d/stream.bin");
    ASSERT_EQ(stored.size(), 2049u);
    // Offset 2048 is the first byte past the enciphered part and offset 2047 the last one inside
    // it. The check on 2047 holds because data and key are fixed; with others a single enciphered
    // byte could equal its plain one by chance.
    EXPECT_EQ(stored[2048], files[5].data[2048]);
    EXPECT_NE(stored[2047], files[5].data[2047]);
    EXPECT_NE(std::vector<BYTE>(stored.begin(), stored.begin() + 2048),
              std::vector<BYTE>(files[5].data.begin(), files[5].data.begin() + 2048));

    // The free entry is in neither map.
    const CVeskPack* pPack = m_manager.FindPack("pack/all");
    ASSERT_NE(pPack, nullptr);
    EXPECT_EQ(pPack->GetIndexMap().size(), std::size(files));
    EXPECT_EQ(pPack->GetFreeIndexCount(), 1u);
    EXPECT_FALSE(m_manager.IsExistInPack("d/free"));
    EXPECT_EQ(pPack->IsIndexCompressed(), GetParam());
    // This covers the whole test, so the reads that fail before the keys arrive must not log the
    // word either.
    EXPECT_FALSE(m_syserr.Has("error"));
}

// Bool() supplies false and true, so the round trip runs once with a plain index and once with a
// compressed one.
INSTANTIATE_TEST_SUITE_P(IndexForms, PackRoundTrip, ::testing::Bool());

TEST_F(PackFile, UnmaskKeyOnceAndOnlyFor32Bytes)
{
    packmaker::CPackBuilder builder;
    builder.SetPackKey(c_packKey);
    Add(builder, "d/s.bin", Bytes(300, 1), 3);
    Write(builder, "keyed");
    // Both packs come from one builder and hold the same entry; they differ only in the key that
    // Create is given below.
    Write(builder, "plain");

    CVeskFileDict dict;
    CVeskPack plain;
    ASSERT_TRUE(plain.Create(dict, "pack/plain", ""));
    EXPECT_FALSE(plain.UnmaskKey(1));
    CMappedFile file;
    const void* pv = nullptr;
    EXPECT_FALSE(plain.Get(file, "d/s.bin", &pv)); // type 3 needs a pack key

    // Masking is an XOR for each 32-bit word: word 0 with 77, word 1 with 77 + M, word 2 with 77 +
    // 2M. The sum is unsigned and wraps at 32 bits, which both sides must do alike.
    const packmaker::TPackKey masked = packmaker::MaskPackKey(c_packKey, 77);
    // Word i of the key is combined with v + i x M.
    const DWORD dwMultiplier = packvalues::GetUnmaskMultiplier();
    for (DWORD i = 0; i < 8; ++i)
        EXPECT_EQ(LoadLE32(&masked[i * 4]) ^ LoadLE32(&c_packKey[i * 4]), 77 + i * dwMultiplier);

    CVeskPack keyed;
    ASSERT_TRUE(keyed.Create(dict, "pack/keyed", "*", true, masked.data()));
    EXPECT_TRUE(keyed.UnmaskKey(77));
    // Applying the same XOR mask twice would bring the masked key back, and the read below would
    // then give wrong bytes. The call still reports success.
    EXPECT_TRUE(keyed.UnmaskKey(77)); // a second value changes nothing
    ASSERT_TRUE(keyed.Get(file, "d/s.bin", &pv));
    EXPECT_EQ(std::vector<BYTE>(static_cast<const BYTE*>(pv), static_cast<const BYTE*>(pv) + file.Size()),
              Bytes(300, 1));
}

namespace
{
// How an entry is spoilt. RealSizePlusOne and OtherType2Key leave the checksum right, so the
// decoder has to notice; the two flips and OffsetPastEnd must be caught before any decoding.
enum class EBreak
{
    RealSizePlusOne,
    FlippedType2,
    FlippedType3,
    OffsetPastEnd,
    OtherType2Key,
};
} // namespace

TEST_F(PackFile, BrokenEntriesFailCleanly)
{
    const struct
    {
        const char* what;
        EBreak how;
        const char* log;
    } cases[] = {
        {"real size + 1", EBreak::RealSizePlusOne, "Failed to decompress : d/x"},
        {"flipped type 2 byte", EBreak::FlippedType2,
         "d/x in pack/broken1.vpk cannot be read: its stored bytes do not match their checksum"},
        {"flipped type 3 byte", EBreak::FlippedType3,
         "d/x in pack/broken2.vpk cannot be read: its stored bytes do not match their checksum"},
        {"offset past the end", EBreak::OffsetPastEnd, "d/x in pack/broken3.vpk cannot be read: the pack is cut short"},
        {"other type-2 key", EBreak::OtherType2Key, "Failed to encrypt : d/x"},
    };
    // Numbers the packs broken0 to broken4 in the order of the cases. The expected texts above
    // spell out broken1 to broken3, so moving a case means changing its text too.
    int n = 0;
    for (const auto& c : cases)
    {
        packmaker::CPackBuilder builder;
        builder.SetPackKey(c_packKey);
        const BYTE type = c.how == EBreak::FlippedType3 ? 3 : c.how == EBreak::RealSizePlusOne ? 1 : 2;
        SPackIndexEntry entry;
        std::strcpy(entry.filename, "d/x");
        entry.filename_crc = GetCRC32("d/x");
        entry.compressed_type = type;
        // Type 3 is kept as 50 raw bytes because its failure comes before deciphering. The block
        // encoded without a key serves type 1 only; type 2 replaces it below with one made under
        // the type-2 key.
        std::vector<BYTE> stored = type == 3 ? Bytes(50, 1) : packmaker::EncodePackBlock(Bytes(500, 1), nullptr);
        if (type == 2)
        {
            const auto key = packvalues::GetType2Key();
            stored = packmaker::EncodePackBlock(Bytes(500, 1), key.data());
        }
        // Bytes 12 to 15 of the block hold the real size. They are changed before the checksum is
        // taken, so the checksum matches and the wrong size is left for the decoder to find.
        if (c.how == EBreak::RealSizePlusOne)
            StoreLE32(stored.data() + 12, LoadLE32(stored.data() + 12) + 1);
        entry.data_size = DWORD(stored.size());
        entry.data_crc = GetCRC32(reinterpret_cast<const char*>(stored.data()), stored.size());
        // Flipping a bit after the checksum was taken makes the two disagree; done before it, the
        // damage would pass that check and reach the decoder.
        if (c.how == EBreak::FlippedType2 || c.how == EBreak::FlippedType3)
            stored[stored.size() / 2] ^= 0x40;
        // The entry now claims one byte more than was stored, so its range runs over the end of
        // the data file. The message must speak of a pack cut short, not of a checksum.
        if (c.how == EBreak::OffsetPastEnd)
            entry.data_size += 1;
        builder.AddRawEntry(entry, stored);
        const std::string name = "broken" + std::to_string(n++);
        Write(builder, name);

        // The block was encoded under the key in force a moment ago; changing the chosen value
        // before the pack is opened leaves sound bytes and a sound checksum with a key that does
        // not fit. ClearValues at the end of the round keeps the change from reaching later tests.
        if (c.how == EBreak::OtherType2Key)
            chosen::LoadValuesText("pack.type2_key = 00112233445566778899aabbccddeeff\n");
        CVeskFileDict dict;
        CVeskPack pack;
        ASSERT_TRUE(pack.Create(dict, ("pack/" + name).c_str(), "", true, c_packKey.data())) << c.what;
        testsupport::ConsoleCapture console;
        const std::string log = c.log;
        // A block that does not decode: the decoder's own lines, then the read's line as it stands; the terminal
        // hears that line and the data file. Bytes that never reach the decoder: the log stays silent, the terminal
        // hears one line naming the entry, the pack and why. Only the pack's first failure reaches the terminal.
        for (int read = 0; read < 2; ++read)
        {
            CMappedFile file;
            const void* pv = nullptr;
            // The log keeps growing across cases and reads, so its length is noted before each
            // read and only what follows is judged.
            const size_t logged = m_syserr.Text().size();
            EXPECT_FALSE(pack.Get(file, "d/x", &pv)) << c.what;
            EXPECT_EQ(file.Size(), 0u) << c.what;
            const std::vector<std::string> lines = LinesSince(m_syserr, logged);
            const std::vector<std::string> told = console.Take();
            // The expected text itself tells the two kinds apart: decoder failures begin with
            // "Failed to ", while entries refused earlier begin with the entry's name.
            if (log.starts_with("Failed to "))
            {
                EXPECT_NE(std::find(lines.begin(), lines.end(), log), lines.end()) << c.what << "\n"
                                                                                   << testing::PrintToString(lines);
                EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                        [](const std::string& line) { return line.starts_with("Pack data file"); }),
                          0)
                    << c.what;
                if (read == 0)
                    EXPECT_EQ(told, (std::vector<std::string>{log, "Pack data file: pack/" + name + ".vpk, entry d/x"}))
                        << c.what;
            }
            else
            {
                EXPECT_TRUE(lines.empty()) << c.what << "\n" << testing::PrintToString(lines);
                if (read == 0)
                    EXPECT_TRUE(told.size() == 1 && told[0].starts_with(log)) << c.what << "\n"
                                                                              << testing::PrintToString(told);
            }
            if (read == 1)
                EXPECT_TRUE(told.empty()) << c.what << "\n" << testing::PrintToString(told);
        }
        chosen::ClearValues();
    }
}

TEST_F(PackFile, BrokenIndexesLeaveThePackEmpty)
{
    packmaker::CPackBuilder builder;
    builder.SetIndexCompressed(false);
    Add(builder, "d/a.txt", Text("a"), 0);
    Add(builder, "d/b.txt", Text("b"), 0);
    Write(builder, "good");
    const std::string plain = testsupport::ReadFile("pack/good.vix");
    // The same entries are written again under the same name, so the two index texts differ only
    // in their form. The plain one was read into memory before being overwritten.
    builder.SetIndexCompressed(true);
    Write(builder, "good");
    const std::string compressed = testsupport::ReadFile("pack/good.vix");

    // Overwrites one little-endian word in a copy of the plain index: offset 0 is the fourcc, 4
    // the version, 8 the entry count. These three words make a 12-byte header, which is why eleven
    // bytes are a header error.
    const auto patched = [&](size_t offset, DWORD value)
    {
        std::string bytes = plain;
        StoreLE32(reinterpret_cast<BYTE*>(bytes.data()) + offset, value);
        return bytes;
    };
    const struct
    {
        const char* what;
        std::string index;
        const char* log;
    } cases[] = {
        {"fourcc", patched(0, 0x44434241), "Pack index file fourcc error! pack/x"},
        {"version 1", patched(4, 1), "Pack index file version error! pack/x"},
        {"version 3", patched(4, 3), "Pack index file version error! pack/x"},
        {"negative count", patched(8, DWORD(-2)), "Pack index file size error! pack/x, indexCount -2"},
        {"three of two", patched(8, 3), "Pack index file size error! pack/x, indexCount 3"},
        {"empty file", "", "Cannot open pack index file! pack/x"},
        {"eleven bytes", plain.substr(0, 11), "Pack index file header error! pack/x"},
    };
    // The data file has to exist, since Create fails without it, as the end of this test shows;
    // with it in place only the index is under test.
    testsupport::WriteFile("pack/x.vpk", "ab");
    testsupport::ConsoleCapture console;
    // Opens pack/x with the given index and returns the log lines of that one attempt. A bad index
    // does not make Create fail: the pack opens and has no entries.
    const auto open = [&](const std::string& index)
    {
        testsupport::WriteFile("pack/x.vix", index);
        const size_t logged = m_syserr.Text().size();
        CVeskFileDict dict;
        CVeskPack pack;
        EXPECT_TRUE(pack.Create(dict, "pack/x", ""));
        EXPECT_TRUE(pack.GetIndexMap().empty());
        return LinesSince(m_syserr, logged);
    };
    for (const auto& c : cases)
    {
        // The log's line names the pack, as it stands; the terminal also hears the index file.
        const std::vector<std::string> lines = open(c.index);
        EXPECT_EQ(lines, (std::vector<std::string>{c.log})) << c.what;
        EXPECT_EQ(console.Take(), (std::vector<std::string>{c.log, "Pack index file: pack/x.vix"})) << c.what;
    }
    // A compressed index that does not decode: only the decoder's own lines in the log.
    for (const std::string& line : open(compressed.substr(0, compressed.size() - 1)))
        EXPECT_EQ(line.find("Pack"), std::string::npos) << line;
    EXPECT_EQ(console.Take(), (std::vector<std::string>{"Pack index file cannot be decoded: pack/x.vix"}));

    // Every cut of either index form opens without entries or with the entries that fit.
    for (const std::string* full : {&plain, &compressed})
        for (size_t length = 0; length < full->size(); ++length)
        {
            // The plain index is held to this as well: cut inside its second entry, it must not
            // offer the first one, because the count of 2 no longer fits the file.
            testsupport::WriteFile("pack/x.vix", full->substr(0, length));
            CVeskFileDict dict;
            CVeskPack pack;
            EXPECT_TRUE(pack.Create(dict, "pack/x", ""));
            EXPECT_TRUE(pack.GetIndexMap().empty()) << length;
        }

    // Missing files: the pack does not open.
    CVeskFileDict dict;
    CVeskPack pack;
    EXPECT_FALSE(pack.Create(dict, "pack/none", ""));
    // The index stays in place here, so the missing data file alone has to be enough for the
    // refusal.
    std::filesystem::remove("pack/x.vpk");
    EXPECT_FALSE(pack.Create(dict, "pack/x", ""));
}

TEST_F(PackFile, WritablePackRewritesACompressedIndexPlain)
{
    packmaker::CPackBuilder builder;
    Add(builder, "d/a.txt", Text("a"), 0);
    Write(builder, "w");
    const std::string compressed = testsupport::ReadFile("pack/w.vix");
    ASSERT_EQ(compressed.substr(0, 4), "TCOZ");

    CVeskFileDict dict;
    CVeskPack writable;
    // The false opens the pack for writing, and opening is enough to rewrite the index file; the
    // builder had compressed it without being told to, which the TCOZ check above makes sure of.
    ASSERT_TRUE(writable.Create(dict, "pack/w", "", false));
    EXPECT_FALSE(writable.IsIndexCompressed());
    const std::string rewritten = testsupport::ReadFile("pack/w.vix");
    EXPECT_EQ(rewritten.substr(0, 4), "VPKD");

    CVeskPack again;
    ASSERT_TRUE(again.Create(dict, "pack/w", ""));
    EXPECT_FALSE(again.IsIndexCompressed());
    EXPECT_TRUE(again.IsExist("D/A.TXT"));

    // Missing files are made for a writable pack only.
    CVeskPack fresh;
    EXPECT_TRUE(fresh.Create(dict, "pack/new", "", false));
    // A new index is a header and nothing more, which stands for zero entries.
    EXPECT_EQ(testsupport::ReadFile("pack/new.vix").size(), PACK_INDEX_HEADER_SIZE);
    EXPECT_TRUE(std::filesystem::exists("pack/new.vpk"));
    EXPECT_TRUE(fresh.GetIndexMap().empty());
}

TEST_F(PackFile, SameCrcInOnePackKeepsTheFirstAndLongNamesAreRefused)
{
    // The two names were picked because their CRC-32 is equal, so they compete for one place in
    // the pack's map; the order of the Add calls decides which stays.
    packmaker::CPackBuilder builder;
    Add(builder, "d/uejgtcuo.txt", Text("first"), 0);
    Add(builder, "d/iiwucoup.txt", Text("second"), 0); // the same CRC
    Write(builder, "same");

    CVeskFileDict dict;
    CVeskPack pack;
    ASSERT_TRUE(pack.Create(dict, "pack/same", ""));
    EXPECT_EQ(pack.GetIndexMap().size(), 1u);
    CMappedFile file;
    const void* pv = nullptr;
    // The pack itself looks up by CRC alone: both names reach the first entry.
    ASSERT_TRUE(pack.Get(file, "d/iiwucoup.txt", &pv));
    EXPECT_EQ(std::string(static_cast<const char*>(pv), file.Size()), "first");
    // The dictionary compares names, so it keeps both.
    EXPECT_NE(dict.GetItem(GetCRC32("d/iiwucoup.txt"), "d/iiwucoup.txt"), nullptr);

    // At 302 bytes the name is longer than the 160 that a pack list allows, and looking it up must
    // give null like an unknown name.
    const std::string longName = "d/" + std::string(300, 'x');
    EXPECT_EQ(pack.FindIndex(longName.c_str()), nullptr);
}
