// Module snd.
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"
#include "sound/manager/SoundManager.h"
#include "sound/module/SndModule.h"
#include "tests/foundation/PythonFixture.h"

namespace
{
// Counts the recorded runtime calls that begin with AIL_start, so one prefix covers samples, 3D
// samples and streams. AIL_startup would match too, so the log has to be drained after Create
// before the calls under test.
size_t CountStarts(const std::vector<std::string>& c_rCalls)
{
    size_t count = 0;
    // rfind with position 0 can match only at the start of the text; the result adds 0 or 1.
    for (const std::string& c : c_rCalls)
        count += c.rfind("AIL_start", 0) == 0;
    return count;
}

class SndModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        soundrt::ResetForTests();
        CSoundData::InstallPackFileCallbacks();
        // SetUp runs for every test in the process, but the module is registered once, before
        // PythonTest::SetUp.
        if (!python::IsModuleRegistered("snd"))
            initsnd();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import snd"));
        manager.Create();
    }
    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the manager lets go of its sounds
        // before the runtime is reset.
        manager.Destroy();
        PythonTest::TearDown();
        soundrt::ResetForTests();
    }

    CSoundManager manager;
};

TEST_F(SndModuleTest, RowsStandInTheirFixedOrder)
{
    // A Python dict keeps insertion order, so this checks the order of the rows as well as their
    // names.
    EXPECT_EQ(EvalText("repr([n for n, v in snd.__dict__.items() if callable(v)])"),
              "['PlaySound', 'PlaySound3D', 'PlayMusic', 'FadeInMusic', 'FadeOutMusic', 'FadeOutAllMusic', "
              "'FadeLimitOutMusic', 'StopAllSound', 'SetMusicVolumef', 'SetMusicVolume', 'SetSoundVolumef', "
              "'SetSoundVolume', 'SetSoundScale', 'SetAmbienceSoundScale']");
    // Both music setters store the value as given: 0.5 and 0.25 come back unchanged, without the
    // curve the sound volume has.
    ExpectNone({"snd.SetMusicVolume(0.5)"});
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.5f);
    ExpectNone({"snd.SetMusicVolumef(0.25)"});
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 0.25f);
}

TEST_F(SndModuleTest, VolumesThroughTheCurve)
{
    ExpectNone({"snd.SetSoundVolume(5)"});
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 1.0f);
    // The curve is 10^(v - 1), so 0.5 gives 10^-0.5 = 0.316.
    ExpectNone({"snd.SetSoundVolumef(0.5)"});
    EXPECT_NEAR(manager.GetSoundVolume(), 0.316f, 0.001f);
}

TEST_F(SndModuleTest, MissingArgumentsRaiseAndPlayNothing)
{
    // Drops what SetUp recorded, so only the calls below are counted.
    soundrt::TakeCalls();
    for (const char* c_szCall : {"snd.PlaySound3D(1.0, 2.0, 3.0)", "snd.PlaySound()", "snd.PlaySound(3)",
                                 "snd.SetSoundVolume('x')", "snd.FadeLimitOutMusic('a.mp3')"})
    {
        SCOPED_TRACE(c_szCall);
        // The script catches the TypeError itself and leaves 1 in raised; a call that returns
        // leaves 0.
        ASSERT_TRUE(launcher.RunLine(
            (std::string("try:\n    ") + c_szCall + "\n    raised = 0\nexcept TypeError:\n    raised = 1\n").c_str()));
        EXPECT_EQ(EvalLong("raised"), 1);
    }
    EXPECT_EQ(CountStarts(soundrt::TakeCalls()), 0u);
}

TEST_F(SndModuleTest, FadingAMusicThatIsNotPlayingLogs)
{
    testsupport::SyserrCapture log(true);
    ExpectNone({"snd.FadeOutMusic('none.mp3')"});
    EXPECT_NE(log.LogText().find("FadeOutMusic: none.mp3 - ERROR NOT EXIST"), std::string::npos);
}

// Every row with hostile arguments: no crash, no undefined conversion, None or a TypeError.
TEST_F(SndModuleTest, EveryRowSurvivesAnyArguments)
{
    // Each of the 18 values takes one position at a time with 1.0 in the others, for one to four
    // arguments: 18 * (1 + 2 + 3 + 4) = 180 calls a function.
    ASSERT_TRUE(launcher.RunLine(R"(
values = [None, -1, 0, 5, 2**31, -2**31 - 1, 2**70, 1e308, -1e308, float('nan'), float('inf'), -0.0, '', 'x.wav',
          'a' * 300, b'\xff', (), [1]]
for name in [n for n, v in snd.__dict__.items() if callable(v)]:
    fn = getattr(snd, name)
    for count in range(5):
        for v in values:
            args = [v] * count
            for i in range(count):
                args = [v if j == i else 1.0 for j in range(count)]
                try:
                    fn(*args)
                except TypeError:
                    pass
)"));
    // Runs the fades and volumes those arguments left behind for 200 frames.
    for (int i = 0; i < 200; ++i)
        manager.Update();
}
} // namespace
