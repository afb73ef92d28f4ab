// Tunes from note names: the notes' pitches and beats, chords and rests, and what a tune sounds like.
#include "tools/soundmaker/Tune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
TEST(TuneTest, NotesReadAsPitchesAndBeats)
{
    struct SCase
    {
        const char* text;
        std::vector<float> hz;
        float beats;
    };
    for (const SCase& c :
         {SCase{"A4", {440.0f}, 1.0f}, SCase{"C4:2", {261.63f}, 2.0f}, SCase{"F#3:0.5", {185.0f}, 0.5f},
          SCase{"Bb5", {932.33f}, 1.0f}, SCase{"C4+E4+G4:4", {261.63f, 329.63f, 392.0f}, 4.0f}, SCase{"R:3", {}, 3.0f}})
    {
        SCOPED_TRACE(c.text);
        std::vector<float> hz;
        float beats = 0.0f;
        std::string error;
        ASSERT_TRUE(soundmaker::ParseNote(c.text, &hz, &beats, &error)) << error;
        ASSERT_EQ(hz.size(), c.hz.size());
        for (size_t i = 0; i < hz.size(); ++i)
            EXPECT_NEAR(hz[i], c.hz[i], 0.01f);
        EXPECT_EQ(beats, c.beats);
    }
    for (const char* c_szBad : {"", "H4", "C9", "C", "C4:0", "C4:x", "C4:", "C4+", "+C4", "C#b4", "r"})
    {
        std::vector<float> hz;
        float beats = 0.0f;
        std::string error;
        EXPECT_FALSE(soundmaker::ParseNote(c_szBad, &hz, &beats, &error)) << c_szBad;
        EXPECT_FALSE(error.empty()) << c_szBad;
    }
}

TEST(TuneTest, TuneLastsItsBeatsWithRestsSilentAndNeverClips)
{
    std::vector<int16_t> samples;
    std::string error;
    // 120 a minute: half a second a beat; the last note rings an eighth of a second on.
    ASSERT_TRUE(soundmaker::MakeTune(8000, 120.0f, {"C4+E4+G4", "R:2", "A4"}, &samples, &error)) << error;
    EXPECT_EQ(samples.size(), size_t(8000 * 2 + 1000));
    const auto Loudest = [&](double from, double to)
    {
        int peak = 0;
        for (size_t i = size_t(from * 8000); i < size_t(to * 8000); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    };
    EXPECT_GT(Loudest(0.0, 0.2), 5000); // the chord
    EXPECT_LT(Loudest(0.9, 1.4), 200);  // the rest, after the chord's ring has died away
    EXPECT_GT(Loudest(1.5, 1.7), 5000); // the last note
    EXPECT_LE(Loudest(0.0, 2.1), 32767 * 6 / 10 + 1);

    EXPECT_FALSE(soundmaker::MakeTune(8000, 0.0f, {"C4"}, &samples, &error));
    EXPECT_FALSE(soundmaker::MakeTune(8000, 120.0f, {"C4", "X1"}, &samples, &error));
    EXPECT_EQ(error, "bad note X1");
}
} // namespace
