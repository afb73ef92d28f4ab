#pragma once
// One call reaching a headless object: asks the fault injector first and records the call when it ends.
#include "platform/d3d/headless/HeadlessMachine.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace platform::d3d
{
class CHeadlessCall
{
public:
    CHeadlessCall(const char* szName, std::initializer_list<DWORD> args)
    {
        m_call.szName = szName;
        m_call.SetArgs(args);
        m_fault = HeadlessMachine().faults.Check(m_call);
    }
    ~CHeadlessCall() { HeadlessMachine().recorder.Record(std::move(m_call)); }
    CHeadlessCall(const CHeadlessCall&) = delete;
    CHeadlessCall& operator=(const CHeadlessCall&) = delete;

    bool Injected() const { return m_fault != S_OK; }
    HRESULT InjectedResult() { return Return(m_fault); }
    HRESULT Return(HRESULT hr)
    {
        m_call.hr = hr;
        return hr;
    }
    SD3DCall& Record() { return m_call; }
    // The record a pointer argument points to; a recorder that keeps nothing needs no copy.
    void SetData(const void* p, size_t size)
    {
        if (HeadlessMachine().recorder.IsKeeping())
            m_call.SetData(p, size);
    }

private:
    SD3DCall m_call;
    HRESULT m_fault = S_OK;
};
// Whether an adapter's list holds the format.
inline bool IsListedFormat(const std::vector<D3DFORMAT>& formats, D3DFORMAT format)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}
} // namespace platform::d3d

// Starts a recorded call; an injected answer returns at once.
#define HEADLESS_CALL(name, ...)                                                                                       \
    ::platform::d3d::CHeadlessCall call(name, {__VA_ARGS__});                                                          \
    if (call.Injected())                                                                                               \
    return call.InjectedResult()
