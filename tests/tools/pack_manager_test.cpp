/*
 * Checks which source the pack manager reads a name from, and which pack names it refuses to
 * register. The fixture fills every packed file with its pack's name, so the text read back tells
 * which pack served it. Packs are written first, then registered, and the order of registration is
 * part of what is tested. The disk cases put different text in the loose files to tell them from
 * packed ones.
 */
#include "tests/tools/PackTestSupport.h"

using packtest::Text;

namespace
{
class PackManager : public packtest::CPackTest
{
protected:
    // A keyless pack of stored text files whose contents name the pack.
    void Pack(const std::string& name, std::initializer_list<const char*> files)
    {
        packmaker::CPackBuilder builder;
        for (const char* file : files)
            Add(builder, file, Text(name), 0);
        Write(builder, name);
    }

    std::string ReadText(const char* c_szName)
    {
        const auto bytes = Read(c_szName);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
    }
};

const packmaker::TPackKey c_key{};
} // namespace

TEST_F(PackManager, LookupRules)
{
    // The names overlap on purpose: d/shared.txt is in two packs, and top.txt is in both an
    // ordinary pack and the root pack.
    Pack("first", {"d/shared.txt", "d/only1.txt", "top.txt", "d/uejgtcuo.txt"});
    Pack("second", {"d/shared.txt", "d/only2.txt"});
    Pack("root", {"top.txt", "rootonly.txt"});
    Pack("keyed", {"d/only2.txt", "d/iiwucoup.txt"}); // the second name has the CRC of d/uejgtcuo.txt

    ASSERT_TRUE(m_manager.RegisterPack("pack/first", ""));
    ASSERT_TRUE(m_manager.RegisterPack("pack/second", ""));
    EXPECT_FALSE(m_manager.RegisterPack("pack/first_texcache", "")); // missing packs are normal
    ASSERT_TRUE(m_manager.RegisterRootPack("pack/root"));
    m_manager.SetSearchMode(true);

    const struct
    {
        const char* name;
        const char* from;
    } before[] = {
        {"d/shared.txt", "first"},                       // first listed wins
        {"D\\SHARED.TXT", "first"},                      // upper case and backslashes
        {"d/only2.txt", "second"},  {"top.txt", "root"}, // no separator: the root pack only
        {"rootonly.txt", "root"},   {"only1.txt", "<none>"}, {"d/rootonly.txt", "<none>"},
    };
    for (const auto& c : before)
        EXPECT_EQ(ReadText(c.name), c.from) << c.name;

    // A keyed pack registered later takes its names over; a different name of the same CRC is a collision.
    ASSERT_TRUE(m_manager.RegisterPack("pack/keyed", "*", c_key.data()));
    EXPECT_EQ(ReadText("d/only2.txt"), "keyed");
    EXPECT_EQ(ReadText("d/uejgtcuo.txt"), "first");
    // The entry already held keeps its place and the newcomer is left out, so asking for the new
    // name does not deliver the other file's bytes.
    EXPECT_EQ(ReadText("d/iiwucoup.txt"), "<none>");
    EXPECT_TRUE(m_syserr.Has("NAME_COLLISION: OLD: d/uejgtcuo.txt NEW: d/iiwucoup.txt"));

    EXPECT_TRUE(m_manager.IsExist("D/Only1.txt"));
    EXPECT_TRUE(m_manager.IsExistInPack("top.txt"));
    EXPECT_FALSE(m_manager.IsExistInPack("d/top.txt"));
    EXPECT_FALSE(m_manager.IsExist("d/nothing.txt"));
}

TEST_F(PackManager, RegisteringTwiceOpensOnce)
{
    Pack("a", {"d/x.txt"});
    ASSERT_TRUE(m_manager.RegisterPack("pack/a", ""));
    const CVeskPack* pFirst = m_manager.FindPack("pack/a");
    // With the index gone, a second opening would have nothing to read. Success below therefore
    // means the pack already held is used again, whatever folder and key come with the repeated
    // call.
    std::filesystem::remove("pack/a.vix");
    EXPECT_TRUE(m_manager.RegisterPack("pack/a", "*", c_key.data()));
    EXPECT_EQ(m_manager.FindPack("pack/a"), pFirst);
    EXPECT_EQ(m_manager.GetPackMap().size(), 1u);
    m_manager.SetSearchMode(true);
    EXPECT_EQ(ReadText("d/x.txt"), "a");
}

TEST_F(PackManager, RefusedPackNames)
{
    Pack("a", {"d/x.txt"});
    // Names a pack that does exist, so the refusal comes from the form of the name and not from a
    // missing file. The string must outlive the loop, which keeps only a pointer to its
    // characters.
    const std::string absolute = (m_dir.Path() / "pack" / "a").string();
    for (const char* name : {"../pack/a", "pack/../pack/a", "pack\\..\\pack/a", "/pack/a", "\\pack/a", "c:pack/a",
                             "pack/a:b", "", absolute.c_str()})
    {
        EXPECT_FALSE(m_manager.RegisterPack(name, "*", c_key.data())) << name;
        EXPECT_TRUE(m_syserr.Has(std::string("refused pack name ") + name)) << name;
    }
    EXPECT_TRUE(m_manager.GetPackMap().empty());
    EXPECT_FALSE(m_manager.RegisterRootPack("../root"));
    // A well-formed name with no file behind it gets past the name check and fails with a
    // different message.
    EXPECT_FALSE(m_manager.RegisterRootPack("pack/none"));
    EXPECT_TRUE(m_syserr.Has("pack/none: Pack file does not exist"));
    // Names with dots that are not ".." components are fine.
    Pack("a..b", {"d/y.txt"});
    EXPECT_TRUE(m_manager.RegisterPack("pack/a..b", ""));
}

TEST_F(PackManager, DiskLookupsStayUnderTheDataRoot)
{
    Pack("a", {"d/x.txt", "d/both.txt"});
    std::filesystem::create_directories("data/Dir");
    testsupport::WriteFile("data/Dir/Both.txt", "disk");
    testsupport::WriteFile("data/Dir/File.TXT", "file");
    testsupport::WriteFile("secret.txt", "secret");
    m_manager.SetDataRoot("data");
    // Write always saves under the current folder's "pack", so the folder is moved once the data
    // root is "data"; "pack/a" is then found beneath that root.
    std::filesystem::rename("pack", "data/pack");
    ASSERT_TRUE(m_manager.RegisterPack("pack/a", ""));

    // Disk first: the disk copy wins; the name is folded to the case on disk.
    const struct
    {
        const char* name;
        const char* text;
    } diskFirst[] = {
        {"dir/both.txt", "disk"},           {"d/both.txt", "a"},       {"DIR\\FILE.txt", "file"},
        {"d:/dir/file.txt", "file"},        {"/dir/file.txt", "file"}, {"../secret.txt", "<none>"},
        {"dir/../../secret.txt", "<none>"},
    };
    for (const auto& c : diskFirst)
        EXPECT_EQ(ReadText(c.name), c.text) << c.name;
    EXPECT_TRUE(m_manager.IsExist("Dir/both.txt"));
    EXPECT_FALSE(m_manager.IsExist("../secret.txt"));

    // Packs first: the packed file wins where both have it.
    std::filesystem::create_directories("data/d");
    testsupport::WriteFile("data/d/both.txt", "disk");
    EXPECT_EQ(ReadText("d/both.txt"), "disk");
    m_manager.SetSearchMode(true);
    EXPECT_EQ(ReadText("d/both.txt"), "a");
    // No pack has this name, so the search goes on to the disk.
    EXPECT_EQ(ReadText("dir/file.txt"), "file");
}
