/*
 * Checks the path helpers (extension, folder, file name, normalisation, folder creation) and the
 * CRC and size of whole files. Most cases are pure string work, listed in tables that include
 * empty names and names without a separator. The file tests use relative names and create what
 * they look for first, with a TempDir alive throughout. Both slash directions count as separators.
 */
#include "foundation/base/FileCrc32.h"
#include "foundation/base/Path.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(Path, FileExtension)
{
    // The dot must come after the last separator, and the extension keeps its case.
    const struct
    {
        const char* name;
        const char* ext;
    } cases[] = {
        {"a/b.c/d", ""}, {"x.tar.gz", "gz"}, {"noext", ""}, {"dir\\f.DDS", "DDS"}, {"trailing.", ""}, {"", ""},
    };
    for (const auto& c : cases)
    {
        // A non-empty start value shows that the function adds to the string and does not clear
        // it.
        std::string ext = "pre:";
        GetFileExtension(c.name, int(std::string(c.name).size()), &ext);
        EXPECT_EQ(ext, std::string("pre:") + c.ext) << c.name; // appends
    }
    // Only the given length is looked at.
    std::string ext;
    // The first 4 characters are "a.bc", so the later ".def" must not be seen.
    GetFileExtension("a.bc.def", 4, &ext);
    EXPECT_EQ(ext, "bc");
}

TEST(Path, FolderAndFileName)
{
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"d:/quor work/item.dds", "d:/quor work/", "item.dds"},
        {"a\\b/c", "a\\b/", "c"},
        {"plain", "", "plain"},
        {"/abc", "/", "/abc"}, // a separator in the first position is not taken as one
        {"a/", "a/", ""},
    };
    for (const auto& c : cases)
    {
        // Here the old content must be replaced, even by an empty folder as for "plain".
        std::string folder = "old";
        GetFileFolder(c.path, &folder);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_STREQ(GetFileFolderStatic(c.path), c.folder) << c.path;
        // Folder and name join up to the path again except for "/abc", where both contain the
        // slash.
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name) << c.path;
    }
}

TEST(Path, RemoveExtensionAndAbsolute)
{
    EXPECT_EQ(RemoveFileExtension("a/b.c"), "a/b");
    EXPECT_EQ(RemoveFileExtension("x.tar.gz"), "x.tar");
    // The only dot is in the folder part, so nothing is removed.
    EXPECT_EQ(RemoveFileExtension("a.b/c"), "a.b/c");
    EXPECT_EQ(RemoveFileExtension("none"), "none");
    EXPECT_TRUE(IsAbsolutePath("d:/x"));
    EXPECT_TRUE(IsAbsolutePath("x:"));
    // A drive letter and colon make a path absolute; a leading slash does not.
    EXPECT_FALSE(IsAbsolutePath("/usr/x"));
    EXPECT_FALSE(IsAbsolutePath(nullptr));
}

TEST(Path, Normalisation)
{
    std::string out;
    NormalizePath("D:\\Quor Work\\A.DDS", &out);
    EXPECT_EQ(out, "d:/quor work/a.dds");
    // The byte 0xC1 is 'A' with the high bit set. It must stay as it is, since only ASCII letters
    // are lowered.
    std::string inPlace = "X\\Y/\xc1Z";
    NormalizePathInPlace(inPlace);
    EXPECT_EQ(inPlace, "x/y/\xc1z");
    std::string lower = "A\\B";
    MakeLowerForwardSlashPath(lower);
    EXPECT_EQ(lower, "a/b");
    std::string back = "a/b\\c/";
    ConvertSlashToBackslash(back);
    EXPECT_EQ(back, "a\\b\\c\\");
}

TEST(Path, CreateDirectoriesAndFileExists)
{
    testsupport::TempDir dir;
    CreateDirectoriesForPath("one/two\\three/file.txt");
    EXPECT_TRUE(std::filesystem::is_directory("one/two/three"));
    // The last part is taken as a file name, so no folder is made for it.
    EXPECT_FALSE(FileExists("one/two/three/file.txt"));
    CreateDirectoriesForPath("one/two/three/file.txt"); // existing folders are no error
    CreateDirectoriesForPath("c:\\drive\\x.txt");       // drive prefix dropped, rest relative
    EXPECT_TRUE(std::filesystem::is_directory("drive"));
    // Nothing to compare: the call just has to return without throwing.
    CreateDirectoriesForPath("");
    // A folder counts as existing too.
    EXPECT_TRUE(FileExists("one"));
    EXPECT_FALSE(FileExists("missing"));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST(Path, ExecutableFileName)
{
    std::string name;
    GetExecutableFileName(name);
    EXPECT_TRUE(std::filesystem::path(name).is_absolute()) << name;
    // Tied to the name of the test binary; renaming that target breaks this line.
    EXPECT_EQ(GetFileNameFromPath(name), "test_foundation");
}

TEST(FileCrc32, WholeFile)
{
    testsupport::TempDir dir;
    testsupport::WriteFile("check.txt", "123456789");
    testsupport::WriteFile("empty.txt", "");
    // The well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(GetFileCRC32("check.txt"), 0xCBF43926u);
    EXPECT_EQ(GetFileSizeByName("check.txt"), 9u);
    EXPECT_EQ(GetFileCRC32("empty.txt"), 0u);
    EXPECT_EQ(GetFileSizeByName("empty.txt"), 0u);
    // 0 is also the result for an empty file, so a caller cannot tell the two apart by CRC or
    // size.
    EXPECT_EQ(GetFileCRC32("missing.txt"), 0u);
    EXPECT_EQ(GetFileSizeByName("missing.txt"), 0u);
    EXPECT_EQ(GetFileCRC32("."), 0u); // a folder has no bytes to hash
    EXPECT_EQ(GetFileCRC32ByHandle(-1), 0u);
}

TEST(Path, DataNamesResolveOnTheHost)
{
    testsupport::TempDir dir;
    // Creates only "Lib"; "x" stands for the file name.
    CreateDirectoriesForPath("Lib/x");
    testsupport::WriteFile("Lib/Check.TXT", "123456789");
    // Neither the case nor the slash matches the file on disk, so on a case-sensitive host the
    // name must be resolved before opening.
    EXPECT_TRUE(FileExists("lib\\check.txt"));
    EXPECT_EQ(GetFileCRC32("LIB\\check.txt"), 0xCBF43926u);
    EXPECT_EQ(GetFileSizeByName("lib/CHECK.txt"), 9u);
}
