// The sound manager and its channels on the headless runtime.
#include "tests/sound/SoundFixture.h"

#include <cmath>

using namespace testsupport;

namespace
{
// Drives the manager with two separate times: now, which the manager reads through its clock, and
// the runtime's own, which moves by AdvanceClock and ends the sounds. Moving one does not move the
// other.
class SoundManagerTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The manager reads now afresh through the lambda, so a test sets its time by assigning
        // the member.
        manager.SetClock([this] { return now; });
        WriteTone("long.wav", 10.0f);
        WriteTone("short.wav", 0.1f);
        WriteTone("music1.wav", 2.0f, soundmaker::EFormat::ImaAdpcm);
        WriteTone("music2.wav", 2.0f, soundmaker::EFormat::ImaAdpcm);
        WriteTone("music3.wav", 2.0f, soundmaker::EFormat::ImaAdpcm);
        WriteTone("music4.wav", 2.0f, soundmaker::EFormat::ImaAdpcm);
    }

    // Counts the 3D instances still playing, over all 32 indices; each one that is not done adds
    // 1.
    int Busy3D()
    {
        int busy = 0;
        for (DWORD i = 0; i < 32; ++i)
            busy += !CSoundManager::GetSoundManager3D().GetInstanceByIndex(i)->IsDone();
        return busy;
    }

    float now = 100.0f;
};

TEST_F(SoundManagerTest, CreateStartsTheChannelsAndDestroyEndsThem)
{
    ASSERT_TRUE(manager.Create());
    // One use for each channel that started: 2D, 3D and streams.
    EXPECT_EQ(CSoundBase::GetUseCount(), 3);
    // TearDown calls Destroy once more, so it has to bear being called twice.
    manager.Destroy();
    EXPECT_EQ(CSoundBase::GetUseCount(), 0);
    EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);

    // Without the 3D provider: 2D sounds and music still play, positioned ones do not.
    soundrt::Faults().isProviderMissing = true;
    // Create reports failure when one channel is missing but keeps the two that started, so false
    // does not mean that there is no sound at all.
    EXPECT_FALSE(manager.Create());
    EXPECT_TRUE(syserr.LogText().find("CSoundManager::Create - Sound3D::Initialize - FAILURE") != std::string::npos);
    EXPECT_EQ(CSoundBase::GetUseCount(), 2);
    manager.PlaySound2D("long.wav");
    manager.PlayMusicByName("music1.wav");
    manager.PlaySound3D(0, 0, 0, "long.wav");
    const auto calls = soundrt::TakeCalls();
    EXPECT_EQ(CountCalls(calls, "AIL_start_sample"), 1u);
    EXPECT_EQ(CountCalls(calls, "AIL_start_stream"), 1u);
    EXPECT_EQ(CountCalls(calls, "AIL_start_3D_sample"), 0u);
    manager.Destroy();
    EXPECT_EQ(CSoundBase::GetUseCount(), 0);
}

TEST_F(SoundManagerTest, ChannelsThatNeverStartedPlayNothingAndSayNothing)
{
    soundrt::Faults().isDriverMissing = true;
    EXPECT_FALSE(manager.Create());
    // The failed Create has already logged, so the text so far is kept and compared at the end:
    // the calls between must add nothing to it.
    const std::string before = syserr.Text();
    manager.PlaySound2D("long.wav");
    manager.PlaySound3D(0, 0, 0, "long.wav");
    EXPECT_EQ(manager.PlayAmbienceSound3D(0, 0, 0, "long.wav"), -1);
    manager.PlayMusicByName("music1.wav");
    manager.FadeInMusic("music2.wav");
    manager.StopAllSound();
    manager.Update();
    EXPECT_EQ(syserr.Text(), before);
    // The calls give up before the file is touched, not only before the sound starts.
    EXPECT_EQ(CountCalls(soundrt::TakeCalls(), "AIL_file_read"), 0u);
}

