// The sound runtime's handles, statuses and streams on the headless output, and the OpenAL output over
// openal-soft's loopback device.
#include "platform/exception/ThreadSignalStack.h"
#include "platform/sound/Mss.h"
#include "platform/sound/SoundRuntime.h"
#include "tests/support/TempDir.h"
#include "tools/soundmaker/SoundMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace
{
std::string ToText(const std::vector<uint8_t>& c_rBytes)
{
    return {c_rBytes.begin(), c_rBytes.end()};
}

// A tone file in a fresh folder: 1 s of 440 Hz at 8 kHz unless said otherwise.
void WriteTone(const char* c_szName, soundmaker::EFormat format = soundmaker::EFormat::Pcm16, uint32_t rate = 8000,
               int channels = 1, float seconds = 1.0f, float hz = 440.0f)
{
    const auto sine = soundmaker::MakeSine(rate, channels, seconds, hz, 0.5f);
    WriteFile(c_szName, ToText(soundmaker::MakeWav(format, rate, channels, sine)));
}

class SoundRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soundrt::ResetForTests();
        ASSERT_TRUE(AIL_startup());
        driver = AIL_open_digital_driver(44100, 16, 2, 0);
        ASSERT_NE(driver, nullptr);
    }
    void TearDown() override { soundrt::ResetForTests(); }

    HDIGDRIVER driver = nullptr;
    TempDir dir;
};

TEST_F(SoundRuntimeTest, SampleIsDoneAfterItsLengthTimesItsLoops)
{
    WriteTone("tone.wav");
    void* pBlock = AIL_file_read("tone.wav", FILE_READ_WITH_SIZE);
    ASSERT_NE(pBlock, nullptr);
    const void* c_pImage = static_cast<uint8_t*>(pBlock) + 4;

    HSAMPLE sample = AIL_allocate_sample_handle(driver);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(AIL_sample_status(sample), U32(SMP_DONE)); // never started
    AIL_init_sample(sample);
    ASSERT_TRUE(AIL_set_sample_file(sample, c_pImage, 0));

    struct SCase
    {
        int loops;
        float played;
        U32 status;
    };
    for (const SCase c : {SCase{1, 0.9f, SMP_PLAYING}, SCase{1, 1.1f, SMP_DONE}, SCase{3, 2.9f, SMP_PLAYING},
                          SCase{3, 3.1f, SMP_DONE}, SCase{0, 1000.0f, SMP_PLAYING}})
    {
        SCOPED_TRACE(testing::Message() << c.loops << " loops, " << c.played << " s");
        AIL_set_sample_loop_count(sample, c.loops);
        AIL_start_sample(sample);
        soundrt::AdvanceClock(c.played);
        EXPECT_EQ(AIL_sample_status(sample), c.status);
    }
    AIL_end_sample(sample);
    EXPECT_EQ(AIL_sample_status(sample), U32(SMP_DONE));

    // Freeing the block under a sample leaves nothing playing from freed memory.
    AIL_start_sample(sample);
    AIL_mem_free_lock(pBlock);
    EXPECT_EQ(AIL_sample_status(sample), U32(SMP_DONE));
}

