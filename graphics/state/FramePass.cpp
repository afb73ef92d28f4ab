/*
 * Keeps one current frame pass that scoped marks change and put back, so marks nest like a stack,
 * and tells the counter only when the pass really changes.
 */
#include "graphics/state/FramePass.h"

#include <array>

namespace
{
IFramePassCounter* s_pCounter = nullptr;
EFramePass s_eCurrent = EFramePass::Other;

constexpr std::array<const char*, c_uFramePassCount> c_aszNames = {
    "other", "character_shadows", "sky",     "terrain",   "terrain_shadows", "objects",
    "trees", "characters",        "effects", "interface",
};

void Enter(EFramePass ePass)
{
    if (ePass == s_eCurrent)
        return;
    s_eCurrent = ePass;
    if (s_pCounter)
        s_pCounter->OnFramePass(ePass);
}
} // namespace

const char* GetFramePassName(EFramePass ePass)
{
    // An out-of-range value, Count included, reads as "other" instead of indexing past the table.
    return size_t(ePass) < c_aszNames.size() ? c_aszNames[size_t(ePass)] : "other";
}

void SetFramePassCounter(IFramePassCounter* pCounter)
{
    s_pCounter = pCounter;
}

CFramePassMark::CFramePassMark(EFramePass ePass) : m_ePrevious(s_eCurrent)
{
    Enter(ePass);
}

CFramePassMark::~CFramePassMark()
{
    Enter(m_ePrevious);
}
