#pragma once
// What the text line reports: offered keys, updates, language changes and the candidate and reading lists.
#include "platform/window/Window.h"

class IIMEEventSink
{
public:
    virtual ~IIMEEventSink() = default;

    // Offered every typed character first; true consumes it.
    virtual bool OnProcessKey(int iChar, LPARAM lKeyData) = 0;
    virtual void OnUpdate() = 0;
    virtual void OnChangeCodePage() = 0;
    virtual void OnOpenCandidateList() = 0;
    virtual void OnCloseCandidateList() = 0;
    virtual void OnOpenReadingWnd() = 0;
    virtual void OnCloseReadingWnd() = 0;
};
