/*
 * Tests CPythonSystem directly, with mocks for the graphics, cursor, sound and background services
 * it calls. Display modes are filtered and grouped into resolutions with lists of rates, settings
 * are stored by setters and sent on by ApplyConfig, and window records are read from interface.cfg
 * during construction. The order of declarations matters: mocks and files must be in place before
 * the system that uses them is created.
 */
#include "foundation/config/PythonSystem.h"
#include "foundation/config/SystemServices.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace
{
using ::testing::ElementsAre;

class SystemTest : public ::testing::Test
{
protected:
    // The tests use interface.cfg by its bare name, so a file left over from one test would be
    // read by the next.
    testsupport::TempDir m_dir;
};

// Collects the rates of one resolution, and fails the test if an index below the reported count is
// refused.
std::vector<DWORD> Rates(const CPythonSystem& system, int iIndex)
{
    std::vector<DWORD> rates;
    for (int i = 0; i < system.GetFrequencyCount(iIndex); ++i)
    {
        DWORD dw = 0;
        EXPECT_TRUE(system.GetResolutionFrequency(iIndex, i, &dw));
        rates.push_back(dw);
    }
    return rates;
}

// One object stands in for all four services, so a single mock can check calls across them.
// Constructing it makes it reachable; no test hands it to the system.
struct SServices : ISystemGraphic, ISystemCursor, ISystemSound, ISystemBackground
{
    MOCK_METHOD(void, SetGamma, (float), (override));
    MOCK_METHOD(IDirect3D8*, GetDirect3D, (), (override));
    MOCK_METHOD(void, SetCursorMode, (int), (override));
    MOCK_METHOD(void, SetMusicVolume, (float), (override));
    MOCK_METHOD(void, SetSoundVolumeGrade, (int), (override));
    MOCK_METHOD(bool, RefreshShadowLevel, (), (override));
};

TEST_F(SystemTest, DisplayModesGatherRatesPerSizeAndDepth)
{
    CPythonSystem system;
    // 640x480 and 800x599 are too small, the 24-bit mode is refused and the second 60 is a
    // duplicate. What remains is 1024x768x32 with 60 and 75, then 800x600x16 with 85.
    system.AddDisplayMode(640, 480, 32, 60);
    system.AddDisplayMode(1024, 768, 32, 60);
    system.AddDisplayMode(1024, 768, 24, 60);
    system.AddDisplayMode(1024, 768, 32, 75);
    system.AddDisplayMode(1024, 768, 32, 60);
    system.AddDisplayMode(800, 599, 16, 60);
    system.AddDisplayMode(800, 600, 16, 85);

    ASSERT_EQ(system.GetResolutionCount(), 2);
    DWORD w, h, bpp;
    ASSERT_TRUE(system.GetResolution(0, &w, &h, &bpp));
    EXPECT_EQ(std::tuple(w, h, bpp), std::tuple(1024u, 768u, 32u));
    EXPECT_THAT(Rates(system, 0), ElementsAre(60u, 75u));
    EXPECT_THAT(Rates(system, 1), ElementsAre(85u));

    EXPECT_FALSE(system.GetResolution(2, &w, &h, &bpp));
    EXPECT_FALSE(system.GetResolution(-1, &w, &h, &bpp));
    EXPECT_EQ(system.GetFrequencyCount(2), 0);
    DWORD dw = 0;
    EXPECT_FALSE(system.GetResolutionFrequency(0, 2, &dw));
    EXPECT_FALSE(system.GetResolutionFrequency(2, 0, &dw));

    EXPECT_EQ(system.FindResolutionIndex(800, 600, 16), 1);
    // The depth must match too. A failed search gives 0, the same as a match on the first entry,
    // so callers cannot tell the two apart.
    EXPECT_EQ(system.FindResolutionIndex(800, 600, 32), 0);
    EXPECT_EQ(system.FindFrequencyIndex(0, 75), 1);
    EXPECT_EQ(system.FindFrequencyIndex(0, 50), 0);
    EXPECT_EQ(system.FindFrequencyIndex(5, 60), 0);

    system.ClearDisplayModes();
    EXPECT_EQ(system.GetResolutionCount(), 0);
}

TEST_F(SystemTest, DisplayModesStopAtOneHundredSizesAndTwentyRates)
{
    CPythonSystem system;
    for (DWORD i = 0; i < 120; ++i)
        system.AddDisplayMode(800 + i, 600, 32, 60);
    // Resolution 0 already holds rate 60, so only 19 of these 30 fit, 100 to 118. That is why the
    // last slot, 19, reads 118.
    for (DWORD rate = 0; rate < 30; ++rate)
        system.AddDisplayMode(800, 600, 32, 100 + rate);
    EXPECT_EQ(system.GetResolutionCount(), 100);
    EXPECT_EQ(system.GetFrequencyCount(0), 20);
    DWORD dw = 0;
    EXPECT_TRUE(system.GetResolutionFrequency(0, 19, &dw));
    EXPECT_EQ(dw, 118u);
}

TEST_F(SystemTest, DisplaySettingsComeFromTheAdapterModes)
{
    using platform::d3d::HeadlessMachine;
    // The headless machine is shared by the whole process, so it is reset here and again at the
    // end.
    HeadlessMachine().Reset();
    // X8R8G8B8 and A8R8G8B8 both count as 32 bits, so the last 1024x768 entry adds nothing new.
    // R8G8B8 is 24 bits and is dropped, and R5G6B5 gives the 16-bit resolution.
    HeadlessMachine().adapters[0].modes = {
        {640, 480, 60, D3DFMT_X8R8G8B8},  {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 75, D3DFMT_X8R8G8B8},
        {1024, 768, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R8G8B8},   {1024, 768, 60, D3DFMT_A8R8G8B8},
        {1280, 1024, 60, D3DFMT_R5G6B5},
    };
    ComPtr<IDirect3D8> d3d;
    // Attach takes over the reference that the create call returned, without adding another.
    d3d.Attach(platform::d3d::CreateHeadlessDirect3D());

    ::testing::NiceMock<SServices> services;
    ON_CALL(services, GetDirect3D).WillByDefault(::testing::Return(d3d.Get()));
    CPythonSystem system;
    system.GetDisplaySettings();
    ASSERT_EQ(system.GetResolutionCount(), 2);
    EXPECT_THAT(Rates(system, 0), ElementsAre(60u, 75u));
    DWORD w, h, bpp;
    ASSERT_TRUE(system.GetResolution(1, &w, &h, &bpp));
    EXPECT_EQ(std::tuple(w, h, bpp), std::tuple(1280u, 1024u, 16u));

    // Without a Direct3D object the list is empty.
    ON_CALL(services, GetDirect3D).WillByDefault(::testing::Return(nullptr));
    // Reading the settings again replaces the list, so the two earlier resolutions disappear.
    system.GetDisplaySettings();
    EXPECT_EQ(system.GetResolutionCount(), 0);
    HeadlessMachine().Reset();
}

TEST_F(SystemTest, ApplyConfigSetsGammaAndCursorOnlyWhenTheyChange)
{
    ::testing::NiceMock<SServices> services;
    CPythonSystem system;

    // With untouched defaults, gamma and cursor mode count as unchanged and are not sent, while
    // both volumes are.
    EXPECT_CALL(services, SetGamma).Times(0);
    EXPECT_CALL(services, SetCursorMode).Times(0);
    EXPECT_CALL(services, SetMusicVolume(1.0f));
    EXPECT_CALL(services, SetSoundVolumeGrade(5));
    system.ApplyConfig();
    ::testing::Mock::VerifyAndClearExpectations(&services);

    // Index 9 lies outside the five known steps and falls back to 1.0. Neighbouring rows differ in
    // index, so each round is a change.
    const std::pair<int, float> gammas[] = {{0, 0.4f}, {1, 0.7f}, {2, 1.0f}, {3, 1.2f}, {4, 1.4f}, {9, 1.0f}};
    for (const auto& [index, gamma] : gammas)
    {
        SCOPED_TRACE(index);
        CPythonSystem::SConfig c = system.GetConfig();
        c.iGamma = index;
        // Flipping the flag makes every round a cursor change too.
        c.bSoftwareCursor = !c.bSoftwareCursor;
        system.SetConfig(c);
        EXPECT_CALL(services, SetGamma(gamma));
        EXPECT_CALL(services, SetCursorMode(c.bSoftwareCursor ? ISystemCursor::CURSOR_MODE_SOFTWARE
                                                              : ISystemCursor::CURSOR_MODE_HARDWARE));
        system.ApplyConfig();
        ::testing::Mock::VerifyAndClearExpectations(&services);
    }
}

TEST_F(SystemTest, SettersStoreWithoutApplying)
{
    ::testing::StrictMock<SServices> services;
    // Both calls come from the constructor, with the default volumes. StrictMock then fails the
    // test if a setter below forwards its new volume.
    EXPECT_CALL(services, SetMusicVolume(1.0f));
    EXPECT_CALL(services, SetSoundVolumeGrade(5));
    CPythonSystem system;

    system.SetSaveID(0, "ignored");
    EXPECT_EQ(system.IsSaveID(), 0);
    EXPECT_STREQ(system.GetSaveID(), "");
    system.SetSaveID(1, "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(system.IsSaveID(), 1);
    // 25 letters go in and 19 are kept. Flags other than 1, here 0 and 2, leave the stored ID
    // alone.
    EXPECT_STREQ(system.GetSaveID(), "abcdefghijklmnopqrs");
    system.SetSaveID(2, "other");
    EXPECT_STREQ(system.GetSaveID(), "abcdefghijklmnopqrs");

    // 0.99 * 5 = 4.95 is cut to 4, not rounded up to the full grade. A result too large for the
    // grade, as from 1e30, ends as 0 rather than 5.
    system.SetSoundVolumef(0.99f);
    EXPECT_EQ(system.GetSoundVolume(), 4);
    system.SetSoundVolumef(1e30f);
    EXPECT_EQ(system.GetSoundVolume(), 0);
    system.SetMusicVolume(0.25f);
    EXPECT_EQ(system.GetMusicVolume(), 0.25f);
    system.SetViewChatFlag(2);
    EXPECT_FALSE(system.IsViewChat());
    system.SetShowDamageFlag(1);
    EXPECT_TRUE(system.IsShowDamage());
    // Choosing a tiling mode by hand also ends automatic tiling.
    system.SetSoftwareTiling(false);
    EXPECT_FALSE(system.IsSoftwareTiling());
    EXPECT_FALSE(system.IsAutoTiling());

    // The shadow level is the exception among these setters: it refreshes the background at once.
    EXPECT_CALL(services, RefreshShadowLevel()).WillOnce(::testing::Return(true));
    system.SetShadowLevel(9);
    EXPECT_EQ(system.GetShadowLevel(), 5);
}

TEST_F(SystemTest, InterfaceStatusIsRead)
{
    {
        CPythonSystem system;
        EXPECT_FALSE(system.IsInterfaceConfig());
        EXPECT_EQ(*system.GetWindowStatusReference(CPythonSystem::WINDOW_CHAT), (CPythonSystem::SWindowStatus{}));
    }

    std::filesystem::copy_file(VESK_TEST_DATA "/app/interface.cfg", "interface.cfg");
    // The file is read during construction, so it has to be copied before this line.
    CPythonSystem system;
    EXPECT_TRUE(system.IsInterfaceConfig());
    // Window n holds 10n to 10n + 3, then -(10n + 4), which shows that the records are neither
    // shifted nor swapped.
    EXPECT_EQ(*system.GetWindowStatusReference(0), (CPythonSystem::SWindowStatus{0, 1, 2, 3, -4}));
    EXPECT_EQ(*system.GetWindowStatusReference(9), (CPythonSystem::SWindowStatus{90, 91, 92, 93, -94}));
    EXPECT_EQ(system.GetWindowStatusReference(10), nullptr);
    EXPECT_EQ(system.GetWindowStatusReference(-1), nullptr);
    EXPECT_FALSE(system.SaveWindowStatus(10, {1, 1, 1, 1, 1}));
}

TEST_F(SystemTest, AShortInterfaceFileFillsWhatItHolds)
{
    // One whole record and the low byte of the next value.
    testsupport::WriteFile("interface.cfg",
                           std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0\xff\xff\xff\xff\x07", 21));
    // A record is five 32-bit values, 20 bytes, so byte 21 becomes the low byte of window 1's
    // first value. The rest of that window stays zero, giving 7.
    CPythonSystem system;
    EXPECT_TRUE(system.IsInterfaceConfig());
    EXPECT_EQ(*system.GetWindowStatusReference(0), (CPythonSystem::SWindowStatus{1, 2, 3, 4, -1}));
    EXPECT_EQ(*system.GetWindowStatusReference(1), (CPythonSystem::SWindowStatus{7, 0, 0, 0, 0}));
}

} // namespace
