#pragma once
// The application as the lower floors see it; the application shell implements it and registers the one instance.
#include "foundation/base/Singleton.h"

class IAbstractApplication : public TAbstractSingleton<IAbstractApplication>
{
public:
    IAbstractApplication() = default;
    ~IAbstractApplication() override = default;

    // Input-method notifications, handed on to the focused interface window.
    virtual void RunIMEUpdate() = 0;
    virtual bool RunIMETabEvent() = 0;
    virtual bool RunIMEReturnEvent() = 0;
    virtual void RunIMEChangeCodePage() = 0;
    virtual void RunOpenCandidate() = 0;
    virtual void RunCloseCandidate() = 0;
    virtual void RunOpenReading() = 0;
    virtual void RunCloseReading() = 0;
};
