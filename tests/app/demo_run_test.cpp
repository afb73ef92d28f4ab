// The demo that "./build.sh run" starts, run the same way on a copy in the test's folder: packs built from
// data/demo, the client started through its entry, the clock moved by the sleeps instead of real time.
#include "app/startup/Startup.h"
#include "tests/app/ClientRunFixture.h"
#include "tools/packmaker/PackList.h"

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;

class DemoRunTest : public testsupport::ClientRunTest
{
protected:
    // What build.sh does: the plain files, then one pack for each folder of packs/.
    void LayOutDemo()
    {
        const fs::path demo = fs::path(VESK_TEST_DATA) / ".." / ".." / "data" / "demo";
        fs::copy(demo / "client", ".", fs::copy_options::recursive);
        for (const auto& entry : fs::directory_iterator(demo / "packs"))
        {
            std::string error;
            ASSERT_TRUE(packmaker::BuildPackFromList("all 1\n", entry.path().string(),
                                                     "pack/" + entry.path().filename().string(), &error))
                << error;
        }
    }
};

TEST_F(DemoRunTest, LoginScreenRunsTakesAScreenshotAndShutsDown)
{
    LayOutDemo();
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(Syserr(), "");
    EXPECT_TRUE(fs::exists("tesra2.cfg"));

    std::vector<fs::path> shots;
    if (fs::exists("screenshot"))
        for (const auto& entry : fs::directory_iterator("screenshot"))
            shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    const std::string jpeg = testsupport::ReadFile(shots[0]);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
    // The frame's size, in the first start-of-frame marker: height then width, big-endian.
    const size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ((uint8_t(jpeg[sof + 5]) << 8) | uint8_t(jpeg[sof + 6]), 600);
    EXPECT_EQ((uint8_t(jpeg[sof + 7]) << 8) | uint8_t(jpeg[sof + 8]), 800);
}
} // namespace
