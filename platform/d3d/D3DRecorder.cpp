/*
 * Keeps a log of device calls that can be searched by name. The searches see only the calls kept,
 * while the total counts each one recorded since the last Clear.
 */
#include "platform/d3d/D3DRecorder.h"

#include <algorithm>

namespace platform::d3d
{
void SD3DCall::SetArgs(std::initializer_list<DWORD> values)
{
    // Values past the eighth are dropped.
    argc = UINT(std::min(values.size(), args.size()));
    std::copy_n(values.begin(), argc, args.begin());
}

void SD3DCall::SetData(const void* p, size_t size)
{
    const BYTE* pb = static_cast<const BYTE*>(p);
    if (pb)
        data.assign(pb, pb + size);
    else
        data.clear();
}

void CD3DRecorder::Record(SD3DCall&& call)
{
    ++m_total;
    if (!m_bKeep)
        return;
    // With 65536 calls kept, the oldest 32768 go and this one becomes number 32769; dropping half
    // at once makes the shifting of the vector rare.
    if (m_calls.size() >= MAX_KEPT_CALLS)
        m_calls.erase(m_calls.begin(), m_calls.begin() + MAX_KEPT_CALLS / 2);
    m_calls.push_back(std::move(call));
}

void CD3DRecorder::Clear()
{
    m_calls.clear();
    m_total = 0;
}

size_t CD3DRecorder::Count(std::string_view name) const
{
    return size_t(std::count_if(m_calls.begin(), m_calls.end(), [&](const SD3DCall& c) { return c.Name() == name; }));
}

std::vector<const SD3DCall*> CD3DRecorder::Find(std::string_view name) const
{
    // These point into m_calls, so use them before the next Record or Clear.
    std::vector<const SD3DCall*> found;
    for (const SD3DCall& c : m_calls)
    {
        if (c.Name() == name)
            found.push_back(&c);
    }
    return found;
}

const SD3DCall* CD3DRecorder::Last(std::string_view name) const
{
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
    {
        if (it->Name() == name)
            return &*it;
    }
    return nullptr;
}
} // namespace platform::d3d
