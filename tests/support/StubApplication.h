/*
 * Answers the application interface with zeros and empty bodies, and keeps a trace of the IME
 * callbacks alone. Each IME method appends its own name to one public list, which a test reads
 * directly for the order or through the counter for totals. Camera, clock and mouse calls leave no
 * trace.
 */
#pragma once
// An application that only records the notifications it gets, registered as the one IAbstractApplication.
#include "foundation/base/AbstractApplication.h"

#include <string>
#include <vector>

namespace testsupport
{
class CStubApplication : public IAbstractApplication
{
public:
    void GetMousePosition(POINT* ppt) override { *ppt = POINT{}; }
    float GetGlobalTime() override { return 0.0f; }
    float GetGlobalElapsedTime() override { return 0.0f; }
    void DelayFarClipAdjust(DWORD) override {}
    void SetServerTime(DWORD) override {}
    void SetCenterPosition(float, float, float) override {}
    void SetCameraSetting(const SCameraSetting&) override {}
    void BlendCameraSetting(const SCameraSetting&, float) override {}
    void SetDefaultCamera() override {}
    void RunIMEUpdate() override { calls.push_back("RunIMEUpdate"); }
    // The comma expression stores the name first and then yields true, so the caller gets true
    // each time.
    bool RunIMETabEvent() override { return calls.push_back("RunIMETabEvent"), true; }
    bool RunIMEReturnEvent() override { return calls.push_back("RunIMEReturnEvent"), true; }
    void RunIMEChangeCodePage() override { calls.push_back("RunIMEChangeCodePage"); }
    void RunOpenCandidate() override { calls.push_back("RunOpenCandidate"); }
    void RunCloseCandidate() override { calls.push_back("RunCloseCandidate"); }
    void RunOpenReading() override { calls.push_back("RunOpenReading"); }
    void RunCloseReading() override { calls.push_back("RunCloseReading"); }
    DWORD GetGlobalTimeStamp() const override { return 0; }

    // Compares whole names: after one RunIMEUpdate, "RunIMEUpdate" gives 1 and "RunIME" gives 0.
    int Count(const std::string& name) const
    {
        int n = 0;
        for (const auto& call : calls)
            n += call == name ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
};
} // namespace testsupport
