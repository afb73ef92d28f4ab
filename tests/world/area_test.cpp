// Areas: the two sector files read as the client's map tools write them, and ambient sounds played around the
// listener through a recording backend with a clock the test moves.
#include "tests/world/WorldFixture.h"
#include "world/area/Area.h"
#include "world/area/AreaText.h"
#include "world/property/PropertyManager.h"

#include <tuple>

namespace
{
using namespace worldtest;

// Drives the area code with text files written into the test folder and with a sound backend that
// records what it is asked to do. The fixture installs the backend, takes an area from the pool,
// registers property files and loads the folder "a/". A test then moves the listener and the
// backend's clock and reads the recorded calls in order. Properties have to be registered before a
// load, since an entry whose CRC has no property is logged and dropped. The two AreaText tests use
// the token readers directly, without an area.
struct SRecordingBackend : IAreaAmbienceBackend
{
    struct SCall
    {
        std::string what;
        int index;
        float value;
    };
    std::vector<SCall> calls;
    float now = 0;
    // Handles count up from 7, so the first sound gets 7 and the next 8. Tests use this to tell
    // which sound a stop was meant for, and a handle left at zero would show.
    int nextIndex = 7;

    int PlayAmbienceSound3D(float, float, float, const char* fileName, int playCount) override
    {
        // The play count goes into the value field, where a volume call keeps its volume. The
        // handle is recorded before it is raised, so the record holds the one the caller receives.
        calls.push_back({std::string("play ") + fileName, nextIndex, float(playCount)});
        return nextIndex++;
    }
    void SetSound3DVolume(int index, float volume) override { calls.push_back({"volume", index, volume}); }
    void StopSound3D(int index) override { calls.push_back({"stop", index, 0}); }
    float GetCurrentSecond() override { return now; }
    // The lower bound is returned whatever the range, so a random choice comes out the same in
    // every run.
    float GetRandomFloat(float low, float) override { return low; }

    // Counts by prefix: a reverse search limited to position 0 can match only at the start. "play"
    // counts the plays of any file, "play wind.wav" just those of that file.
    size_t Count(const std::string& what) const
    {
        size_t n = 0;
        for (const SCall& call : calls)
            n += call.what.rfind(what, 0) == 0;
        return n;
    }
};

class AreaTest : public WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_properties = std::make_unique<CPropertyManager>();
        CArea::SetAmbienceBackend(&m_backend);
        m_area = CArea::New();
    }
    void TearDown() override
    {
        // The area goes back while the backend is still installed, because clearing an area stops
        // its running loops through the backend. The properties are released after the area that
        // was loaded from them.
        CArea::Delete(m_area);
        CArea::DestroySystem();
        CArea::SetAmbienceBackend(nullptr);
        m_properties.reset();
        WorldFixture::TearDown();
    }

    // The CRC is both the file name and the second line of the property text. A failed assertion
    // leaves this helper alone; the calling test runs on.
    void Property(DWORD dwCRC, const std::string& body)
    {
        const std::string name = "property/" + std::to_string(dwCRC) + ".prb";
        WriteText(name, "QPRT\r\n" + std::to_string(dwCRC) + "\r\n" + body);
        ASSERT_TRUE(m_properties->Register(name.c_str()));
    }
    // The variation is 0, so the interval is exact and the STEP test can count plays by the clock.
    // Two sounds are listed, and the loop test expects the first.
    void Ambience(DWORD dwCRC, const std::string& playType, float interval = 10)
    {
        Property(dwCRC, "PropertyType Ambience\r\nPropertyName wind\r\nPlayType " + playType + "\r\nPlayInterval " +
                            std::to_string(interval) +
                            "\r\nPlayIntervalVariation 0\r\nAmbienceSoundVector wind.wav other.wav\r\n");
    }
    // One ambient sound at the origin.
    void LoadAmbience(const std::string& playType, DWORD range, float fraction = 0)
    {
        Ambience(900, playType);
        // The row holds x, y, z, CRC, range and the fraction of the range that has full volume.
        // Property 900 is written first, or the entry would be dropped and the count below would
        // be 0.
        WriteText("a/AreaAmbienceData.txt", "AreaAmbienceDataFile\nObjectCount 1\nObject000 0 0 0 900 " +
                                                std::to_string(range) + " " + std::to_string(fraction) + "\n");
        ASSERT_TRUE(m_area->Load("a/"));
        ASSERT_EQ(m_area->GetAmbienceCount(), 1u);
    }
    const CArea::SObjectData& Data(DWORD i)
    {
        const CArea::SObjectData* pData = nullptr;
        EXPECT_TRUE(m_area->GetObjectDataPointer(i, &pData));
        // The function returns a reference, so the fallback has to outlive the call. A bad index
        // then fails the expectation above and yields an empty record instead of a null access.
        static const CArea::SObjectData none;
        return pData ? *pData : none;
    }

    std::unique_ptr<CPropertyManager> m_properties;
    SRecordingBackend m_backend;
    CArea* m_area = nullptr;
};

