/*
 * Checks how the documents folder is found from HOME, the user-dirs.dirs file and
 * XDG_DOCUMENTS_DIR, and when it is created on disk. Each test works in a temporary directory, and
 * ScopedEnv objects put the environment back in reverse order of construction. A replaced folder
 * source outlives the call that sets it, so the second test ends by setting an empty one.
 */
#include "platform/shell/ShellFolder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace
{
// Sets or removes an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* c_szName, const char* c_szValue) : m_name(c_szName)
    {
        // The value is copied into a string first, since setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(c_szName))
            m_old = old;
        if (c_szValue)
            setenv(c_szName, c_szValue, 1);
        else
            unsetenv(c_szName);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty means the variable was not set, which differs from set but empty; the destructor then
    // removes it.
    std::optional<std::string> m_old;
};

TEST(ShellFolderTest, DocumentsFollowTheUserDirectories)
{
    testsupport::TempDir dir;
    const std::string home = dir.Path().string();
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv configEnv("XDG_CONFIG_HOME", nullptr);
    std::string folder;
    {
        ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", nullptr);
        // Passing false only names the folder; passing true also creates it.
        ASSERT_TRUE(platform::GetDocumentsFolder(false, &folder));
        EXPECT_EQ(folder, home + "/Documents");
        EXPECT_FALSE(platform::IsFolder(folder));
        ASSERT_TRUE(platform::GetDocumentsFolder(true, &folder));
        EXPECT_TRUE(platform::IsFolder(folder));

        std::filesystem::create_directories(dir.Path() / ".config");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the next lookup.
        std::ofstream(dir.Path() / ".config" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
        ASSERT_TRUE(platform::GetDocumentsFolder(true, &folder));
        EXPECT_EQ(folder, home + "/Docs");
        EXPECT_TRUE(platform::IsFolder(folder));
    }
    {
        // The variable wins over the file written above, the trailing slash is dropped, and both
        // missing levels are created.
        ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", (home + "/a/b/").c_str());
        ASSERT_TRUE(platform::GetDocumentsFolder(true, &folder));
        EXPECT_EQ(folder, home + "/a/b");
        EXPECT_TRUE(platform::IsFolder(folder));
    }
}

TEST(ShellFolderTest, SourceCanBeReplacedAndFailuresReported)
{
    testsupport::TempDir dir;
    std::ofstream(dir.Path() / "file") << "x";
    // A regular file stands where a parent directory is needed, so creation must fail.
    platform::SetDocumentsFolderSource([&] { return (dir.Path() / "file" / "sub").string(); });
    std::string folder = "unchanged";
    EXPECT_FALSE(platform::GetDocumentsFolder(true, &folder));
    EXPECT_EQ(folder, "unchanged");
    platform::SetDocumentsFolderSource([] { return std::string(); });
    EXPECT_FALSE(platform::GetDocumentsFolder(false, &folder));
    platform::SetDocumentsFolderSource({});
    EXPECT_FALSE(platform::CreateFolder((dir.Path() / "file").string()));
}
} // namespace