// The manager is not created here: the volumes are its own state and can be set and read without
// running channels.
TEST_F(SoundManagerTest, VolumesGradesAndMuting)
{
    manager.SetSoundVolumeGrade(5);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 1.0f);
    // Grade 1 of 5 is 0.2, and the curve 10^(v - 1) makes it 10^-0.8 = 0.158. Grade 5 is 1.0,
    // which the curve leaves at 1.0.
    manager.SetSoundVolumeGrade(1);
    EXPECT_NEAR(manager.GetSoundVolume(), 0.158f, 0.001f);
    // Set directly, the volume skips the curve: 0.05 stays 0.05.
    manager.SetSoundVolume(0.05f);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 0.05f);
    // Whatever the grade, the result has to stay within 0 and 1, the ends of the int range
    // included.
    for (int grade : {-7, 99, INT32_MAX, INT32_MIN})
    {
        manager.SetSoundVolumeGrade(grade);
        EXPECT_GE(manager.GetSoundVolume(), 0.0f);
        EXPECT_LE(manager.GetSoundVolume(), 1.0f);
    }

    manager.SetMusicVolume(1.5f);
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 1.0f);
    // The loop above left some other volume, so a known one is set before it is saved.
    manager.SetSoundVolume(1.0f);
    manager.MuteAndSaveVolume();
    EXPECT_EQ(manager.GetMusicVolume(), 0.0f);
    EXPECT_EQ(manager.GetSoundVolume(), 0.0f);
    manager.SetMusicVolume(1.5f); // saved as given while muted
    // The music volume set during the mute replaces the saved one and is clamped only now: 1.5
    // comes back as 1.0.
    manager.RestoreSavedVolume();
    EXPECT_FLOAT_EQ(manager.GetMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(manager.GetSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(ConvertVolumeScale(0.5f), std::pow(10.0f, -0.5f));
}

TEST_F(SoundManagerTest, VolumeZeroStartsNothing)
{
    ASSERT_TRUE(manager.Create());
    manager.SetSoundVolumeGrade(0);
    // Drops the calls of Create, whose AIL_startup would match the AIL_start prefix counted below.
    soundrt::TakeCalls();
    manager.PlaySound2D("long.wav");
    manager.PlaySound3D(0, 0, 0, "long.wav");
    manager.PlayLimitedSound3D(0, 0, 0, "long.wav", 1);
    EXPECT_EQ(manager.PlayAmbienceSound3D(0, 0, 0, "long.wav"), -1);
    EXPECT_EQ(CountCalls(soundrt::TakeCalls(), "AIL_start"), 0u);
    manager.SetSoundVolumeGrade(5);
    // A last argument of 0 loops the sound without end, so it stays busy until it is stopped
    // through the index returned here.
    const int index = manager.PlayAmbienceSound3D(0, 0, 0, "long.wav", 0);
    EXPECT_GE(index, 0);
    EXPECT_EQ(Busy3D(), 1);
    manager.StopSound3D(index);
    EXPECT_EQ(Busy3D(), 0);
}

TEST_F(SoundManagerTest, TwoDRequestsTakeTurnsAndNeverCutOff)
{
    ASSERT_TRUE(manager.Create());
    CSoundManager2D& r2D = CSoundManager::GetSoundManager2D();
    ISoundInstance* apInstances[4] = {};
    // Takes and starts all four 2D instances. They have to be played as well, since an instance
    // counts as busy only while it sounds.
    for (ISoundInstance*& rp : apInstances)
    {
        rp = r2D.GetInstance("long.wav");
        ASSERT_NE(rp, nullptr);
        rp->Play();
    }
    // The fifth request gets null, and the loop below checks that none of the four was stopped to
    // make room.
    EXPECT_EQ(r2D.GetInstance("short.wav"), nullptr);
    for (ISoundInstance* p : apInstances)
        EXPECT_FALSE(p->IsDone());

    // All free again: the cursor went on once per request, also for the dropped one and for an unreadable file.
    soundrt::AdvanceClock(11.0f);
    // Four requests brought the cursor round to 0 and the dropped fifth moved it to 1. The 11
    // seconds outlast the 10 second tone, so instance 1 is free to be given out.
    EXPECT_EQ(r2D.GetInstance("short.wav"), apInstances[1]);
    // An unreadable file still returns the instance at the cursor and logs the name, so a non-null
    // result does not prove that the sound was loaded.
    EXPECT_EQ(r2D.GetInstance("missing.wav"), apInstances[2]);
    EXPECT_TRUE(syserr.Has("CSoundManager2D::GetInstance (filename: missing.wav)"));
    EXPECT_EQ(r2D.GetInstance("short.wav"), apInstances[3]);

    // Volumes are clamped before they reach the runtime; the pan stays centred.
    soundrt::TakeCalls();
    apInstances[0]->SetVolume(7.0f);
    apInstances[0]->SetVolume(-1.0f);
    apInstances[0]->SetVolume(NAN);
    // 7 becomes 1, and both -1 and NaN become 0; the 0.5 after each is the centred pan.
    EXPECT_EQ(soundrt::TakeCalls(),
              (std::vector<std::string>{"AIL_set_sample_volume_pan 1 0.5", "AIL_set_sample_volume_pan 0 0.5",
                                        "AIL_set_sample_volume_pan 0 0.5"}));
}

TEST_F(SoundManagerTest, ThreeDIndicesAndPlacement)
{
    ASSERT_TRUE(manager.Create());
    CSoundManager3D& r3D = CSoundManager::GetSoundManager3D();
    // Valid indices are 0 to 31. As a DWORD, -1 is far above them, so one upper bound refuses
    // both.
    EXPECT_EQ(r3D.GetInstanceByIndex(32), nullptr);
    EXPECT_EQ(r3D.GetInstanceByIndex(DWORD(-1)), nullptr);
    manager.StopSound3D(32);
    manager.StopSound3D(-1);
    manager.SetSound3DVolume(-1, 0.5f);

    manager.SetPosition(1000.0f, 2000.0f, 300.0f);
    soundrt::TakeCalls();
    // Per axis: (1200 - 1000) / 200 = 1, (1800 - 2000) / 200 = -1, and (500 - 300) / 200 = 1,
    // which the reversal turns into -1. The last argument is the loop count.
    manager.PlaySound3D(1200.0f, 1800.0f, 500.0f, "short.wav", 2);
    const auto calls = soundrt::TakeCalls();
    // (p - listener) / 200, third axis reversed for the runtime.
    EXPECT_EQ(CountCalls(calls, "AIL_set_3D_position 1 -1 -1"), 1u);
    EXPECT_EQ(CountCalls(calls, "AIL_set_3D_sample_loop_count 2"), 1u);
    EXPECT_EQ(CountCalls(calls, "AIL_set_3D_sample_file"), 1u);

    // Unlike the 2D manager, which returns an instance even here, the 3D one answers an unreadable
    // file with -1.
    EXPECT_EQ(r3D.GetInstance("missing.wav"), -1);
    EXPECT_TRUE(syserr.Has("CSoundManager3D::GetInstance (filename: missing.wav)"));

    // 32 endless sounds: the 33rd request is dropped.
    for (int i = 0; i < 32; ++i)
        manager.PlayAmbienceSound3D(0, 0, 0, "long.wav", 0);
    // All channels are counted, so this is 32 even if short.wav from above still holds one of
    // them.
    EXPECT_EQ(Busy3D(), 32);
    EXPECT_EQ(manager.PlayAmbienceSound3D(0, 0, 0, "long.wav", 0), -1);
    manager.StopAllSound();
    EXPECT_EQ(Busy3D(), 0);
}

TEST_F(SoundManagerTest, LimitedPlaysAreSpacedAndCulled)
{
    ASSERT_TRUE(manager.Create());
    // Each call also empties the log, so a count covers only the plays since the call before it.
    auto starts = [] { return CountCalls(soundrt::TakeCalls(), "AIL_start_3D_sample"); };
    soundrt::TakeCalls();
    now = 0.0f;
    manager.PlayLimitedSound3D(0, 0, 0, "short.wav", 1);
    now = 0.2f;
    manager.PlayLimitedSound3D(0, 0, 0, "short.wav", 1);
    EXPECT_EQ(starts(), 1u);
    // The request dropped at 0.2 did not restart the wait. Measured from it, 0.3 would be only 0.1
    // later and too soon; measured from the start at 0 it is far enough.
    now = 0.3f;
    manager.PlayLimitedSound3D(0, 0, 0, "short.wav", 1);
    EXPECT_EQ(starts(), 1u);

    manager.PlayLimitedSound3D(5001.0f, 0, 0, "far.wav", 1);
    manager.PlayLimitedSound3D(0, -5001.0f, 90000.0f, "far.wav", 1);
    EXPECT_EQ(starts(), 0u);
    manager.PlayLimitedSound3D(5000.0f, 0, 0, "short.wav", 1); // exactly 5,000 still plays, but too soon
    manager.PlayLimitedSound3D(5001.0f, 0, 0, "short.wav", 0); // never dropped with the flag clear
    manager.PlayLimitedSound3D(0, 0, 0, "short.wav", 0);
    // The two are the requests with the flag clear. They ignore both distance and spacing, while
    // the one at 5,000 is held back by the start at 0.3.
    EXPECT_EQ(starts(), 2u);

    // Frame sounds play the entries of the current frame.
    const TSoundFrameVector frames = {{3, "long.wav"}, {4, "short.wav"}, {3, "short.wav"}};
    // Moves well past the spacing, so the plays before cannot hold these back.
    now += 1.0f;
    // The entries are not in frame order: both for frame 3 have to be found, on either side of the
    // one for frame 4.
    manager.PlayFrameSounds(0, 0, 0, 3, frames, false);
    EXPECT_EQ(starts(), 2u);
}

TEST_F(SoundManagerTest, MusicFades)
{
    ASSERT_TRUE(manager.Create());
    using S = CSoundManager;
    manager.FadeInMusic("music1.wav", 0.016f);
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, S::MUSIC_STATE_FADE_IN);
    int updates = 0;
    // The limit of 1000 ends the loop if the fade never finishes; the exact count is checked after
    // it.
    while (manager.GetMusicSlot(0).MusicState == S::MUSIC_STATE_FADE_IN && updates < 1000)
    {
        manager.Update();
        ++updates;
    }
    // The volume grows by 0.016 an update: 1 / 0.016 = 62.5, so the 63rd update reaches 1.0.
    EXPECT_EQ(updates, 63);
    EXPECT_FLOAT_EQ(manager.GetMusicSlot(0).fVolume, 1.0f);

    // A second track fades in from 0 in the next slot while the first fades out 0.01 a frame.
    manager.FadeInMusic("MUSIC2.WAV", 0.016f);
    // Fading one track in sends the other to fade out, so a caller does not stop the old music
    // itself.
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, S::MUSIC_STATE_FADE_OUT);
    EXPECT_FLOAT_EQ(manager.GetMusicSlot(0).fVolumeSpeed, 0.01f);
    EXPECT_EQ(manager.GetMusicSlot(1).MusicState, S::MUSIC_STATE_FADE_IN);
    EXPECT_EQ(manager.GetMusicSlot(1).fVolume, 0.0f);
    manager.Update();
    EXPECT_FLOAT_EQ(manager.GetMusicSlot(0).fVolume, 0.99f);
    EXPECT_FLOAT_EQ(manager.GetMusicSlot(1).fVolume, 0.016f);

    // Fading the first back in resumes from where it is.
    manager.FadeInMusic("music1.wav", 0.016f);
    // A track that already has a slot is found by name and turned round there, instead of being
    // opened again in another slot.
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, S::MUSIC_STATE_FADE_IN);
    // 0.99 + 0.016 would pass 1.0 and is cut to it.
    manager.Update();
    EXPECT_FLOAT_EQ(manager.GetMusicSlot(0).fVolume, 1.0f);

    // A fourth track with all three slots busy: everything fades out, nothing new plays.
    manager.FadeInMusic("music3.wav", 0.016f);
    // Drops the stream opened for the third track, so an open seen below could only come from the
    // fourth.
    soundrt::TakeCalls();
    manager.FadeInMusic("music4.wav", 0.016f);
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(manager.GetMusicSlot(i).MusicState, S::MUSIC_STATE_FADE_OUT);
    EXPECT_EQ(CountCalls(soundrt::TakeCalls(), "AIL_open_stream"), 0u);
    DWORD index = 0;
    // The refused track got no slot, so a search by its name finds nothing.
    EXPECT_FALSE(manager.GetMusicIndex("music4.wav", &index));

    // Faded out to 0: the slot is free and its stream closed.
    for (int i = 0; i < 120; ++i)
        manager.Update();
    // At 0.01 a frame a full volume needs about 100 updates, so 120 are enough to empty all three
    // slots.
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(manager.GetMusicSlot(i).MusicState, S::MUSIC_STATE_OFF);
    EXPECT_TRUE(CSoundManager::GetSoundManagerStream().GetInstance(0)->IsDone());

    // A name that is in no slot is logged and changes nothing.
    manager.FadeOutMusic("nothing.mp3");
    EXPECT_TRUE(syserr.LogText().find("FadeOutMusic: nothing.mp3 - ERROR NOT EXIST") != std::string::npos);
    manager.PlayMusic(0, "missing.mp3", 1.0f, 0.0f);
    EXPECT_TRUE(syserr.Has("CSoundManager::PlayMusic - Failed to load stream sound : missing.mp3"));
    manager.PlayMusic(3, "music1.wav", 1.0f, 0.0f); // out of range: ignored
}

