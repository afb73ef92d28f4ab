/*
 * Tests CMappedFile and CFileBase with small files that are written and opened by relative name. A
 * mapped file is opened and mapped in two steps, Open then Map, or in one with Create, and the
 * view is compared byte for byte with what was written. The same class is also pointed at plain
 * memory with Link, where Read and Seek move one shared position, and is grown with
 * AppendDataBlock. Faults armed in the platform layer stand in for errors that a healthy disk
 * would not give.
 */
#include "foundation/file/MappedFile.h"
#include "foundation/log/Debug.h"
#include "platform/File.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
std::string Pattern(size_t size)
{
    // The i / 251 term breaks the 256-byte period of i * 7, so a view that starts a whole page off
    // shows other bytes. With 4096-byte pages, byte 17 is 119 and byte 4113 is 119 + 16 = 135.
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = char(i * 7 + i / 251);
    return data;
}

class MappedFileTest : public ::testing::Test
{
protected:
    // A fault that a test armed but did not use up must not strike the next test.
    void TearDown() override { platform::ClearFileFaults(); }
    testsupport::TempDir m_dir;
};
} // namespace

TEST_F(MappedFileTest, MapShowsExactlyTheRequestedBytesAtAnyOffset)
{
    const size_t page = platform::GetAllocationGranularity();
    const std::string data = Pattern(3 * page + 123);
    testsupport::WriteFile("data.bin", data);

    // With a 4096-byte page the data is 12411 bytes long. Size 0 stands for that full length, not
    // for the rest after the offset, so offset 8193 asks for bytes up to 20604 and is refused. In
    // the last row the 32-bit sum would be 0x100, which looks in range, so the check must not be
    // made on the wrapped sum.
    struct
    {
        DWORD offset, size, expected;
    } const cases[] = {
        {0, 0, DWORD(data.size())},     // size 0: the whole file
        {DWORD(page + 17), 100, 100},   // unaligned, inside one page
        {DWORD(page - 3), 10, 10},      // straddles a page boundary
        {DWORD(2 * page + 1), 0, 0},    // the whole file from an offset overruns the end
        {DWORD(data.size() - 1), 1, 1}, // the last byte
        {DWORD(data.size() - 1), 2, 0}, // one past the end
        {DWORD(data.size()), 0, 0},     // from the end
        {0xFFFFFF00u, 0x200, 0},        // offset + size wraps in 32 bits
    };
    for (const auto& c : cases)
    {
        // A new object for each row, so no earlier view can make a refused Map look right.
        CMappedFile file;
        const void* view = nullptr;
        ASSERT_TRUE(file.Open("data.bin"));
        EXPECT_EQ(file.Map(&view, c.offset, c.size), c.expected) << c.offset;
        if (c.expected == 0)
            continue;
        EXPECT_EQ(file.Size(), c.expected);
        EXPECT_EQ(std::memcmp(view, data.data() + c.offset, c.expected), 0) << c.offset;
        EXPECT_EQ(file.GetCurrentSeekPoint(), view);
    }
}

