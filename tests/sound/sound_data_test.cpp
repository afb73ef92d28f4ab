// Sound data, the pack file callbacks and the sound scripts.
#include "sound/data/SoundScript.h"
#include "tests/sound/SoundFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace testsupport;

namespace
{
// Sound data on its own, without a manager. Since manager.Create is not called here, SetUp starts
// the runtime by hand, after the base class has reset it and installed the pack callbacks.
class SoundDataTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        AIL_startup();
    }
};

TEST_F(SoundDataTest, PcmIsServedFromTheReadBlockAndCompressedKindsDecode)
{
    WriteTone("pcm.wav", 0.1f);
    CSoundData pcm;
    pcm.Assign("pcm.wav");
    const std::string file = ReadFile("pcm.wav");
    // Assign only names the file; the first Get loads it.
    const void* pImage = pcm.Get();
    ASSERT_NE(pImage, nullptr);
    // The image starts after the block's length word and is the file itself.
    EXPECT_EQ(pcm.GetSize(), file.size());
    EXPECT_EQ(std::memcmp(pImage, file.data(), file.size()), 0);
    uint32_t length = 0;
    std::memcpy(&length, static_cast<const uint8_t*>(pImage) - 4, 4);
    EXPECT_EQ(length, file.size());
    // The same pointer comes back, so a second Get neither reads nor decodes again.
    EXPECT_EQ(pcm.Get(), pImage); // kept

    WriteTone("ima.wav", 0.1f, soundmaker::EFormat::ImaAdpcm, 2);
    WriteFile("tone.mp3", ReadFile(std::string(VESK_TEST_DATA) + "/sound/tone.mp3"));
    for (const char* c_szName : {"ima.wav", "tone.mp3"})
    {
        CSoundData data;
        data.Assign(c_szName);
        ASSERT_NE(data.Get(), nullptr) << c_szName;
        AILSOUNDINFO info{};
        // Whatever the source was, the image handed out describes itself as 16-bit PCM; 1 is the
        // WAV format tag for PCM.
        ASSERT_TRUE(AIL_WAV_info(data.Get(), &info));
        EXPECT_EQ(info.format, 1);
        EXPECT_EQ(info.bits, 16);
    }

    // Unsupported or unreadable: null, and tried again next time.
    WriteFile("song.mid", "MThd\0\0\0\6");
    for (const char* c_szName : {"song.mid", "missing.wav"})
    {
        CSoundData data;
        data.Assign(c_szName);
        EXPECT_EQ(data.Get(), nullptr);
        // Drops the first attempt's calls, so the single read counted below belongs to the second
        // Get and shows that the failure was not remembered.
        soundrt::TakeCalls();
        EXPECT_EQ(data.Get(), nullptr);
        EXPECT_EQ(CountCalls(soundrt::TakeCalls(), "AIL_file_read"), 1u);
    }
}