TEST_F(SoundManagerTest, LimitedFadeAndStreamReplacement)
{
    ASSERT_TRUE(manager.Create());
    manager.PlayMusicByName("music1.wav");
    manager.Update();
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, CSoundManager::MUSIC_STATE_PLAY);
    // The limit goes through the curve: 0.5 means 0.316. From 1.0 at 0.016 a frame that takes 43
    // updates, so 60 are enough. At the limit the slot returns to playing and is not switched off.
    manager.FadeLimitOutMusic("music1.wav", 0.5f, 0.016f);
    for (int i = 0; i < 60; ++i)
        manager.Update();
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, CSoundManager::MUSIC_STATE_PLAY);
    EXPECT_NEAR(manager.GetMusicSlot(0).fVolume, 0.316f, 0.001f);

    // A second stream in the slot closes the first.
    soundrt::TakeCalls();
    // The slot is still playing, so its old stream has to be closed as the new one opens: one open
    // and one close.
    manager.PlayMusic(0, "music2.wav", 1.0f, 0.0f);
    const auto calls = soundrt::TakeCalls();
    EXPECT_EQ(CountCalls(calls, "AIL_open_stream"), 1u);
    EXPECT_EQ(CountCalls(calls, "AIL_close_stream"), 1u);
    // Music keeps playing across updates: the stream is refilled from the service step.
    for (int i = 0; i < 200; ++i)
    {
        // 200 steps of 1/60 s are 3.3 s, longer than the 2 s tone, so the music has to go round to
        // be playing still.
        soundrt::AdvanceClock(1.0f / 60.0f);
        manager.Update();
    }
    EXPECT_FALSE(CSoundManager::GetSoundManagerStream().GetInstance(0)->IsDone());
    // Stopping takes effect at once: the stream is done and the slot off without a further Update.
    manager.StopMusic(0);
    EXPECT_TRUE(CSoundManager::GetSoundManagerStream().GetInstance(0)->IsDone());
    EXPECT_EQ(manager.GetMusicSlot(0).MusicState, CSoundManager::MUSIC_STATE_OFF);
}

