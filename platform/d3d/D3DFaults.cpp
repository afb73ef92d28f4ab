/*
 * Scans scripted rules oldest first, and the first one that matches a call decides its answer.
 */
#include "platform/d3d/D3DFaults.h"

namespace platform::d3d
{
void CD3DFaults::Inject(std::string name, HRESULT hr, int times, int skip, Match match)
{
    if (times == 0)
        return;
    m_rules.push_back({std::move(name), hr, times, skip, std::move(match)});
}

HRESULT CD3DFaults::Check(const SD3DCall& call)
{
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it)
    {
        if (it->name != call.Name() || (it->match && !it->match(call)))
            continue;
        if (it->skip > 0)
        {
            // A skipping rule also ends the scan, so later rules neither answer nor count this
            // call.
            --it->skip;
            return S_OK;
        }
        // Copied out first because erase destroys the rule.
        const HRESULT hr = it->hr;
        if (it->times > 0 && --it->times == 0)
            m_rules.erase(it);
        return hr;
    }
    return S_OK;
}
} // namespace platform::d3d
