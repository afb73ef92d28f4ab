// The sound runtime's file work: kinds, WAV information, ADPCM and MP3 decoding, whole-file reads.
#include "platform/sound/Mss.h"
#include "platform/sound/SoundRuntime.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tools/soundmaker/SoundMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

using namespace testsupport;

namespace
{
// Resets the sound runtime before and after each test, so no state passes from one test to the
// next, even when an assertion ends a test early.
class SoundDecodeTest : public ::testing::Test
{
protected:
    void SetUp() override { soundrt::ResetForTests(); }
    void TearDown() override { soundrt::ResetForTests(); }

    // Decodes an ADPCM WAV through AIL_WAV_info and AIL_decompress_ADPCM; the samples, or none on failure.
    static bool Decode(const std::vector<uint8_t>& c_rWav, std::vector<int16_t>& rSamples,
                       AILSOUNDINFO* pInfo = nullptr)
    {
        // The information call has no length: only a file of a known kind is handed to it.
        AILSOUNDINFO info{};
        if (AIL_file_type(c_rWav.data(), U32(c_rWav.size())) != AILFILETYPE_ADPCM_WAV ||
            !AIL_WAV_info(c_rWav.data(), &info))
            return false;
        void* pOut = nullptr;
        U32 size = 0;
        if (!AIL_decompress_ADPCM(&info, &pOut, &size))
            return false;
        // The samples are copied out before the block that holds them is freed. Every failure
        // returns above this point, leaving rSamples and pInfo as the caller passed them.
        rSamples = SamplesOfImage(pOut, size);
        AIL_mem_free_lock(pOut);
        if (pInfo)
            *pInfo = info;
        return true;
    }

    // The seven standard coefficient pairs with their count, as a Microsoft ADPCM "fmt " extension.
    static std::vector<uint8_t> MsExtra(uint32_t framesPerBlock)
    {
        // The extension takes 32 bytes: two for the frames per block, two for the count 7, and
        // four for each of the seven pairs.
        std::vector<uint8_t> extra;
        PutLe(extra, framesPerBlock, 2);
        PutLe(extra, 7, 2);
        const int coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
        for (const auto& c : coef)
        {
            // The casts keep the 16-bit two's complement pattern of negative coefficients: -256 is
            // written as 0xFF00.
            PutLe(extra, uint16_t(int16_t(c[0])), 2);
            PutLe(extra, uint16_t(int16_t(c[1])), 2);
        }
        return extra;
    }
};

TEST_F(SoundDecodeTest, ImaAdpcmBlockGivesHandComputedSamples)
{
    // Header: first sample 0, step index 0; nibbles 1, 7, 8, 0, then zeros.
    const std::vector<uint8_t> block = {0x00, 0x00, 0x00, 0x00, 0x71, 0x08, 0x00, 0x00};
    // The extension holds the frames per block, low byte first: one sample from the 4-byte header
    // plus two nibbles from each of the 4 data bytes gives 9. The low nibble of a byte is decoded
    // first, so 0x71 means 1, then 7.
    const std::array<uint8_t, 2> extra = {9, 0};
    const auto wav = WrapWav(FormatBody(0x11, 1, 8000, 8, 4, extra, true), block);
    EXPECT_EQ(AIL_file_type(wav.data(), U32(wav.size())), AILFILETYPE_ADPCM_WAV);
    std::vector<int16_t> samples;
    // The low three bits of a nibble add step, step/2 and step/4 to a base of step/8, each rounded
    // down. At step 7, nibble 7 gives 0 + 7 + 3 + 1 = 11. Nibble 8 is the sign bit alone, so at
    // step 16 it gives -2.
    ASSERT_TRUE(Decode(wav, samples));
    ASSERT_EQ(samples.size(), 9u);
    // step 7: +1 (index 0); step 7: +11 (index 8); step 16: -2 (index 7); step 14: +1 (index 6); then +1 each.
    EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.begin() + 6), (std::vector<int16_t>{0, 1, 12, 10, 11, 12}));
}

