#pragma once
// The player's guild as the character layer sees it (guild names over characters and in the player module, the
// guild-war check of skills); the guild implements it.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

#include <string>

class IAbstractGuild : public TAbstractSingleton<IAbstractGuild>
{
public:
    ~IAbstractGuild() override = default;

    // The name the server gave that guild; false, leaving the text alone, when it gave none.
    virtual bool GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const = 0;
    // Whether the player's guild is at war with any guild.
    virtual bool HasEnemyGuild() const = 0;
};
