#pragma once
// The chat log as the protocol sees it; the chat implements it.
#include "foundation/base/Singleton.h"

class IAbstractChat : public TAbstractSingleton<IAbstractChat>
{
public:
    ~IAbstractChat() override = default;

    // Appends a line of the chat type (CHAT_TYPE_TALKING 0, INFO 1, NOTICE 2, GUILD 4, COMMAND 5, SHOUT 6,
    // WHISPER 7) to the log.
    virtual void AppendChat(int iType, const char* c_szChat) = 0;
};