TEST_F(SoundDecodeTest, MsAdpcmBlockGivesHandComputedSamples)
{
    // Predictor 0 (256, 0), delta 16, sample1 100, sample2 50; nibbles +1 then -1.
    std::vector<uint8_t> block = {0};
    PutLe(block, 16, 2);
    PutLe(block, 100, 2);
    PutLe(block, 50, 2);
    // Here the high nibble is decoded first, unlike IMA: 1, then 0xf, which is -1 as a signed
    // nibble. This byte completes the 8-byte block after a 7-byte header.
    block.push_back(0x1f);
    // Four frames per block: the two samples in the header and the two nibbles. With predictor
    // (256, 0) the prediction is simply the previous sample. After each of these nibbles the delta
    // would be 16 * 230 / 256 = 14, which the floor raises to 16.
    const auto wav = WrapWav(FormatBody(2, 1, 8000, 8, 4, MsExtra(4), true), block);
    std::vector<int16_t> samples;
    AILSOUNDINFO info{};
    ASSERT_TRUE(Decode(wav, samples, &info));
    EXPECT_EQ(info.format, 2);
    EXPECT_EQ(info.samples, 4u);
    // Sample2 comes first; 100 + 1*16 = 116; 116 - 16 = 100 (delta stays at its floor of 16).
    EXPECT_EQ(samples, (std::vector<int16_t>{50, 100, 116, 100}));
}

TEST_F(SoundDecodeTest, SoundmakerSinesDecodeCleanly)
{
    for (auto format : {soundmaker::EFormat::ImaAdpcm, soundmaker::EFormat::MsAdpcm})
        for (int channels : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << int(format) << " channels " << channels);
            const auto sine = soundmaker::MakeSine(22050, channels, 0.5f, 440.0f, 0.5f);
            const auto wav = soundmaker::MakeWav(format, 22050, channels, sine);
            EXPECT_EQ(AIL_file_type(wav.data(), U32(wav.size())), AILFILETYPE_ADPCM_WAV);
            std::vector<int16_t> samples;
            ASSERT_TRUE(Decode(wav, samples));
            // ADPCM is stored in whole blocks, so padding may follow the sine, but no sample of it
            // may be missing.
            EXPECT_GE(samples.size(), sine.size());
            // 30 dB allows noise of at most a thousandth of the signal's power, since ADPCM is
            // lossy and an exact comparison would fail.
            EXPECT_GT(SignalToNoiseDb(sine, samples), 30.0);
        }
}

TEST_F(SoundDecodeTest, PcmKindsAndMalformedFiles)
{
    const auto sine = soundmaker::MakeSine(8000, 1, 0.01f, 440.0f, 0.5f);
    for (auto format : {soundmaker::EFormat::Pcm8, soundmaker::EFormat::Pcm16})
    {
        const auto wav = soundmaker::MakeWav(format, 8000, 1, sine);
        EXPECT_EQ(AIL_file_type(wav.data(), U32(wav.size())), AILFILETYPE_PCM_WAV);
    }

    const auto good = soundmaker::MakeWav(soundmaker::EFormat::ImaAdpcm, 8000, 1, sine);
    struct SCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<SCase> cases;
    auto dataPastEnd = good;
    const auto at = std::search(good.begin(), good.end(), std::begin("data"), std::end("data") - 1) - good.begin();
    // The chunk size follows the four-letter id. These bytes read as 0x0FFFFFFF, low byte first:
    // far more than the file holds, yet still positive in a signed 32-bit number.
    std::memcpy(&dataPastEnd[size_t(at) + 4], "\xff\xff\xff\x0f", 4);
    cases.push_back({"data chunk past the end", dataPastEnd});
    // Ten bytes end inside the 12-byte RIFF header, before the WAVE tag is complete.
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    cases.push_back({"data before format", WrapWav({}, std::vector<uint8_t>(8, 0))});
    cases.push_back({"three channels", WrapWav(FormatBody(0x11, 3, 8000, 12, 4), std::vector<uint8_t>(12, 0))});
    // A mono IMA block needs 4 bytes for its header alone, so a block size of 2 cannot hold even
    // the first sample.
    cases.push_back({"IMA block too small", WrapWav(FormatBody(0x11, 1, 8000, 2, 4), std::vector<uint8_t>(8, 0))});
    // No extension is passed, so the predictor number in a block would have no coefficient pair to
    // select.
    cases.push_back({"MS without coefficients", WrapWav(FormatBody(2, 1, 8000, 8, 4), std::vector<uint8_t>(8, 0))});
    cases.push_back({"rate 0", WrapWav(FormatBody(0x11, 1, 0, 8, 4), std::vector<uint8_t>(8, 0))});
    cases.push_back({"not a sound", std::vector<uint8_t>(64, 'x')});
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> samples;
        // Refusal has to come from the kind check, which knows the length. Decode makes the same
        // check first, so these bytes never reach the call that takes no length.
        EXPECT_EQ(AIL_file_type(c.bytes.data(), U32(c.bytes.size())), AILFILETYPE_UNKNOWN);
        EXPECT_FALSE(Decode(c.bytes, samples));
    }
}

