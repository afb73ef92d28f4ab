// One minimap update with 1,000 characters inside its circle (monsters, NPCs, warps and players round the main
// character), against its yardstick BM_BareMiniMapDots: the same dot positions and lists computed by a bare loop
// over plain records. Run both: --benchmark_filter='MiniMap'.
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/PythonMiniMap.h"
#include "world/background/PythonBackground.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iCharacters = 1000;
constexpr float c_fCenter = 12800.0f;

// Position in world units, shared by both benchmarks so that they work on equal input.
struct SCharacter
{
    BYTE bType;
    float fx, fy;
};

// Spread over a disc of 6,000 units (60 pixels at scale 2), every fourth kind in turn.
std::vector<SCharacter> Characters()
{
    constexpr BYTE c_abTypes[] = {CInstanceBase::INSTANCE_TYPE_ENEMY, CInstanceBase::INSTANCE_TYPE_NPC,
                                  CInstanceBase::INSTANCE_TYPE_WARP, CInstanceBase::INSTANCE_TYPE_PLAYER};
    std::vector<SCharacter> characters;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        // Steps of about 137.5 degrees keep neighbours apart, and the square root spreads the
        // points evenly by area: i = 250 lies at radius 3,000, so a quarter of the characters fill
        // a quarter of the disc.
        const float fAngle = float(i) * 2.39996f, fRadius = 6000.0f * std::sqrt(float(i) / float(c_iCharacters));
        // Index 0 is the main character and is always a player. Rounding to whole units means the
        // later cast to LONG changes nothing, so both benchmarks see identical positions.
        characters.push_back({i == 0 ? BYTE(CInstanceBase::INSTANCE_TYPE_PLAYER) : c_abTypes[i % 4],
                              std::round(c_fCenter + std::cos(fAngle) * fRadius),
                              std::round(c_fCenter + std::sin(fAngle) * fRadius)});
    }
    return characters;
}

void BM_MiniMapUpdate(benchmark::State& state)
{
    // Declared before the manager, so the scene outlives the characters created in it.
    const benchscene::SUsualActorScene scene;
    // The background is a single instance: take the one another benchmark left, if any.
    std::unique_ptr<CPythonBackground> pOwnBackground;
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    if (!pBackground)
    {
        // An instance made here is destroyed with this function, while a borrowed one is left
        // alone.
        pOwnBackground = std::make_unique<CPythonBackground>();
        pBackground = pOwnBackground.get();
    }
    if (!pBackground->IsMapCreated())
        pBackground->Create();

    CPythonCharacterManager manager;
    const std::vector<SCharacter> characters = Characters();
    for (size_t i = 0; i < characters.size(); ++i)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = characters[i].bType;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwRace = benchscene::SActorScene::c_dwRace;
        kData.m_lPosX = LONG(characters[i].fx);
        kData.m_lPosY = LONG(characters[i].fy);
        // The first character is the main one, and it stands exactly at the centre because its
        // radius is 0.
        kData.m_isMain = i == 0;
        if (!manager.CreateInstance(kData))
        {
            state.SkipWithError("a character was not created");
            return;
        }
    }
    CPythonMiniMap miniMap;
    // Fills the lists once before timing, so that the check below has something to count.
    miniMap.Update(c_fCenter, c_fCenter);
    size_t uDots = 0;
    for (int i = 0; i < CPythonMiniMap::MARK_LIST_NUM; ++i)
        uDots += miniMap.GetMarkList(CPythonMiniMap::EMarkList(i)).size();
    // 999 dots are expected: the main character has none in these lists. A smaller count would
    // make the comparison with the bare loop unfair.
    if (uDots != size_t(c_iCharacters - 1))
    {
        state.SkipWithError("not every character is inside the circle");
        return;
    }
    for (auto _ : state)
    {
        miniMap.Update(c_fCenter, c_fCenter);
        benchmark::ClobberMemory();
    }
    // Counts 1,000 items per update, as the yardstick does, so the two rates can be compared
    // directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iCharacters);
}
BENCHMARK(BM_MiniMapUpdate)->Unit(benchmark::kMicrosecond);

void BM_BareMiniMapDots(benchmark::State& state)
{
    const std::vector<SCharacter> characters = Characters();
    // Kept outside the loop: clear() leaves the capacity in place, so after the first pass the
    // lists grow without allocating.
    std::vector<CPythonMiniMap::SMarkPosition> lists[CPythonMiniMap::MARK_LIST_NUM];
    const float fScale = 2.0f, fRadius = 64.0f, fMiddle = 128.0f * 0.5f; // no white mark loaded here
    for (auto _ : state)
    {
        for (auto& rList : lists)
            rList.clear();
        // Starts at 1 to leave out the main character.
        for (size_t i = 1; i < characters.size(); ++i)
        {
            const SCharacter& c_rCharacter = characters[i];
            // One unit is 0.005 * 2 = 0.01 pixel, so the outermost offset of about 6,000 units
            // becomes 60 pixels, inside the radius of 64.
            const float dx = (c_rCharacter.fx - c_fCenter) * 0.005f * fScale;
            const float dy = (c_rCharacter.fy - c_fCenter) * 0.005f * fScale;
            // The two axis tests reject far dots before the square root is needed. They are not
            // enough alone: an offset of (50, 50) passes both, but its distance of 70.7 is outside
            // the circle.
            if (!(std::fabs(dx) < fRadius && std::fabs(dy) < fRadius && std::sqrt(dx * dx + dy * dy) < fRadius))
                continue;
            // Whatever is not a player, NPC or warp ends up in the monster list, which here means
            // the enemies.
            const int iList = c_rCharacter.bType == CInstanceBase::INSTANCE_TYPE_PLAYER ? CPythonMiniMap::MARK_OTHER_PC
                              : c_rCharacter.bType == CInstanceBase::INSTANCE_TYPE_NPC  ? CPythonMiniMap::MARK_NPC
                              : c_rCharacter.bType == CInstanceBase::INSTANCE_TYPE_WARP ? CPythonMiniMap::MARK_WARP
                                                                                        : CPythonMiniMap::MARK_MONSTER;
            // Offsets are counted from the middle at 64, so dx = 60 gives x = 124.
            lists[iList].push_back({fMiddle + dx, fMiddle + dy, 0});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iCharacters);
}
BENCHMARK(BM_BareMiniMapDots)->Unit(benchmark::kMicrosecond);
} // namespace
