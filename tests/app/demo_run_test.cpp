// The demo that "./build.sh run" starts, run the same way on a copy in the test's folder: packs built from
// data/demo, the client started through its entry, the clock moved by the sleeps instead of real time. Without the
// server's ports on the command line the demo stays on its login screen; demo_flow_test plays the whole visit.
#include "app/startup/Startup.h"
#include "platform/d3d/D3DBackend.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/app/DemoLayout.h"
#include "tests/support/JpegDecode.h"
#include "tests/support/RepoPath.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class DemoRunTest : public testsupport::ClientRunTest
{
protected:
    void TearDown() override
    {
        platform::d3d::UseDirect3DBackend(platform::d3d::EDirect3DBackend::Headless);
        ClientRunTest::TearDown();
    }

    // Runs the demo through the program's entry; the one screenshot's bytes.
    std::string RunDemo(const char* c_szCommandLine)
    {
        if (!fs::exists("pack"))
            testsupport::LayOutDemo();
        fs::remove_all("screenshot");
        EXPECT_EQ(WinMain(nullptr, nullptr, c_szCommandLine, 1), 0);
        EXPECT_TRUE(boxes.empty()) << boxes[0].text;
        EXPECT_EQ(Syserr(), "");
        std::vector<fs::path> shots;
        if (fs::exists("screenshot"))
            for (const auto& entry : fs::directory_iterator("screenshot"))
                shots.push_back(entry.path());
        EXPECT_EQ(shots.size(), 1u);
        return shots.empty() ? std::string() : testsupport::ReadFile(shots[0]);
    }
};

// A picture of the demo's data: 32-bit uncompressed TGA, rows top first.
struct STga
{
    int width = 0, height = 0;
    std::string bytes;
    // R, G, B of the pixel.
    std::array<int, 3> At(int x, int y) const
    {
        const size_t i = 18 + (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {uint8_t(bytes[i + 2]), uint8_t(bytes[i + 1]), uint8_t(bytes[i])};
    }
};

STga LoadTga(const char* name)
{
    STga tga;
    tga.bytes = testsupport::ReadFile(testsupport::DemoPackFolder("packs", "root") / "ui" / name);
    if (tga.bytes.size() > 18)
    {
        tga.width = uint8_t(tga.bytes[12]) | (uint8_t(tga.bytes[13]) << 8);
        tga.height = uint8_t(tga.bytes[14]) | (uint8_t(tga.bytes[15]) << 8);
    }
    return tga;
}

// The login screen's pictures at fixed points of the screenshot.
void ExpectLoginScreen(const std::string& jpeg)
{
    const testsupport::SImage shot = testsupport::DecodeJpeg(jpeg);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    auto pixel = [&](int x, int y)
    {
        const size_t i = (size_t(y) * 800 + size_t(x)) * 3;
        return std::array<int, 3>{shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]};
    };
    auto near = [](std::array<int, 3> a, std::array<int, 3> b, int tolerance)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > tolerance)
                return false;
        return true;
    };
    auto text = [](std::array<int, 3> c)
    { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); };

    // The background picture is stretched over the screen (128x96 to 800x600).
    const STga background = LoadTga("background.tga");
    ASSERT_EQ(background.width, 128);
    auto backgroundAt = [&](int x, int y) { return background.At(x * 128 / 800, y * 96 / 600); };
    for (auto [x, y] : {std::pair{100, 50}, {700, 100}, {60, 560}})
        EXPECT_TRUE(near(pixel(x, y), backgroundAt(x, y), 10))
            << x << "," << y << ": " << text(pixel(x, y)) << " against " << text(backgroundAt(x, y));

    // The panel's black at alpha 170 over the background leaves 85/255 of it.
    for (auto [x, y] : {std::pair{530, 300}, {260, 395}})
    {
        std::array<int, 3> expected = backgroundAt(x, y);
        for (int& c : expected)
            c = c * 85 / 255;
        EXPECT_TRUE(near(pixel(x, y), expected, 10)) << x << "," << y << ": " << text(pixel(x, y));
    }

    // The buttons' pictures, at the panel's (250, 200) plus (25, 160) and (155, 160).
    const STga button = LoadTga("button_up.tga");
    ASSERT_EQ(button.width, 120);
    for (auto [bx, by] : {std::pair{10, 20}, {100, 5}, {110, 22}})
    {
        for (int left : {275, 405})
            EXPECT_TRUE(near(pixel(left + bx, 360 + by), button.At(bx, by), 12))
                << left + bx << "," << 360 + by << ": " << text(pixel(left + bx, 360 + by));
    }

    // The title's glyphs in their colour (255, 217, 128) at the panel's (20, 15); none in the empty panel beside.
    auto titled = [&](int x0, int y0)
    {
        int count = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 40; ++x)
                count += near(pixel(x, y), {255, 217, 128}, 40);
        return count;
    };
    EXPECT_GT(titled(270, 215), 20);
    EXPECT_EQ(titled(480, 215), 0);
}

TEST_F(DemoRunTest, LoginScreenDrawnOffScreenShowsItsPictures)
{
    ExpectLoginScreen(RunDemo("--offscreen --frames 3"));
}

TEST_F(DemoRunTest, LoginScreenInAWindowEqualsTheOffScreenOne)
{
    testsupport::CVirtualDisplay display;
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", display.Name().c_str(), 1);
    const std::string windowShot = RunDemo("--window --frames 3");
    unsetenv("DISPLAY");
    ExpectLoginScreen(windowShot);

    const std::string offscreenShot = RunDemo("--offscreen --frames 3");
    const testsupport::SImage window = testsupport::DecodeJpeg(windowShot);
    const testsupport::SImage offscreen = testsupport::DecodeJpeg(offscreenShot);
    ASSERT_EQ(window.pixels.size(), offscreen.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < window.pixels.size(); ++i)
        differing += std::abs(int(window.pixels[i]) - int(offscreen.pixels[i])) > 2;
    EXPECT_EQ(differing, 0u);
}

// The program itself keeps none of its device calls: a thousand frames leave the recorder empty.
TEST_F(DemoRunTest, LoginScreenRunsTakesAScreenshotAndShutsDownKeepingNoDeviceCall)
{
    const std::string jpeg = RunDemo("--headless --frames 1000");
    const platform::d3d::CD3DRecorder& c_rkRecorder = platform::d3d::HeadlessMachine().recorder;
    EXPECT_GE(c_rkRecorder.Total(), 1000u);
    EXPECT_TRUE(c_rkRecorder.Calls().empty());
    EXPECT_TRUE(fs::exists("tesra2.cfg"));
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
