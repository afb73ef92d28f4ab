#pragma once
// The two lists of the messenger window: the player's friends, and the members of the player's guild with their
// online state. Every change is told to the messenger window script (the handler) with a group number.
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonWeakRef.h"
#include "platform/Types.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

class CPythonMessenger : public CSingleton<CPythonMessenger>
{
public:
    enum EMessengerGroupIndex
    {
        MESSENGER_GROUP_INDEX_FRIEND = 0,
        MESSENGER_GROUP_INDEX_GUILD = 1,
    };

    using TFriendNameMap = std::set<std::string, std::less<>>;
    // Name -> online (1) or offline (0).
    using TGuildMemberStateMap = std::map<std::string, BYTE, std::less<>>;

    CPythonMessenger() = default;
    ~CPythonMessenger() override = default;

    // Empties both lists; the handler is not told.
    void Destroy();

    void OnFriendLogin(std::string_view name);
    void OnFriendLogout(std::string_view name);
    void SetMobile(std::string_view name, BYTE byState);
    void RemoveFriend(std::string_view name);
    bool IsFriendByName(std::string_view name) const;

    void AppendGuildMember(std::string_view name);
    void LoginGuildMember(std::string_view name);
    void LogoutGuildMember(std::string_view name);
    void RemoveGuildMember(std::string_view name);
    void RemoveAllGuildMember();
    // Tells the handler every guild member's state, in name order.
    void RefreshGuildMember();

    // Kept weakly: a handler the scripts drop is simply gone. None clears it.
    void SetMessengerHandler(PyObject* poHandler);

    const TFriendNameMap& GetFriendNames() const { return m_FriendNameMap; }
    const TGuildMemberStateMap& GetGuildMemberStates() const { return m_GuildMemberStateMap; }

private:
    // The arguments are built only when a handler is there: without one no script runs, perhaps no interpreter.
    template <typename FBuildArgs>
    void __CallHandler(const char* c_szMethod, FBuildArgs fnBuildArgs) const;

    TFriendNameMap m_FriendNameMap;
    TGuildMemberStateMap m_GuildMemberStateMap;
    CPythonWeakRef m_poMessengerHandler;
};
