/*
 * Keeps the friend names and the guild members' states, and reports to a script object through
 * __CallHandler. Where a method both changes a list and reports, the list is changed first, so a
 * script that asks back from its handler sees the new state. The lists are kept up even with no
 * handler alive, and RefreshGuildMember can replay the guild part to a window that is set later.
 * Friends are stored by name alone, without an online state. RemoveFriend and Destroy change the
 * lists silently.
 */
#include "features/messenger/PythonMessenger.h"

#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

template <typename FBuildArgs>
void CPythonMessenger::__CallHandler(const char* c_szMethod, FBuildArgs fnBuildArgs) const
{
    python::PyObjectPtr handler(m_poMessengerHandler.GetObject());
    if (!handler)
        return;
    PyObject* poArgs = fnBuildArgs();
    // The arguments could not be built. The pending Python error is cleared so that it does not
    // surface in some later, unrelated call.
    if (!poArgs)
    {
        PyErr_Clear();
        return;
    }
    PyCallMethod(handler.get(), c_szMethod, poArgs);
}

namespace
{
// (group, name): the tuple of most handler calls.
auto GroupAndName(int iGroup, std::string_view name)
{
    // "N" hands the new string's reference over to the tuple; a null string makes Py_BuildValue
    // fail, which __CallHandler handles. The lambda holds only a view of the name, so it must run
    // while the caller's string lives, as it does inside __CallHandler.
    return [iGroup, name] { return Py_BuildValue("(iN)", iGroup, Py_BuildCodePageString(name)); };
}
} // namespace

void CPythonMessenger::Destroy()
{
    m_FriendNameMap.clear();
    m_GuildMemberStateMap.clear();
}

void CPythonMessenger::OnFriendLogin(std::string_view name)
{
    m_FriendNameMap.emplace(name);
    __CallHandler("OnLogin", GroupAndName(MESSENGER_GROUP_INDEX_FRIEND, name));
}

// A friend who logs out is still a friend, so the name is added if it was not known yet and never
// taken out here.
void CPythonMessenger::OnFriendLogout(std::string_view name)
{
    m_FriendNameMap.emplace(name);
    __CallHandler("OnLogout", GroupAndName(MESSENGER_GROUP_INDEX_FRIEND, name));
}

void CPythonMessenger::SetMobile(std::string_view name, BYTE byState)
{
    m_FriendNameMap.emplace(name);
    __CallHandler("OnMobile",
                  [name, byState] {
                      return Py_BuildValue("(iNi)", int(MESSENGER_GROUP_INDEX_FRIEND), Py_BuildCodePageString(name),
                                           int(byState));
                  });
}

void CPythonMessenger::RemoveFriend(std::string_view name)
{
    if (auto it = m_FriendNameMap.find(name); it != m_FriendNameMap.end())
        m_FriendNameMap.erase(it);
}

bool CPythonMessenger::IsFriendByName(std::string_view name) const
{
    return m_FriendNameMap.contains(name);
}

void CPythonMessenger::AppendGuildMember(std::string_view name)
{
    // A member already listed keeps the present state; without this test an online member would be
    // set to offline. A new one enters as offline through LogoutGuildMember, which also tells the
    // handler.
    if (m_GuildMemberStateMap.contains(name))
        return;
    LogoutGuildMember(name);
}

void CPythonMessenger::LoginGuildMember(std::string_view name)
{
    m_GuildMemberStateMap.insert_or_assign(std::string(name), BYTE(1));
    __CallHandler("OnLogin", GroupAndName(MESSENGER_GROUP_INDEX_GUILD, name));
}

void CPythonMessenger::LogoutGuildMember(std::string_view name)
{
    m_GuildMemberStateMap.insert_or_assign(std::string(name), BYTE(0));
    __CallHandler("OnLogout", GroupAndName(MESSENGER_GROUP_INDEX_GUILD, name));
}

void CPythonMessenger::RemoveGuildMember(std::string_view name)
{
    if (auto it = m_GuildMemberStateMap.find(name); it != m_GuildMemberStateMap.end())
        m_GuildMemberStateMap.erase(it);
    // Told even when the name was not in the list.
    __CallHandler("OnRemoveList", GroupAndName(MESSENGER_GROUP_INDEX_GUILD, name));
}

void CPythonMessenger::RemoveAllGuildMember()
{
    m_GuildMemberStateMap.clear();
    __CallHandler("OnRemoveAllList", [] { return Py_BuildValue("(i)", int(MESSENGER_GROUP_INDEX_GUILD)); });
}

void CPythonMessenger::RefreshGuildMember()
{
    // A handler may change the list while it is told: tell it a copy.
    const TGuildMemberStateMap c_kStates = m_GuildMemberStateMap;
    for (const auto& [c_rstrName, byOnline] : c_kStates)
        __CallHandler(byOnline ? "OnLogin" : "OnLogout", GroupAndName(MESSENGER_GROUP_INDEX_GUILD, c_rstrName));
}

void CPythonMessenger::SetMessengerHandler(PyObject* poHandler)
{
    if (!m_poMessengerHandler.Set(poHandler))
        TraceError("CPythonMessenger::SetMessengerHandler - the handler cannot be weakly referenced");
}
