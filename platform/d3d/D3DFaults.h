#pragma once
// Failures on demand: a call of a given name answers a given result instead of doing its work. Rules for one name
// apply in the order they were added, so a sequence of answers can be scripted (for example
// TestCooperativeLevel: DEVICELOST, then DEVICENOTRESET, then success).
#include "platform/d3d/D3DRecorder.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::d3d
{
class CD3DFaults
{
public:
    using Match = std::function<bool(const SD3DCall&)>;

    // After `skip` matching calls pass, the next `times` matching calls (every one when times < 0) answer hr.
    // `match`, when given, narrows the calls by their arguments.
    void Inject(std::string name, HRESULT hr, int times = 1, int skip = 0, Match match = {});
    void Clear() { m_rules.clear(); }

    // The answer for a call about to run: S_OK when no rule applies.
    HRESULT Check(const SD3DCall& call);

private:
    struct SRule
    {
        std::string name;
        HRESULT hr;
        int times;
        int skip;
        Match match;
    };
    std::vector<SRule> m_rules;
};
} // namespace platform::d3d