TEST_F(SoundDecodeTest, Mp3FixtureDecodesWithItsShape)
{
    const std::string mp3 = ReadFile(std::string(VESK_TEST_DATA) + "/sound/tone.mp3");
    ASSERT_FALSE(mp3.empty());
    EXPECT_EQ(AIL_file_type(mp3.data(), U32(mp3.size())), AILFILETYPE_MPEG_L3_AUDIO);
    void* pOut = nullptr;
    U32 size = 0;
    ASSERT_TRUE(AIL_decompress_ASI(mp3.data(), U32(mp3.size()), "tone.mp3", &pOut, &size, nullptr));
    AILSOUNDINFO info{};
    // The decoder returns a whole WAV image, so the same information call can read it; format 1 is
    // PCM.
    ASSERT_TRUE(AIL_WAV_info(pOut, &info));
    EXPECT_EQ(info.format, 1);
    EXPECT_EQ(info.rate, 22050u);
    EXPECT_EQ(info.channels, 1);
    // One second of tone in 576-frame MPEG-2 frames, with the encoder's delay and padding around it.
    EXPECT_EQ(info.samples, 41u * 576u);
    const auto samples = SamplesOfImage(pOut, size);
    const auto sine = soundmaker::MakeSine(22050, 1, 1.0f, 440.0f, 0.5f);
    // The sum is kept in double because thousands of squared 16-bit samples would overflow a
    // 32-bit integer.
    double energy = 0.0;
    for (int16_t s : samples)
        energy += double(s) * s;
    // Loudness is compared instead of single samples, so the encoder's delay does not matter. A
    // sine at half scale has an RMS of about 11585; spreading its 22050 frames over 23616 lowers
    // that to about 11195, well within the tolerance.
    EXPECT_NEAR(std::sqrt(energy / samples.size()), 0.5 * 32767 / std::sqrt(2.0), 2000.0);
    AIL_mem_free_lock(pOut);

    // Garbage behind an MPEG-looking header is refused, not decoded into noise.
    const std::vector<uint8_t> junk = {0xff, 0xfb, 0x90, 0x00, 1, 2, 3, 4};
    EXPECT_FALSE(AIL_decompress_ASI(junk.data(), U32(junk.size()), "x.mp3", &pOut, &size, nullptr));
}

TEST_F(SoundDecodeTest, OwnFileReadsStayInTheFolder)
{
    TempDir dir;
    WriteFile("a.wav", "abcdef");
    std::filesystem::create_directory("sub");
    WriteFile("sub/b.wav", "xy");
    void* pBlock = AIL_file_read("a.wav", FILE_READ_WITH_SIZE);
    ASSERT_NE(pBlock, nullptr);
    uint32_t length = 0;
    // FILE_READ_WITH_SIZE puts a 4-byte length before the file's bytes, so the contents start at
    // offset 4.
    std::memcpy(&length, pBlock, 4);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(pBlock) + 4, "abcdef", 6), 0);
    AIL_mem_free_lock(pBlock);

    // A backslash must work as a separator here too, reaching the file written as sub/b.wav.
    pBlock = AIL_file_read("sub\\b.wav", FILE_READ_WITH_SIZE);
    EXPECT_NE(pBlock, nullptr);
    AIL_mem_free_lock(pBlock);

    // These cover a missing file, climbing out directly or after entering a subfolder, an absolute
    // path, a drive letter and an empty name. /etc/passwd normally exists, so its refusal must
    // come from the path itself and not from a failed open. Each refusal must also leave an error
    // text.
    for (const char* c_szName : {"missing.wav", "../a.wav", "sub/../../a.wav", "/etc/passwd", "c:/a.wav", ""})
    {
        SCOPED_TRACE(c_szName);
        EXPECT_EQ(AIL_file_read(c_szName, FILE_READ_WITH_SIZE), nullptr);
        EXPECT_STRNE(AIL_last_error(), "");
    }
    // Memory the runtime never gave out is left alone.
    char local = 0;
    // The address is on the stack, so passing it on to the heap's free would be undefined; the
    // runtime has to recognise its own blocks first.
    AIL_mem_free_lock(&local);
}
} // namespace