TEST_F(SoundRuntimeTest, StreamDecodesAsItPlaysAndEndsAfterItsLoops)
{
    WriteTone("music.wav", soundmaker::EFormat::ImaAdpcm, 8000, 2, 2.0f);
    HSTREAM stream = AIL_open_stream(driver, "music.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_set_stream_loop_count(stream, 2);
    AIL_start_stream(stream);
    for (int step = 0; step < 39; ++step) // 3.9 s of 4
    {
        soundrt::AdvanceClock(0.1f);
        soundrt::Serve();
        ASSERT_EQ(AIL_stream_status(stream), SMP_PLAYING) << step;
    }
    for (int step = 0; step < 3; ++step)
    {
        soundrt::AdvanceClock(0.1f);
        soundrt::Serve();
    }
    EXPECT_EQ(AIL_stream_status(stream), STREAM_DONE);

    // Endless: still playing long after.
    AIL_set_stream_loop_count(stream, 0);
    AIL_start_stream(stream);
    for (int step = 0; step < 100; ++step)
    {
        soundrt::AdvanceClock(0.1f);
        soundrt::Serve();
    }
    EXPECT_EQ(AIL_stream_status(stream), SMP_PLAYING);
    AIL_close_stream(stream);
    EXPECT_EQ(AIL_stream_status(stream), STREAM_DONE);
    EXPECT_EQ(AIL_open_stream(driver, "missing.mp3", 0), nullptr);
}

// The output's count of what it mixed: a sample's frames as far as it played, each loop, kept after the handle goes;
// a stream's drained frames under its file name.
TEST_F(SoundRuntimeTest, MixedFramesCountWhatPlayedByFileAndStream)
{
    WriteTone("tone.wav");
    void* pBlock = AIL_file_read("tone.wav", FILE_READ_WITH_SIZE);
    ASSERT_NE(pBlock, nullptr);
    const void* c_pImage = static_cast<uint8_t*>(pBlock) + 4;
    HSAMPLE sample = AIL_allocate_sample_handle(driver);
    ASSERT_TRUE(AIL_set_sample_file(sample, c_pImage, 0));
    EXPECT_EQ(soundrt::MixedFramesOfFile(c_pImage), 0u); // given, never started

    AIL_start_sample(sample);
    soundrt::AdvanceClock(0.5f);
    EXPECT_EQ(soundrt::MixedFramesOfFile(c_pImage), 4000u);
    AIL_end_sample(sample); // ended half way: the rest never mixed
    soundrt::AdvanceClock(1.0f);
    EXPECT_EQ(soundrt::MixedFramesOfFile(c_pImage), 4000u);
    AIL_set_sample_loop_count(sample, 2);
    AIL_start_sample(sample);
    soundrt::AdvanceClock(5.0f); // two loops, then done
    AIL_release_sample_handle(sample);
    EXPECT_EQ(soundrt::MixedFramesOfFile(c_pImage), 20000u);

    WriteTone("music.wav", soundmaker::EFormat::ImaAdpcm, 8000, 1, 2.0f);
    HSTREAM stream = AIL_open_stream(driver, "music.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_start_stream(stream);
    for (int step = 0; step < 10; ++step)
    {
        soundrt::AdvanceClock(0.1f);
        soundrt::Serve();
    }
    EXPECT_NEAR(double(soundrt::MixedFramesOfStream("music.wav")), 8000.0, 800.0);
    AIL_close_stream(stream);
    const uint64_t closed = soundrt::MixedFramesOfStream("music.wav");
    EXPECT_GT(closed, 7000u);
    soundrt::AdvanceClock(1.0f);
    EXPECT_EQ(soundrt::MixedFramesOfStream("music.wav"), closed);
    EXPECT_EQ(soundrt::MixedFramesOfStream("other.wav"), 0u);
    AIL_mem_free_lock(pBlock);
}

TEST_F(SoundRuntimeTest, ProviderListenerAndStaleHandles)
{
    HPROENUM next = HPROENUM_FIRST;
    HPROVIDER provider = 0;
    char* pName = nullptr;
    ASSERT_TRUE(AIL_enumerate_3D_providers(&next, &provider, &pName));
    EXPECT_STREQ(pName, "Miles Fast 2D Positional Audio");
    EXPECT_FALSE(AIL_enumerate_3D_providers(&next, &provider, &pName));
    ASSERT_EQ(AIL_open_3D_provider(provider), M3D_NOERR);
    H3DPOBJECT listener = AIL_open_3D_listener(provider);
    H3DSAMPLE sample = AIL_allocate_3D_sample_handle(provider);
    ASSERT_NE(listener, nullptr);
    ASSERT_NE(sample, nullptr);
    soundrt::TakeCalls();
    AIL_set_3D_position(sample, 1.0f, 2.0f, 3.0f);
    AIL_set_3D_orientation(listener, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(soundrt::TakeCalls(),
              (std::vector<std::string>{"AIL_set_3D_position 1 2 3", "AIL_set_3D_orientation 0 1 0 0 0 1"}));

    // After shutdown every old handle is refused quietly.
    AIL_shutdown();
    AIL_set_3D_position(sample, NAN, INFINITY, 0.0f);
    AIL_start_3D_sample(sample);
    EXPECT_EQ(AIL_3D_sample_status(sample), U32(SMP_DONE));
    EXPECT_EQ(AIL_stream_status(nullptr), STREAM_DONE);
}

TEST_F(SoundRuntimeTest, FaultsFailTheirCalls)
{
    AIL_shutdown();
    soundrt::Faults().isDriverMissing = true;
    AIL_startup();
    EXPECT_EQ(AIL_open_digital_driver(44100, 16, 2, 0), nullptr);
    soundrt::Faults() = {};
    soundrt::Faults().isProviderMissing = true;
    HPROENUM next = HPROENUM_FIRST;
    HPROVIDER provider = 0;
    char* pName = nullptr;
    EXPECT_FALSE(AIL_enumerate_3D_providers(&next, &provider, &pName));
    soundrt::Faults() = {};
    soundrt::Faults().isProviderOpenFailing = true;
    EXPECT_NE(AIL_open_3D_provider(1), M3D_NOERR);
    soundrt::Faults() = {};
    soundrt::Faults().isHandleAllocationFailing = true;
    HDIGDRIVER dig = AIL_open_digital_driver(44100, 16, 2, 0);
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(AIL_allocate_sample_handle(dig), nullptr);
    soundrt::Faults() = {};
    soundrt::Faults().isFileReadFailing = true;
    WriteTone("tone.wav");
    EXPECT_EQ(AIL_file_read("tone.wav", FILE_READ_WITH_SIZE), nullptr);
}

// openal-soft renders into memory: no sound card needed.
class OpenALLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        soundrt::ResetForTests();
        soundrt::SelectBackend(soundrt::EBackend::OpenALLoopback);
        AIL_startup();
        driver = AIL_open_digital_driver(44100, 16, 2, 0);
        if (!driver)
            GTEST_SKIP() << "openal-soft has no loopback device here";
    }
    void TearDown() override { soundrt::ResetForTests(); }

    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    // What the loopback mixes from now until it holds this many samples, however late a busy machine's mixer runs
    // (30 s at most).
    static std::vector<int16_t> CaptureAtLeast(size_t uSamples)
    {
        std::vector<int16_t> capture;
        for (int i = 0; i < 300 && capture.size() < uSamples; ++i)
        {
            Wait(100);
            const auto part = soundrt::TakeLoopbackCapture();
            capture.insert(capture.end(), part.begin(), part.end());
        }
        return capture;
    }

    HDIGDRIVER driver = nullptr;
    TempDir dir;
};

TEST_F(OpenALLoopbackTest, SoundEastOfAListenerFacingNorthIsLouderRight)
{
    WriteTone("tone.wav", soundmaker::EFormat::Pcm16, 22050, 1, 1.0f);
    void* pBlock = AIL_file_read("tone.wav", FILE_READ_WITH_SIZE);
    ASSERT_NE(pBlock, nullptr);
    HPROENUM next = HPROENUM_FIRST;
    HPROVIDER provider = 0;
    char* pName = nullptr;
    ASSERT_TRUE(AIL_enumerate_3D_providers(&next, &provider, &pName));
    ASSERT_EQ(AIL_open_3D_provider(provider), M3D_NOERR);
    H3DPOBJECT listener = AIL_open_3D_listener(provider);
    H3DSAMPLE sample = AIL_allocate_3D_sample_handle(provider);
    ASSERT_TRUE(AIL_set_3D_sample_file(sample, static_cast<uint8_t*>(pBlock) + 4));
    // World: x east, y north, z up; the runtime's third axis is reversed, as the sound layer hands it over.
    AIL_set_3D_position(listener, 0.0f, 0.0f, -0.0f);
    AIL_set_3D_orientation(listener, 0.0f, 1.0f, -0.0f, 0.0f, 0.0f, -1.0f);
    AIL_set_3D_position(sample, 5.0f, 0.0f, -0.0f);
    AIL_set_3D_sample_loop_count(sample, 0);
    AIL_start_3D_sample(sample);
    soundrt::TakeLoopbackCapture();
    const auto capture = CaptureAtLeast(2 * 4410); // a tenth of a second
    ASSERT_GE(capture.size(), size_t(2 * 4410));
    double left = 0.0, right = 0.0;
    for (size_t i = 0; i + 1 < capture.size(); i += 2)
    {
        left += double(capture[i]) * capture[i];
        right += double(capture[i + 1]) * capture[i + 1];
    }
    EXPECT_GT(right, 0.0);
    EXPECT_GT(right, 2.0 * left);
    AIL_end_3D_sample(sample);
    AIL_mem_free_lock(pBlock);
}

// What a thread found when asked by a signal: its id, then whether it ran on an alternate stack, and that stack's size.
std::atomic<long> g_answeringThread{0};
std::atomic<bool> g_isOnSignalStack{false};
std::atomic<size_t> g_signalStackSize{0};

void AnswerSignalStack(int)
{
    stack_t ss{};
    sigaltstack(nullptr, &ss);
    g_isOnSignalStack = (ss.ss_flags & SS_ONSTACK) != 0;
    g_signalStackSize = ss.ss_size;
    g_answeringThread = syscall(SYS_gettid);
}

// The ids of this process's threads with the name.
std::vector<long> ThreadsNamed(const std::string& c_rstrName)
{
    std::vector<long> threads;
    for (const auto& c_rEntry : std::filesystem::directory_iterator("/proc/self/task"))
        if (ReadFile((c_rEntry.path() / "comm").string()) == c_rstrName + "\n")
            threads.push_back(std::stol(c_rEntry.path().filename().string()));
    return threads;
}

// The runtime's own threads, the stream service and the loopback's mixer, each run with a signal stack of their own:
// a fault there, a stack overflow too, still reaches the crash report.
TEST_F(OpenALLoopbackTest, TheRuntimesThreadsHaveSignalStacksOfTheirOwn)
{
    struct sigaction answer
    {
    };
    struct sigaction previous
    {
    };
    answer.sa_handler = AnswerSignalStack;
    answer.sa_flags = SA_ONSTACK;
    sigemptyset(&answer.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR2, &answer, &previous), 0);
    for (const char* c_szName : {"vesk sound", "vesk mixer"})
    {
        // A thread takes its name once it runs.
        std::vector<long> threads = ThreadsNamed(c_szName);
        for (int i = 0; i < 1000 && threads.empty(); ++i, threads = ThreadsNamed(c_szName))
            Wait(10);
        ASSERT_EQ(threads.size(), 1u) << c_szName;
        g_answeringThread = 0;
        ASSERT_EQ(syscall(SYS_tgkill, getpid(), threads[0], SIGUSR2), 0);
        for (int i = 0; i < 1000 && g_answeringThread != threads[0]; ++i)
            Wait(10);
        ASSERT_EQ(g_answeringThread, threads[0]) << c_szName;
        EXPECT_TRUE(g_isOnSignalStack) << c_szName;
        EXPECT_EQ(g_signalStackSize, platform::c_uSignalStackSize) << c_szName;
    }
    sigaction(SIGUSR2, &previous, nullptr);
}

