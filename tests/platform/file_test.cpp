/*
 * Tests name lookup and the file calls against real files. TempDir makes its folder the working
 * directory, so the relative names in both tests land inside it and dir must live until the test
 * ends. Faults are armed with FailNextFileCall just before the call meant to fail.
 */
#include "platform/File.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(PlatformFile, NamesResolveWithBackslashesAndFoldedCase)
{
    testsupport::TempDir dir;
    fs::create_directories("Pack/Sub");
    testsupport::WriteFile("Pack/Sub/Item.TXT", "x");

    // Each part that exists takes its name from disk, while . and .. and a trailing slash are kept
    // rather than simplified.
    struct
    {
        const char* name;
        const char* resolved;
    } const cases[] = {
        {"Pack/Sub/Item.TXT", "Pack/Sub/Item.TXT"},
        {"pack\\sub\\item.txt", "Pack/Sub/Item.TXT"},
        {"PACK/SUB/", "Pack/Sub/"},
        // A missing tail stays as written, so a new file can be created beside existing folders.
        {"pack/sub/New/File.txt", "Pack/Sub/New/File.txt"},
        {"./pack/../PACK/sub", "./Pack/../Pack/Sub"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ResolvePath(c.name), c.resolved) << c.name;

    const std::string absolute = (dir.Path() / "pack" / "SUB").string();
    EXPECT_EQ(platform::ResolvePath(absolute), (dir.Path() / "Pack" / "Sub").string());
}

TEST(PlatformFile, OpenModesWriteAndFaults)
{
    testsupport::TempDir dir;
    EXPECT_LT(platform::FileOpen("missing", platform::EFileOpen::ReadExisting), 0);

    int fd = platform::FileOpen("made", platform::EFileOpen::ReadWriteCreate);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(platform::FileWrite(fd, "hello", 5));
    uint64_t size = 0;
    EXPECT_TRUE(platform::FileSize(fd, &size));
    EXPECT_EQ(size, 5u);
    // The armed fault hits one call only, and that call writes nothing: the next write succeeds,
    // and reading back gives 5 + 1 = 6 bytes.
    platform::FailNextFileCall(platform::EFileCall::Write, ENOSPC);
    EXPECT_FALSE(platform::FileWrite(fd, "x", 1));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(platform::FileWrite(fd, "!", 1));
    platform::FileClose(fd);

    fd = platform::FileOpen("MADE", platform::EFileOpen::ReadExisting);
    ASSERT_GE(fd, 0);
    // Zeroed and longer than the data, so the 6 bytes read end as a string.
    char buffer[16] = {};
    EXPECT_EQ(platform::FileRead(fd, buffer, sizeof(buffer)), 6);
    EXPECT_STREQ(buffer, "hello!");
    platform::FileClose(fd);

    // A folder is not a file.
    fs::create_directory("folder");
    EXPECT_LT(platform::FileOpen("folder", platform::EFileOpen::ReadExisting), 0);

    platform::FailNextFileCall(platform::EFileCall::Open, EACCES);
    EXPECT_LT(platform::FileOpen("made", platform::EFileOpen::ReadExisting), 0);
    EXPECT_EQ(errno, EACCES);
}
