/*
 * Checks how CDir walks a folder tree by recording its callbacks and comparing the sorted record
 * with an expected list. Walk calls Create, which reports what it finds through OnFolder and
 * OnFile; going deeper is left to OnFolder, which here runs a second recorder on the subfolder and
 * takes over its entries. The fixture builds the same small tree, by relative path, for each test.
 */
#include "foundation/file/Dir.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records every callback; descends into folders when asked.
class CRecordingDir : public CDir
{
public:
    bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) override
    {
        m_seen.push_back(std::string("folder ") + c_szPath + c_szName);
        if (!m_bDescend)
            return true;
        // The filter, the check flag and the wish to descend are handed on by hand, as the new
        // recorder starts with its defaults.
        CRecordingDir sub;
        sub.m_bDescend = true;
        sub.m_bChecked = m_bChecked;
        sub.Create(c_szFilter, (std::string(c_szPath) + c_szName).c_str(), m_bChecked);
        m_seen.insert(m_seen.end(), sub.m_seen.begin(), sub.m_seen.end());
        return true;
    }
    bool OnFile(const char* c_szPath, const char* c_szName) override
    {
        m_seen.push_back(std::string(c_szPath) + c_szName);
        // Returning false for the chosen name ends the walk.
        return m_stopAt != c_szName;
    }

    std::vector<std::string> Walk(const char* c_szFilter, const char* c_szPath, bool bChecked)
    {
        m_seen.clear();
        m_bChecked = bChecked;
        Create(c_szFilter, c_szPath, bChecked);
        // Directory order is not fixed, so the record is sorted. The order is by byte: x.TGA comes
        // before x.dds, and "data" before "folder".
        std::sort(m_seen.begin(), m_seen.end());
        return m_seen;
    }

    bool m_bDescend = false;
    bool m_bChecked = false;
    std::string m_stopAt;
    std::vector<std::string> m_seen;
};

class DirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories("data/sub");
        std::filesystem::create_directories("data/.hidden");
        // x.tga and x.TGA must be two separate files, which needs a file system that tells case
        // apart.
        for (const char* name : {"x.tga", "x.dds", "x.TGA", "y.tar.gz", "noext", ".dotfile", "sub/z.tga"})
            testsupport::WriteFile(std::string("data/") + name, "");
    }
    testsupport::TempDir m_dir;
};
} // namespace

TEST_F(DirTest, Filters)
{
    using Seen = std::vector<std::string>;
    struct
    {
        const char* filter;
        bool checked;
        Seen seen;
    } const cases[] = {
        {"tga;dds", true, {"data\\x.dds", "data\\x.tga", "folder data\\sub"}},
        {"TGA", true, {"data\\x.TGA", "data\\x.tga", "folder data\\sub"}},
        {"tar.gz", true, {"data\\y.tar.gz", "folder data\\sub"}}, // the extension starts at the first '.'
        {"gz", true, {"folder data\\sub"}},
        {";tga", true, {"folder data\\sub"}}, // a ';' in first place is part of a single extension
        {"*.*", false, {"data\\x.TGA", "data\\x.dds", "data\\x.tga", "data\\y.tar.gz", "folder data\\sub"}},
    };
    for (const auto& c : cases)
    {
        CRecordingDir dir;
        EXPECT_EQ(dir.Walk(c.filter, "data", c.checked), c.seen) << c.filter;
    }
}

TEST_F(DirTest, DescendsThroughOnFolderAndStopsOnFalse)
{
    CRecordingDir dir;
    dir.m_bDescend = true;
    EXPECT_EQ(dir.Walk("TGA", "DATA\\", true),
              (std::vector<std::string>{"DATA\\sub\\z.tga", "DATA\\x.TGA", "DATA\\x.tga", "folder DATA\\sub"}));

    CRecordingDir stopping;
    stopping.m_stopAt = "x.dds";
    // Create is called directly because Walk drops its result.
    EXPECT_FALSE(stopping.Create("dds", "data", true));
    EXPECT_EQ(stopping.m_seen, std::vector<std::string>{"data\\x.dds"});

    // A folder that cannot be opened ends the walk as done.
    CRecordingDir missing;
    EXPECT_TRUE(missing.Create("tga", "nowhere", true));
    EXPECT_TRUE(missing.m_seen.empty());
}
