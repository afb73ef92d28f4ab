/*
 * Turns a text list and a source folder into pack files with BuildPackFromList and checks the
 * result by reading it back through the pack manager. The good list uses settings, single files
 * with their types and a closing "all" line; the key, hybrid and SDB files written beside the pack
 * are then fed to the manager as a login would. The second test gives faulty lists and expects a
 * refusal that names the line.
 */
#include "tests/tools/PackTestSupport.h"
#include "tools/packmaker/PackList.h"

namespace
{
using PackList = packtest::CPackTest;

std::vector<BYTE> FileBytes(const std::string& path)
{
    const std::string text = testsupport::ReadFile(path);
    return {text.begin(), text.end()};
}
} // namespace

TEST_F(PackList, BuildsFromAFolderAndAList)
{
    std::filesystem::create_directories("src/Maps/Sub");
    testsupport::WriteFile("src/Maps/Sub/Area.txt", std::string(3000, 'a'));
    testsupport::WriteFile("src/Maps/model.gr2", std::string(500, 'm'));
    testsupport::WriteFile("src/secret.py", "print('hidden')");
    testsupport::WriteFile("src/tail.dds", "0123456789abcdefghij");
    testsupport::WriteFile("src/root.txt", "root file");
    // Three files get a type of their own, and "all 1" takes the two left over. A file already
    // listed is not taken again: otherwise tail.dds, packed as d/Tail.DDS, would come in a second
    // time under its own name.
    const std::string list = "# everything\n"
                             "index compressed\n"
                             "pack_key " +
                             std::string(64, '7') +
                             "\n"
                             "hybrid_key gr2 000102030405060708090a0b0c0d0e0f 101112131415161718191a1b1c1d1e1f\n"
                             "sdb_tail 4\n"
                             "free 100000\n"
                             "3 secret.py\n"
                             "4 Maps/model.gr2\n"
                             "5 tail.dds -> d/Tail.DDS\n"
                             "all 1\n";
    std::string error;
    ASSERT_TRUE(packmaker::BuildPackFromList(list, "src", "pack/made", &error)) << error;
    EXPECT_EQ(testsupport::ReadFile("pack/made.packkey"), std::string(64, '7') + "\n");

    // 64 hex digits of 7 make 32 bytes of 0x77. The key is registered unmasked, so no
    // UnmaskPackKeys call follows.
    packmaker::TPackKey key;
    key.fill(0x77);
    ASSERT_TRUE(m_manager.RegisterPack("pack/made", "*", key.data()));
    // The sum is 88 bytes. Keys go in before the SDB block, because the type-5 file needs both.
    EXPECT_EQ(m_manager.RetrieveHybridCryptPackKeys(FileBytes("pack/made.keys")), 4u + 4u + 4u + 4u + 2u * 36u);
    m_manager.RetrieveHybridCryptPackSDB(FileBytes("pack/made.sdb"));
    m_manager.SetSearchMode(true);

    EXPECT_EQ(Read("maps/sub/area.txt"), packtest::Text(std::string(3000, 'a')));
    EXPECT_EQ(Read("Maps/model.gr2"), packtest::Text(std::string(500, 'm')));
    EXPECT_EQ(Read("secret.py"), std::nullopt); // no separator: the root pack, which is not registered
    EXPECT_EQ(Read("d/tail.dds"), packtest::Text("0123456789abcdefghij"));
    // Three listed files and two from "all" make five; the free entry is counted apart from them.
    EXPECT_EQ(m_manager.FindPack("pack/made")->GetIndexMap().size(), 5u);
    EXPECT_EQ(m_manager.FindPack("pack/made")->GetFreeIndexCount(), 1u);

    // With a root pack registered, the same name that gave nothing above is found, again whatever
    // its case.
    const std::string root = "all 0\n";
    ASSERT_TRUE(packmaker::BuildPackFromList(root, "src", "pack/root", &error)) << error;
    ASSERT_TRUE(m_manager.RegisterRootPack("pack/root"));
    EXPECT_EQ(Read("Secret.py"), packtest::Text("print('hidden')"));
}

TEST_F(PackList, RefusesBadLines)
{
    std::filesystem::create_directories("src");
    testsupport::WriteFile("src/a.txt", "a");
    testsupport::WriteFile("src/empty.txt", "");
    const struct
    {
        const char* list;
        const char* error;
    } cases[] = {
        {"index zipped\n", "line 1: index is plain or compressed"},
        {"\npack_key 12\n", "line 2: pack_key takes 64 hex digits"},
        {"hybrid_key gr2 00 11\n", "line 1: hybrid_key takes"},
        {"sdb_tail 0\n", "line 1: sdb_tail takes 1 to 255"},
        {"6 a.txt\n", "line 1: unknown instruction 6"},
        {"0 ../a.txt\n", "line 1: a relative path inside the source folder is needed"},
        {"0 /etc/passwd\n", "line 1: a relative path inside the source folder is needed"},
        {"0 missing.txt\n", "line 1: cannot read missing.txt"},
        {"5 empty.txt\n", "line 1: a type-5 file cannot be empty"},
        {"0 a.txt -> "
         "d/"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
         "line 1: name must be 1 to 160 bytes"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(packmaker::BuildPackFromList(c.list, "src", "pack/bad", &error)) << c.list;
        // Looking for the text at position 0 only makes this a prefix test, so a message may go on
        // after the part given here.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.list << " gave " << error;
    }
}
