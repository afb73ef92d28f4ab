/*
 * Runs scripts and reads data out of a pack instead of loose files. The fixture builds a pack with
 * one compressed and one stored entry, writes it to disk, registers it and turns on the search
 * that looks in packs first. The tests then use the launcher and the pack module in the same way
 * as for files on disk.
 */
#include "tests/foundation/PythonFixture.h"

#include "tools/packmaker/PackBuilder.h"

#include <filesystem>

using testsupport::PythonTest;

namespace
{
// Scripts in a pack made by the pack builder, read pack first as the client runs.
class PythonPackTest : public PythonTest
{
protected:
    void SetUp() override
    {
        PythonTest::SetUp();
        std::filesystem::create_directory("pack");
        packmaker::CPackBuilder builder;
        Add(builder, "script/system.py", "import sys\r\nloaded = 'from pack'\r\nif loaded:\r\n    depth = 2\r\n",
            PACK_TYPE_LZO);
        Add(builder, "script/notes.txt", "\xC7\xD1\r\n", PACK_TYPE_STORED);
        std::string error;
        // The order matters: entries are added before Write, and the pack has to be on disk before
        // it is registered.
        ASSERT_TRUE(builder.Write("pack/script", &error)) << error;
        ASSERT_TRUE(packManager.RegisterPack("pack/script", ""));
        packManager.SetSearchMode(true);
    }

    void Add(packmaker::CPackBuilder& rBuilder, const char* c_szName, std::string_view text, BYTE byType)
    {
        std::string error;
        const std::vector<BYTE> data(text.begin(), text.end());
        ASSERT_TRUE(rBuilder.AddFile(c_szName, data, byType, &error)) << error;
    }
};
} // namespace

TEST_F(PythonPackTest, RunFileRunsACrLfScriptOutOfAPack)
{
    ASSERT_TRUE(launcher.RunFile("script/system.py"));
    EXPECT_EQ(EvalText("loaded"), "from pack");
    EXPECT_EQ(EvalLong("depth"), 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PythonPackTest, PackModuleReadsThePack)
{
    ASSERT_TRUE(launcher.RunLine("import pack"));
    // The entry was added in lower case with a forward slash; capitals and a backslash still find
    // it.
    EXPECT_EQ(EvalLong("pack.Exist('Script\\\\System.py')"), 1);
    EXPECT_EQ(EvalLong("pack.Exist('script/other.py')"), 0);
    EXPECT_EQ(EvalLong("pack.Get('SCRIPT/SYSTEM.PY')[:10] == b'import sys'"), 1);
    EXPECT_EQ(EvalLong("pack.Get('script/notes.txt') == b'\\xc7\\xd1\\r\\n'"), 1);
}