TEST_F(SoundManagerTest, CacheKeysTheNameAsWrittenAndKeepsLongNames)
{
    ASSERT_TRUE(manager.Create());
    WriteTone("Case.wav", 0.1f);
    soundrt::TakeCalls();
    // The second play finds the data under the same name and reads nothing. "./Case.wav" names the
    // same file but is another key, so it is read again: two reads for three plays.
    manager.PlaySound2D("Case.wav");
    manager.PlaySound2D("Case.wav");
    manager.PlaySound2D("./Case.wav");
    EXPECT_EQ(CountCalls(soundrt::TakeCalls(), "AIL_file_read"), 2u);

    // 196 letters and the extension make a name of 200 characters. Were it cut anywhere on the
    // way, the file would not be found and GetInstance would log it.
    const std::string longName = std::string(196, 'n') + ".wav";
    WriteTone(longName, 0.1f);
    manager.PlaySound2D(longName.c_str());
    const auto calls = soundrt::TakeCalls();
    EXPECT_EQ(CountCalls(calls, "AIL_start_sample"), 1u);
    EXPECT_FALSE(syserr.Has("GetInstance"));
}
} // namespace

// The fixture is in the unnamed namespace closed above, whose names stay visible for the rest of
// the file.
TEST_F(SoundManagerTest, MixedFrameCountsNameEverySoundAndMusic)
{
    ASSERT_TRUE(manager.Create());
    manager.PlaySound2D("long.wav");
    manager.PlayMusicByName("music1.wav");
    // Moves the runtime on by 0.5 s and serves it directly, so frames are mixed without
    // manager.Update.
    for (int step = 0; step < 5; ++step)
    {
        soundrt::AdvanceClock(0.1f);
        soundrt::Serve();
    }
    const std::map<std::string, uint64_t> counts = CSoundManager::GetMixedFrameCounts();
    // The counts are keyed by file name and cover both kinds, the 2D sound and the music stream,
    // with nothing else in the map.
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_GT(counts.at("long.wav"), 0u);
    EXPECT_GT(counts.at("music1.wav"), 0u);
    manager.Destroy();
}
