#pragma once
// A fresh headless sound runtime, a pack manager reading the test's own folder through the pack file callbacks, a
// frame clock, and tone files to play.
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"
#include "sound/manager/SoundManager.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"
#include "tools/soundmaker/SoundMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace testsupport
{
class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soundrt::ResetForTests();
        CSoundData::InstallPackFileCallbacks();
    }
    void TearDown() override
    {
        manager.Destroy();
        soundrt::ResetForTests();
    }

    // A tone of the given length in the folder.
    static void WriteTone(const std::string& c_rstrName, float seconds = 1.0f,
                          soundmaker::EFormat format = soundmaker::EFormat::Pcm16, int channels = 1)
    {
        const auto sine = soundmaker::MakeSine(8000, channels, seconds, 440.0f, 0.5f);
        const auto wav = soundmaker::MakeWav(format, 8000, channels, sine);
        WriteFile(c_rstrName, std::string(wav.begin(), wav.end()));
    }

    static size_t CountCalls(const std::vector<std::string>& c_rCalls, const std::string& c_rstrPrefix)
    {
        return size_t(std::count_if(c_rCalls.begin(), c_rCalls.end(),
                                    [&](const std::string& c) { return c.rfind(c_rstrPrefix, 0) == 0; }));
    }

    TempDir dir;
    SyserrCapture syserr{true};
    CVeskPackManager packManager;
    CSoundManager manager;
};
} // namespace testsupport