TEST_F(SoundDataTest, PackCallbacksHoldFiveFilesAndReadToTheEnd)
{
    WriteFile("ten.bin", "0123456789");
    UINTa handles[6] = {};
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(SoundFileOpenCallback("ten.bin", &handles[i]), 1u);
    // Five slots are taken, so the sixth open fails with 0 although the file exists.
    EXPECT_EQ(SoundFileOpenCallback("ten.bin", &handles[5]), 0u);
    SoundFileCloseCallback(handles[2]);
    ASSERT_EQ(SoundFileOpenCallback("ten.bin", &handles[5]), 1u);
    // The freed slot is handed out again with the same handle value. A caller that kept handles[2]
    // after closing it would now reach the new file.
    EXPECT_EQ(handles[5], handles[2]);

    char buffer[16] = {};
    // The file has 10 bytes. From offset 7 a request for 16 yields the 3 that are left, and the
    // next read yields 0, which marks the end.
    EXPECT_EQ(SoundFileSeekCallback(handles[0], 7, AIL_FILE_SEEK_BEGIN), 7);
    EXPECT_EQ(SoundFileReadCallback(handles[0], buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(SoundFileReadCallback(handles[0], buffer, 16), 0u);
    // A seek past the end stops at the size, 10, and the return value is the new position: 4 back
    // from the end is 6.
    EXPECT_EQ(SoundFileSeekCallback(handles[0], 100, AIL_FILE_SEEK_BEGIN), 10);
    EXPECT_EQ(SoundFileSeekCallback(handles[0], -4, AIL_FILE_SEEK_END), 6);

    // Handles that are no slot, or a free one, are refused.
    SoundFileCloseCallback(handles[1]);
    // Three kinds of bad handle: a slot closed just before, the first index after the five slots,
    // and -1, which is the largest value once unsigned.
    for (UINTa bad : {handles[1], UINTa(5), UINTa(-1)})
    {
        EXPECT_EQ(SoundFileReadCallback(bad, buffer, 4), 0u);
        EXPECT_EQ(SoundFileSeekCallback(bad, 0, AIL_FILE_SEEK_END), 0);
        SoundFileCloseCallback(bad);
    }
    // Slot 1 is free at this point, so the 0 comes from the missing file and not from a full
    // table.
    EXPECT_EQ(SoundFileOpenCallback("missing.bin", &handles[1]), 0u);
    // Closes the four still open. handles[2] is left out because it equals handles[5] and would
    // close that slot twice.
    for (UINTa handle : {handles[0], handles[3], handles[4], handles[5]})
        SoundFileCloseCallback(handle);
}

TEST_F(SoundDataTest, SoundScripts)
{
    struct SCase
    {
        const char* text;
        bool isLoaded;
        size_t count;
    };
    // A count of 0 is a valid empty script, and quotes keep a space within a name. A script is
    // refused as a whole when an entry is missing, lacks its name or has a word too many, when the
    // count is absent, or when the count promises far more entries than follow.
    const SCase cases[] = {
        {"sounddatacount 0\n", true, 0},
        {"sounddatacount 2\nsounddata00 0.5 \"a b.wav\"\nsounddata01 0.1 b.wav\n", true, 2},
        {"sounddatacount 2\nsounddata00 0.5 a.wav\n", false, 0},
        {"sounddatacount 1\nsounddata00 0.5\n", false, 0},
        {"sounddatacount 1\nsounddata00 0.5 a.wav extra\n", false, 0},
        {"sounddata00 0.5 a.wav\n", false, 0},
        {"sounddatacount 4000000000\nsounddata00 0.5 a.wav\n", false, 0},
    };
    int index = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string name = "s" + std::to_string(index++) + ".tss";
        WriteFile(name, c.text);
        TSoundTimeVector entries;
        EXPECT_EQ(LoadSoundScriptEntries(name.c_str(), entries), c.isLoaded);
        // The entries are compared only after a successful load; what a failed one leaves in the
        // vector is not fixed here.
        if (c.isLoaded)
            EXPECT_EQ(entries.size(), c.count);
    }
    TSoundTimeVector entries;
    EXPECT_FALSE(LoadSoundScriptEntries("missing.tss", entries));

    // Entry 100 is looked up under "sounddata100".
    std::string text = "sounddatacount 101\n";
    // Numbers below 10 get a leading zero: 7 is written as sounddata07, 42 as sounddata42 and 100
    // as sounddata100.
    for (int i = 0; i <= 100; ++i)
        text +=
            "sounddata" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " 1.0 f" + std::to_string(i) + ".wav\n";
    WriteFile("many.tss", text);
    ASSERT_TRUE(LoadSoundScriptEntries("many.tss", entries));
    ASSERT_EQ(entries.size(), 101u);
    EXPECT_EQ(entries[100].strSoundFileName, "f100.wav");
    EXPECT_EQ(entries[0].strSoundFileName, "f0.wav");
}

TEST_F(SoundDataTest, TimesBecomeFramesInSinglePrecision)
{
    // Frames run at 60 a second and are cut to whole numbers, so 0.01 s is frame 0. Single
    // precision leaves some results just under the whole number: 0.5 s gives 29 and 1.0 s gives
    // 59, while 0.1 s gives 6. Negative times and NaN become 0, and times too large for a DWORD
    // become its maximum.
    const std::pair<float, DWORD> cases[] = {
        {0.1f, 6},  {0.2f, 12}, {0.3f, 18}, {0.5f, 29},           {1.0f, 59},
        {0.01f, 0}, {-1.0f, 0}, {NAN, 0},   {1e30f, 0xffffffffu}, {std::numeric_limits<float>::infinity(), 0xffffffffu},
    };
    TSoundTimeVector times;
    for (const auto& c : cases)
        times.push_back({c.first, "x.wav"});
    // Starts with an old entry to show that the conversion replaces the contents; appending would
    // give one frame too many.
    TSoundFrameVector frames = {{1, "old"}};
    ConvertSoundDataToFrames(times, frames);
    ASSERT_EQ(frames.size(), times.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].dwFrame, cases[i].second) << cases[i].first;
    // An empty input has to clear the frames of the previous conversion.
    ConvertSoundDataToFrames({}, frames);
    EXPECT_TRUE(frames.empty());
}
} // namespace
