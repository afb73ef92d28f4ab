#include "graphics/jpeg/JpegFile.h"
#include "tests/support/ChildRun.h"
#include "tests/support/JpegDecode.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using testsupport::SImage;

SImage Decode(const std::string& bytes)
{
    return testsupport::DecodeJpeg(bytes);
}

// What the library itself makes of the same image and settings, straight into memory.
std::string CompressDirectly(const std::vector<BYTE>& pixels, int width, int height, int quality)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* pOut = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &pOut, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, FALSE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(y) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(pOut), size);
    free(pOut);
    return bytes;
}

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<BYTE> Gradient(int width, int height)
{
    std::vector<BYTE> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            BYTE* p = &pixels[(size_t(y) * width + x) * 3];
            p[0] = BYTE(x * 255 / (width - 1));
            p[1] = BYTE(y * 255 / (height - 1));
            p[2] = BYTE((x + y) * 255 / (width + height - 2));
        }
    return pixels;
}

TEST(JpegFile, RoundTripsThroughTheLibrary)
{
    testsupport::TempDir dir;
    struct
    {
        int width, height;
        std::vector<BYTE> pixels;
    } cases[] = {{1, 1, {200, 40, 90}}, {640, 480, Gradient(640, 480)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(WriteJPEGFile(c.pixels.data(), c.width, c.height, 85, "shot.jpg"));
        const SImage image = Decode(testsupport::ReadFile("shot.jpg"));
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        EXPECT_GT(Psnr(image.pixels, c.pixels), 30.0);
    }
}

// Writes past a size fail as on a full disk while the object lives (the signal that would end the process is ignored).
struct SFileSizeLimit
{
    explicit SFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        savedSignal = signal(SIGXFSZ, SIG_IGN);
    }
    ~SFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, savedSignal);
    }
    rlimit saved{};
    sighandler_t savedSignal{};
};

// Noise up to a count of samples, then flat grey; the count below lands the output on exactly one buffer.
std::vector<BYTE> NoiseThenFlat(int samples, int width, int height)
{
    std::vector<BYTE> pixels(size_t(width) * height * 3, 128);
    unsigned seed = 1;
    for (int i = 0; i < samples && i < int(pixels.size()); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        pixels[size_t(i)] = BYTE((seed >> 16) & 0xff);
    }
    return pixels;
}

TEST(JpegFile, OutputOfWholeBuffersIsWrittenOnce)
{
    constexpr int c_width = 128, c_height = 128, c_quality = 100;
    std::vector<BYTE> pixels;
    std::string expected;
    // Search around the known count so that another build of the library still finds a fitting image.
    for (int delta = 0; delta < 4000 && expected.empty(); ++delta)
        for (int samples : {47169 + delta, 47169 - delta})
        {
            pixels = NoiseThenFlat(samples, c_width, c_height);
            std::string bytes = CompressDirectly(pixels, c_width, c_height, c_quality);
            if (bytes.size() % 32768 == 0)
            {
                expected = std::move(bytes);
                break;
            }
        }
    ASSERT_FALSE(expected.empty()) << "no image compresses to a multiple of 32768 bytes";

    testsupport::TempDir dir;
    ASSERT_TRUE(WriteJPEGFile(pixels.data(), c_width, c_height, c_quality, "exact.jpg"));
    EXPECT_EQ(testsupport::ReadFile("exact.jpg"), expected);
}

TEST(JpegFile, NullNameCompressesAndWritesNothing)
{
    testsupport::TempDir dir;
    const auto pixels = Gradient(64, 32);
    EXPECT_TRUE(WriteJPEGFile(pixels.data(), 64, 32, 85, nullptr));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(JpegFile, FailuresGiveFalse)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    const auto pixels = Gradient(64, 32);
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 64, 32, 85, "no/such/folder/shot.jpg"));
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 0, 0, 85, "empty.jpg"));
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 0, 0, 85, nullptr));
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), -4, 32, 85, nullptr));
    EXPECT_FALSE(WriteJPEGFile(nullptr, 64, 32, 85, nullptr));
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 70000, 1, 85, nullptr)) << "beyond the format's largest dimension";
    EXPECT_TRUE(syserr.Has("WriteJPEGFile"));
}