TEST(AreaText, RotationTokens)
{
    // A lone number is the roll, and its fraction is cut: "45.5" gives 45. With two parts the roll
    // repeats the first, so "10#20" gives 10, 20, 10. A number too large for 32 bits stops at the
    // largest signed value.
    const std::vector<std::tuple<std::string, float, float, float>> cases = {
        {"0#0#90", 0, 0, 90}, {"90", 0, 0, 90},      {"180#0#0", 180, 0, 0},
        {"45.5", 0, 0, 45},   {"10#20", 10, 20, 10}, {"99999999999#-5#7", 2147483647.0f, -5, 7},
    };
    for (const auto& [token, x, y, z] : cases)
    {
        CArea::SObjectData data;
        areatext::ReadRotation(token, data);
        EXPECT_EQ(data.m_fYaw, x) << token;
        EXPECT_EQ(data.m_fPitch, y) << token;
        EXPECT_EQ(data.m_fRoll, z) << token;
    }
}

TEST(AreaText, PlacementTokens)
{
    CArea::SObjectData data;
    EXPECT_FALSE(areatext::ReadObjectPlacement({"1", "2", "3"}, data));
    // The tokens are x, y, z, CRC, rotation and height bias, then nine portal ids for eight slots.
    // The id 256 becomes a zero byte, yet reading goes on to the ids after it.
    ASSERT_TRUE(areatext::ReadObjectPlacement(
        {"1.5", "-2", "3", "-1", "0#0#90", "25.5", "3", "256", "257", "4", "5", "6", "7", "8", "9"}, data));
    EXPECT_EQ(data.Position, D3DXVECTOR3(1.5f, -2, 3));
    EXPECT_EQ(data.dwCRC, 0xFFFFFFFFu) << "a negative CRC keeps its low 32 bits";
    EXPECT_EQ(data.m_fHeightBias, 25.5f);
    const BYTE expected[8] = {3, 0, 1, 4, 5, 6, 7, 8};
    EXPECT_TRUE(std::equal(expected, expected + 8, data.abyPortalID))
        << "256 stores 0, 257 stores 1, a ninth is ignored";

    EXPECT_FALSE(areatext::ReadAmbiencePlacement({"1", "2", "3", "4"}, data));
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1. Four tokens were too few because the range
    // is required; words after the fraction are ignored.
    ASSERT_TRUE(areatext::ReadAmbiencePlacement({"1", "2", "3", "4294967297", "1000", "0.5", "extra"}, data));
    EXPECT_EQ(data.dwCRC, 1u);
    EXPECT_EQ(data.dwRange, 1000u);
    EXPECT_EQ(data.fMaxVolumeAreaPercentage, 0.5f);
    // The same record held a roll of 90 from the object placement above, so this shows that the
    // ambience reader sets the roll back to 0.
    EXPECT_EQ(data.m_fRoll, 0);
}

