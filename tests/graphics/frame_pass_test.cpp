// The frame's pass marks: what a counter hears as marks open and close.
#include "graphics/state/FramePass.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class CRecordingCounter final : public IFramePassCounter
{
public:
    void OnFramePass(EFramePass ePass) override { passes.push_back(ePass); }
    std::vector<EFramePass> passes;
};

TEST(FramePass, MarksNestAndHandBackThePassBeforeThem)
{
    CRecordingCounter counter;
    {
        // Opened before a counter is set, so it must not show up in the list.
        CFramePassMark kUnheard(EFramePass::Sky);
    }
    SetFramePassCounter(&counter);
    {
        CFramePassMark kFrame(EFramePass::Interface);
        {
            CFramePassMark kGame(EFramePass::Other);
            {
                CFramePassMark kTerrain(EFramePass::Terrain);
                // A mark of the pass already on changes nothing.
                CFramePassMark kSame(EFramePass::Terrain);
                CFramePassMark kShadow(EFramePass::TerrainShadows);
            }
        }
    }
    SetFramePassCounter(nullptr);
    {
        CFramePassMark kUnheard(EFramePass::Trees);
    }
    using E = EFramePass;
    // The first four entries come from marks opening, the last four from marks closing. Closing
    // kShadow hands back Terrain, kSame adds nothing either way, and closing kFrame reports Other,
    // the pass outside all marks. The two marks made without a counter leave no entry.
    EXPECT_EQ(counter.passes, (std::vector<E>{E::Interface, E::Other, E::Terrain, E::TerrainShadows, E::Terrain,
                                              E::Other, E::Interface, E::Other}));
    EXPECT_STREQ(GetFramePassName(E::TerrainShadows), "terrain_shadows");
    // Count is no pass of its own and gets the fallback name.
    EXPECT_STREQ(GetFramePassName(E::Count), "other");
}
} // namespace