// A failed write removes the file it made itself, and nothing that was there before it.
TEST(JpegFile, FailureRemovesOnlyWhatItMade)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    const auto pixels = Gradient(64, 32);

    // The format's largest dimension is 65500: the library gives up once the file is open.
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 70000, 1, 85, "new.jpg"));
    EXPECT_FALSE(fs::exists("new.jpg")) << "a half-written file of its own stays behind";

    std::ofstream("old.jpg") << "an earlier shot";
    EXPECT_FALSE(WriteJPEGFile(pixels.data(), 70000, 1, 85, "old.jpg"));
    EXPECT_EQ(testsupport::ReadFile("old.jpg"), "an earlier shot");

    // Every write through this link fails (a full device): the link is the test's, the device the machine's.
    if (fs::exists("/dev/full"))
    {
        fs::create_symlink("/dev/full", "full.jpg");
        EXPECT_FALSE(WriteJPEGFile(pixels.data(), 64, 32, 85, "full.jpg"));
        EXPECT_TRUE(fs::is_symlink("full.jpg")) << "the link the write went through is gone";
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

// The disk fills up once the first block is out: the earlier picture stays whole and nothing else is left.
TEST(JpegFile, AWriteThatFailsPartWayLeavesTheEarlierFile)
{
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    std::ofstream("old.jpg") << "an earlier shot";
    const auto pixels = NoiseThenFlat(256 * 256 * 3, 256, 256);
    {
        SFileSizeLimit limit(40000);
        EXPECT_FALSE(WriteJPEGFile(pixels.data(), 256, 256, 100, "old.jpg"));
    }
    const std::string kept = testsupport::ReadFile("old.jpg");
    EXPECT_TRUE(kept == "an earlier shot") << "the earlier file holds " << kept.size() << " bytes";
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2) << "a partial file is left";

    // Once it can be written, the new picture takes the earlier one's place, its permissions and the link to it.
    fs::permissions("old.jpg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("old.jpg", "latest.jpg");
    ASSERT_TRUE(WriteJPEGFile(pixels.data(), 256, 256, 100, "latest.jpg"));
    EXPECT_TRUE(fs::is_symlink("latest.jpg"));
    EXPECT_EQ(Decode(testsupport::ReadFile("old.jpg")).width, 256);
    EXPECT_EQ(fs::status("old.jpg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
// Where the plain write would write the shot, so does the write beside it: a new file takes the earlier one's place
// where it can become the same file (its links, owner, group and mode), and the earlier file is written where it is
// where it cannot. A file the user may not write stays as it is, as it would for the plain write. The folder "shots"
// holds the files; root writes any folder and file, so the cases about another user's rights run as nobody then.
TEST(JpegFile, AShotIsWrittenWhereThePlainWriteWouldWriteIt)
{
    namespace fs = std::filesystem;
    constexpr uid_t c_uNobody = 65534;
    constexpr int c_iCannotDropRights = 125;
    const bool isRoot = geteuid() == 0;
    // The decoder ends the process on what is no picture: the earlier file's text is told by its first bytes.
    const auto holdsShot = [](const char* c_szPath)
    {
        const std::string c_strBytes = testsupport::ReadFile(c_szPath);
        return c_strBytes.rfind("\xFF\xD8", 0) == 0 && Decode(c_strBytes).width == 64;
    };
    const auto fileCount = [] { return std::distance(fs::directory_iterator("shots"), fs::directory_iterator()); };
    const auto earlier = [](const char* c_szPath, fs::perms perms)
    {
        std::ofstream(c_szPath) << "an earlier shot";
        fs::permissions(c_szPath, perms);
    };
    const fs::perms c_kAllWrite = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
    const std::string c_strLongName = "shots/" + std::string(NAME_MAX - 4, 'n') + ".jpg";
    struct SCase
    {
        const char* c_szWhat;
        std::string strName;
        bool isOtherUser; // runs as nobody under root
        bool needsRoot;   // lays out another user's file
        bool isWritten;
        std::function<void()> fnLayOut;
        std::function<void()> fnCheck;
    } const c_aCases[] = {
        {"a writable file in a folder the user cannot write", "shots/shot.jpg", true, false, true,
         [&]
         {
             earlier("shots/shot.jpg", c_kAllWrite);
             fs::permissions("shots", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
         },
         [&]
         {
             EXPECT_TRUE(holdsShot("shots/shot.jpg"));
             fs::permissions("shots", fs::perms::owner_all);
         }},
        {"a name at the folder's length limit", c_strLongName, false, false, true,
         [&] { earlier(c_strLongName.c_str(), fs::perms::owner_read | fs::perms::owner_write); },
         [&]
         {
             EXPECT_TRUE(holdsShot(c_strLongName.c_str()));
             EXPECT_EQ(fileCount(), 1);
         }},
        {"a dangling link", "shots/latest.jpg", false, false, true,
         [] { fs::create_symlink("new.jpg", "shots/latest.jpg"); },
         [&]
         {
             EXPECT_TRUE(fs::is_symlink("shots/latest.jpg"));
             EXPECT_TRUE(holdsShot("shots/new.jpg"));
             EXPECT_EQ(fileCount(), 2);
         }},
        {"a hard link", "shots/b.jpg", false, false, true,
         [&]
         {
             earlier("shots/a.jpg", fs::perms::owner_read | fs::perms::owner_write);
             fs::create_hard_link("shots/a.jpg", "shots/b.jpg");
         },
         [&]
         {
             EXPECT_TRUE(holdsShot("shots/a.jpg"));
             EXPECT_TRUE(fs::equivalent("shots/a.jpg", "shots/b.jpg"));
             EXPECT_EQ(fs::hard_link_count("shots/b.jpg"), 2u);
         }},
        {"another user's file", "shots/shot.jpg", false, true, true,
         [&]
         {
             earlier("shots/shot.jpg", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             ASSERT_EQ(chown("shots/shot.jpg", c_uNobody, c_uNobody), 0);
         },
         [&]
         {
             EXPECT_TRUE(holdsShot("shots/shot.jpg"));
             struct stat st;
             ASSERT_EQ(stat("shots/shot.jpg", &st), 0);
             EXPECT_EQ(st.st_uid, c_uNobody);
             EXPECT_EQ(st.st_gid, c_uNobody);
             EXPECT_EQ(st.st_mode & 0777, 0640u);
             EXPECT_EQ(fileCount(), 1);
         }},
        {"a writable file whose owner the user cannot give a new one", "shots/shot.jpg", true, true, true,
         [&]
         {
             earlier("shots/shot.jpg", c_kAllWrite);
             fs::permissions("shots", fs::perms::all);
         },
         [&]
         {
             EXPECT_TRUE(holdsShot("shots/shot.jpg"));
             struct stat st;
             ASSERT_EQ(stat("shots/shot.jpg", &st), 0);
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(fileCount(), 1);
         }},
        {"a file the user may not write in a folder the user may", "shots/shot.jpg", true, false, false,
         [&]
         {
             earlier("shots/shot.jpg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions("shots", fs::perms::all);
         },
         [&]
         {
             EXPECT_EQ(testsupport::ReadFile("shots/shot.jpg"), "an earlier shot");
             EXPECT_EQ(fileCount(), 1);
         }},
    };
    const auto pixels = Gradient(64, 32);
    for (const SCase& c : c_aCases)
    {
        SCOPED_TRACE(c.c_szWhat);
        if (c.needsRoot && !isRoot)
            continue;
        testsupport::TempDir dir;
        // Nobody goes through the test's folder to the shots.
        fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory("shots");
        c.fnLayOut();
        const testsupport::SChildEnd end = testsupport::RunChild(
            [&]
            {
                if (c.isOtherUser && isRoot && (setgid(c_uNobody) != 0 || setuid(c_uNobody) != 0))
                    return c_iCannotDropRights;
                return WriteJPEGFile(pixels.data(), 64, 32, 85, c.strName.c_str()) ? 0 : 1;
            });
        ASSERT_NE(end.status, c_iCannotDropRights) << "cannot run as another user";
        EXPECT_EQ(end.status, c.isWritten ? 0 : 1) << end.errors;
        if (!c.isWritten)
            EXPECT_NE(end.errors.find("WriteJPEGFile: cannot write shots/shot.jpg: Permission denied"),
                      std::string::npos)
                << end.errors;
        c.fnCheck();
        fs::permissions("shots", fs::perms::owner_all);
    }
}
} // namespace