TEST_F(AreaTest, ReadsEntriesBelowTheCountSortedByCrc)
{
    Ambience(30, "LOOP");
    Ambience(20, "LOOP");
    // With a count of 3 the names Object000 to Object002 are read. Object003 lies past the count,
    // Object0001 is not the three-digit form of 1, and Object001 names CRC 77, which has no
    // property. Two entries remain, and CRC 20 sorts before 30 although it comes later in the
    // file.
    WriteText("a/AreaData.txt", "AreaDataFile\nObjectCount 3\n"
                                "Object000 0 0 0 30 0#0#90\n"
                                "Object002 1 1 1 20 90\n"
                                "Object003 2 2 2 20\n"
                                "Object0001 2 2 2 20\n"
                                "Object001 2 2 2 77\n");
    ASSERT_TRUE(m_area->Load("a/"));
    ASSERT_EQ(m_area->GetObjectDataCount(), 2);
    EXPECT_EQ(Data(0).dwCRC, 20u);
    EXPECT_EQ(Data(1).dwCRC, 30u);
    EXPECT_EQ(Data(0).m_fRoll, 90);
    EXPECT_EQ(Data(1).m_fRoll, 90);
    EXPECT_TRUE(Logged(" CArea::LoadObject Property(77) Load ERROR")) << Log();
    // The missing ambience file is logged, but the load above still returned true.
    EXPECT_TRUE(Logged(" CArea::Load File Load a/AreaAmbienceData.txt ERROR")) << Log();
    EXPECT_EQ(m_area->GetObjectInstanceCount(), 2u);
    const CArea::SObjectData* pData = nullptr;
    EXPECT_FALSE(m_area->GetObjectDataPointer(2, &pData));

    // A negative count reads every entry, at once.
    WriteText("a/AreaData.txt", "AreaDataFile\nObjectCount -1\nObject000 0 0 0 30\nObject999 0 0 0 20\n"
                                "Object123456 0 0 0 30\n");
    // Loading again replaces the earlier content: the count is 3, not 2 + 3. Indices of more than
    // three digits are accepted here.
    ASSERT_TRUE(m_area->Load("a/"));
    EXPECT_EQ(m_area->GetObjectDataCount(), 3);
}

TEST_F(AreaTest, BrokenFilesLeaveTheirKindEmptyAndTheOtherLoads)
{
    Ambience(900, "LOOP");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ObjectCount 1\nObject000 0 0 0 900\n", " CArea::__LoadObject File Format a/AreaData.txt ERROR 1"},
        {"AreaDataFile\nObject000 0 0 0 900\n", " CArea::__LoadObject File Format a/AreaData.txt ERROR 2"},
    };
    WriteText("a/AreaAmbienceData.txt", "AreaAmbienceDataFile\nObjectCount 2\nObject000 0 0 0 900 100\n"
                                        "Object001 0 0 0 -5 100\n");
    for (const auto& [text, message] : cases)
    {
        WriteText("a/AreaData.txt", text);
        ASSERT_TRUE(m_area->Load("a/"));
        EXPECT_TRUE(Logged(message)) << Log();
        // The one record is the ambience entry, which this count includes; the broken object file
        // adds nothing. The entry with CRC -5 is dropped for want of a property.
        EXPECT_EQ(m_area->GetObjectDataCount(), 1);
        EXPECT_EQ(m_area->GetAmbienceCount(), 1u);
    }
    EXPECT_TRUE(Logged(" CArea::LoadAmbience Property(-5) Load ERROR")) << Log();
    WriteText("a/AreaAmbienceData.txt", "ObjectCount 1\n");
    // The object file still holds the second broken text, so here both files are refused and the
    // load still succeeds.
    ASSERT_TRUE(m_area->Load("a/"));
    EXPECT_TRUE(Logged(" CArea::__LoadAmbience File Format a/AreaAmbienceData.txt ERROR 1")) << Log();
}

TEST_F(AreaTest, AmbienceLoopPlaysInRangeWithVolumeAndStopsAtTheRange)
{
    // Full volume reaches to 0.5 * 1000 = 500 and then falls evenly to 0 at 1000. At 750 that
    // gives (1000 - 750) / 500 = 0.5. Staying in range changes the volume without a second play.
    LoadAmbience("LOOP", 1000, 0.5f);
    m_area->UpdateAroundAmbience(500, 0, 0);
    ASSERT_EQ(m_backend.Count("play wind.wav"), 1u);
    EXPECT_EQ(m_backend.calls[0].value, 0) << "endless";
    EXPECT_EQ(m_backend.calls.back().value, 1.0f);
    m_area->UpdateAroundAmbience(0, 750, 0);
    EXPECT_EQ(m_backend.Count("play"), 1u);
    EXPECT_FLOAT_EQ(m_backend.calls.back().value, 0.5f);
    m_area->UpdateAroundAmbience(0, 0, 999.9f);
    EXPECT_EQ(m_backend.Count("stop"), 0u);
    m_area->UpdateAroundAmbience(1000.5f, 0, 0);
    ASSERT_EQ(m_backend.Count("stop"), 1u);
    EXPECT_EQ(m_backend.calls.back().index, 7);

    // Clearing the area stops a loop that is still playing.
    m_area->UpdateAroundAmbience(0, 0, 0);
    m_area->Clear();
    EXPECT_EQ(m_backend.Count("stop"), 2u);
    EXPECT_EQ(m_backend.calls.back().index, 8);
}

