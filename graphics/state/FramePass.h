#pragma once
// The passes of the game's frame, for whoever counts what each costs (the benchmarks). A mark names the pass the draws
// after it belong to, until it ends and the pass before it goes on; with no counter set a mark costs a pointer test.
#include <cstddef>

enum class EFramePass : unsigned char
{
    Other,
    CharacterShadows,
    Sky,
    Terrain,
    TerrainShadows,
    Objects,
    Trees,
    Characters,
    Effects,
    Interface,
    Count,
};
constexpr size_t c_uFramePassCount = size_t(EFramePass::Count);

// A short name for figures: "terrain", "terrain_shadows", ...
const char* GetFramePassName(EFramePass ePass);

class IFramePassCounter
{
public:
    virtual ~IFramePassCounter() = default;
    // The draws from here on belong to ePass.
    virtual void OnFramePass(EFramePass ePass) = 0;
};

// Null stops counting. The counter outlives every mark it sees.
void SetFramePassCounter(IFramePassCounter* pCounter);

class CFramePassMark
{
public:
    explicit CFramePassMark(EFramePass ePass);
    ~CFramePassMark();
    CFramePassMark(const CFramePassMark&) = delete;
    CFramePassMark& operator=(const CFramePassMark&) = delete;

private:
    EFramePass m_ePrevious;
};