// A looping stream played on with no service step from this thread, its service thread kept away once for the time
// given (as a busy machine may keep it, the sound card playing on): the stream's lead covers it, and the tone never
// rests at zero.
TEST_F(OpenALLoopbackTest, LoopingStreamHasNoGapWhileTheMainThreadSleepsOrItsServiceIsKeptAway)
{
    // 0.25 s a loop: a dozen loop boundaries and many refills in 3 s.
    WriteTone("music.wav", soundmaker::EFormat::MsAdpcm, 22050, 2, 0.25f, 440.0f);
    for (const int c_iStallMs : {0, 1000})
    {
        SCOPED_TRACE(testing::Message() << "service kept away " << c_iStallMs << " ms");
        soundrt::Faults().serviceStall = std::chrono::milliseconds(c_iStallMs);
        HSTREAM stream = AIL_open_stream(driver, "music.wav", 0);
        ASSERT_NE(stream, nullptr);
        AIL_set_stream_loop_count(stream, 0);
        AIL_set_stream_volume_levels(stream, 1.0f, 1.0f);
        AIL_start_stream(stream);
        Wait(200);
        soundrt::TakeLoopbackCapture();
        const auto capture = CaptureAtLeast(size_t(2 * 44100 * 2.5) + 1);
        ASSERT_GT(capture.size(), size_t(2 * 44100 * 2.5));
        // The tone crosses zero now and then, but never rests there.
        size_t longestSilence = 0, silence = 0;
        for (size_t i = 0; i < capture.size(); i += 2)
        {
            silence = std::abs(capture[i]) < 64 ? silence + 1 : 0;
            longestSilence = std::max(longestSilence, silence);
        }
        EXPECT_LT(longestSilence, 16u);
        EXPECT_EQ(AIL_stream_status(stream), SMP_PLAYING);
        AIL_close_stream(stream);
    }
}
// The device counts what it mixed in real time: a short sound played through, a looping stream as it goes. The wait
// for the samples' end returns once the short one is mixed whole, whatever plays endlessly beside it.
TEST_F(OpenALLoopbackTest, MixedFramesCountWhatTheDevicePlayed)
{
    WriteTone("tone.wav", soundmaker::EFormat::Pcm16, 22050, 1, 0.2f);
    WriteTone("hum.wav", soundmaker::EFormat::Pcm16, 22050, 1, 0.1f);
    void* pBlock = AIL_file_read("tone.wav", FILE_READ_WITH_SIZE);
    void* pHum = AIL_file_read("hum.wav", FILE_READ_WITH_SIZE);
    ASSERT_NE(pBlock, nullptr);
    ASSERT_NE(pHum, nullptr);
    const void* c_pImage = static_cast<uint8_t*>(pBlock) + 4;
    HSAMPLE sample = AIL_allocate_sample_handle(driver);
    ASSERT_TRUE(AIL_set_sample_file(sample, c_pImage, 0));
    HSAMPLE endless = AIL_allocate_sample_handle(driver);
    ASSERT_TRUE(AIL_set_sample_file(endless, static_cast<uint8_t*>(pHum) + 4, 0));
    AIL_set_sample_loop_count(endless, 0);
    WriteTone("music.wav", soundmaker::EFormat::Pcm16, 22050, 1, 0.25f);
    HSTREAM stream = AIL_open_stream(driver, "music.wav", 0);
    ASSERT_NE(stream, nullptr);
    AIL_set_stream_loop_count(stream, 0);
    AIL_start_sample(endless);
    AIL_start_sample(sample);
    AIL_start_stream(stream);
    ASSERT_TRUE(soundrt::WaitForSamplesToEnd(std::chrono::seconds(60)));
    EXPECT_EQ(soundrt::MixedFramesOfFile(c_pImage), 4410u);
    EXPECT_EQ(AIL_sample_status(endless), U32(SMP_PLAYING));
    for (int i = 0; i < 6000 && soundrt::MixedFramesOfStream("music.wav") <= 11025u; ++i)
        Wait(10);
    EXPECT_GT(soundrt::MixedFramesOfStream("music.wav"), 11025u);
    AIL_close_stream(stream);
    AIL_release_sample_handle(endless);
    AIL_release_sample_handle(sample);
    AIL_mem_free_lock(pHum);
    AIL_mem_free_lock(pBlock);
}
} // namespace