TEST_F(AreaTest, AmbienceModes)
{
    // Range 0 and a lower-case play type never play.
    for (const auto& [type, range] : std::vector<std::pair<std::string, DWORD>>{{"LOOP", 0}, {"loop", 100}})
    {
        LoadAmbience(type, range);
        m_area->UpdateAroundAmbience(0, 0, 0);
        EXPECT_EQ(m_backend.Count("play"), 0u) << type;
    }

    LoadAmbience("ONCE", 100);
    // Staying in range does not repeat the sound; leaving and coming back does. No stop is sent on
    // leaving, unlike for a loop.
    for (int i = 0; i < 3; ++i)
        m_area->UpdateAroundAmbience(0, 0, 0);
    EXPECT_EQ(m_backend.Count("play"), 1u);
    EXPECT_EQ(m_backend.calls.back().value, 1);
    m_area->UpdateAroundAmbience(500, 0, 0);
    m_area->UpdateAroundAmbience(0, 0, 0);
    EXPECT_EQ(m_backend.Count("play"), 2u) << "once per entry";
    EXPECT_EQ(m_backend.Count("stop"), 0u);

    m_backend.calls.clear();
    LoadAmbience("STEP", 100);
    // The interval is 10. The play at 5 makes the next one due after 15, so 15 is silent and 15.5
    // plays. The wait restarts from the actual play, so 25.5 is again not strictly later.
    for (const float t : {5.0f, 5.0f, 14.0f, 15.0f, 15.5f, 25.5f})
    {
        m_backend.now = t;
        m_area->UpdateAroundAmbience(0, 0, 0);
    }
    EXPECT_EQ(m_backend.Count("play"), 2u) << "at 5 and strictly after 15";
    m_backend.now = 26;
    m_area->UpdateAroundAmbience(500, 0, 0);
    m_area->UpdateAroundAmbience(0, 0, 0);
    EXPECT_EQ(m_backend.Count("play"), 3u) << "at once on re-entry";
}

TEST_F(AreaTest, AmbienceVolumeFromDistance)
{
    CArea::SAmbienceInstance instance;
    instance.dwRange = 1000;
    // A fraction of zero or below turns the fading off, so 900 of 1000 still gives full volume.
    for (const auto& [fraction, distance, volume] : std::vector<std::tuple<float, float, float>>{
             {0.5f, 0, 1}, {0.5f, 500, 1}, {0.5f, 750, 0.5f}, {0.5f, 1000, 0}, {0, 900, 1}, {-1, 900, 1}})
    {
        instance.fMaxVolumeAreaPercentage = fraction;
        EXPECT_FLOAT_EQ(instance.GetVolumeFromDistance(distance), volume) << fraction << " " << distance;
    }
}

TEST_F(AreaTest, PoolsReuseAreasAndCoordinates)
{
    WORD x = 0, y = 0;
    m_area->GetCoordinate(&x, &y);
    EXPECT_EQ(x, 0xFF);
    m_area->SetCoordinate(3, 4);
    m_area->GetCoordinate(&x, &y);
    EXPECT_EQ(y, 4);
    // The area is filled before it goes back, so the zero count below shows that a reused area
    // comes out empty.
    LoadAmbience("LOOP", 100);
    CArea::Delete(m_area);
    CArea* pAgain = CArea::New();
    EXPECT_EQ(pAgain, m_area);
    EXPECT_EQ(pAgain->GetObjectDataCount(), 0);
    // Teardown deletes m_area, so it has to name the area that is in use now, even if the pool had
    // handed out another one.
    m_area = pAgain;
}

} // namespace