TEST_F(MappedFileTest, CreateFailsOnEmptyAndMissingFiles)
{
    testsupport::WriteFile("empty", "");
    CMappedFile file;
    const void* view = nullptr;
    EXPECT_FALSE(file.Create("empty", &view, 0, 0));
    EXPECT_FALSE(file.Create("missing", &view, 0, 0));
    testsupport::WriteFile("one", "1");
    // The file was written as "one", so the name lookup has to ignore case.
    EXPECT_TRUE(file.Create("ONE", &view, 0, 0));
    EXPECT_EQ(file.Size(), 1u);
    testsupport::WriteFile("two", "12");
    // Size 0 means both bytes, and two bytes from offset 1 end past the file.
    EXPECT_FALSE(file.Create("two", &view, 1, 0));
    file.Destroy();
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(MappedFileTest, AFailedViewIsLoggedWithTheErrorNumber)
{
    testsupport::WriteFile("data.bin", "abc");
    testsupport::SyserrCapture syserr;
    CMappedFile file;
    const void* view = nullptr;
    ASSERT_TRUE(file.Open("data.bin"));
    // Armed after Open, so the file is open and the mapping step alone fails.
    platform::FailNextFileCall(platform::EFileCall::Map, ENOMEM);
    EXPECT_EQ(file.Map(&view), 0u);
    EXPECT_TRUE(syserr.Has("CMappedFile::Map !m_lpMapData " + std::to_string(ENOMEM))) << syserr.Text();
}

TEST_F(MappedFileTest, LinkedMemoryReadsAndSeeksWithinItsSize)
{
    const char data[] = "0123456789";
    CMappedFile file;
    // The array holds 11 bytes with its terminator, but Link is told 10; the refused 11-byte Read
    // shows that the given size is the limit. That refusal also leaves the position at 0.
    file.Link(10, data);
    char out[16] = {};
    EXPECT_FALSE(file.Read(out, 11));
    EXPECT_EQ(file.Seek(0, CMappedFile::SEEK_TYPE_CURRENT), 0u);

    // The rows share one position, so their order matters. Origin 0 counts from the start, 1 from
    // the current position and 2 backwards from the end: {3, 2} gives 10 - 3 = 7. Results are
    // clamped to 0..10, so -9 from position 5 gives 0.
    struct
    {
        int64_t offset;
        int origin;
        DWORD expected;
    } const seeks[] = {
        {20, 0, 10}, {-5, 0, 0}, {4, 0, 4},  {3, 1, 7},  {-2, 1, 5}, {-9, 1, 0},
        {50, 1, 10}, {3, 2, 7},  {0, 2, 10}, {11, 2, 0}, {1, 7, 0}, // an unknown origin leaves the position
    };
    for (const auto& s : seeks)
        EXPECT_EQ(file.Seek(s.offset, s.origin), s.expected) << s.offset << " " << s.origin;

    EXPECT_EQ(file.Seek(6), 6u);
    EXPECT_TRUE(file.Read(out, 4));
    EXPECT_EQ(std::string(out, 4), "6789");
    EXPECT_FALSE(file.Read(out, 1));
    EXPECT_TRUE(file.Read(out, 0));
    EXPECT_EQ(file.GetCurrentSeekPoint(), reinterpret_cast<const BYTE*>(data) + 10);
}

TEST_F(MappedFileTest, AppendDataBlockCopiesTheShownBytesEvenFromItsOwnBuffer)
{
    CMappedFile file;
    file.Link(3, "abc");
    const BYTE* first = file.AppendDataBlock("de", 2);
    ASSERT_NE(first, nullptr);
    // The five bytes shown now are the result of the first append, so this call has to carry them
    // over from the object's own buffer. The returned pointer is the start of the joined data, not
    // of the added part.
    const BYTE* second = file.AppendDataBlock("f", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(file.Size(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 6), "abcdef");

    // A view stays valid until Destroy, even when an appended copy is shown in its place.
    testsupport::WriteFile("data.bin", "xyz");
    const void* view = nullptr;
    CMappedFile mapped;
    ASSERT_TRUE(mapped.Create("data.bin", &view));
    mapped.AppendDataBlock("!", 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.GetCurrentSeekPoint()), 4), "xyz!");
}

TEST_F(MappedFileTest, FileBaseModesAndWrite)
{
    CFileBase file;
    // Read mode does not create a missing file; write mode on the next line does.
    EXPECT_FALSE(file.Create("new.txt", CFileBase::FILEMODE_READ));
    ASSERT_TRUE(file.Create("new.txt", CFileBase::FILEMODE_WRITE));
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(file.Write("line\r\n", 6));
    EXPECT_EQ(file.GetSize(), 6u);
    file.Destroy();
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_FALSE(file.Write("x", 1));

    ASSERT_TRUE(file.Create("other.txt", 0)); // any other mode: read, created when missing
    EXPECT_TRUE(std::filesystem::exists("other.txt"));
    EXPECT_FALSE(file.Write("x", 1));
    // The object is still open on other.txt and moves to new.txt without a Destroy. Size 6 shows
    // that "\r\n" was stored as two bytes, unchanged.
    ASSERT_TRUE(file.Create("new.txt", CFileBase::FILEMODE_READ));
    EXPECT_EQ(file.GetSize(), 6u);
}
