// Module net: connection, phases, login and select, account slots, items and guild marks.
#include "foundation/log/Debug.h"
#include "foundation/net/NetworkAddress.h"
#include "foundation/python/PythonString.h"
#include "protocol/account/AccountConnector.h"
#include "protocol/guildmark/GuildMarkDownloader.h"
#include "protocol/guildmark/GuildMarkUploader.h"
#include "protocol/module/NetItemPosition.h"
#include "protocol/module/NetModuleRows.h"
#include "protocol/stream/FieldMusic.h"

#include <array>
#include <deque>
#include <string>

namespace
{
using netmodule::CallStream;
using netmodule::ReadArguments;
using netmodule::ReadItemPosition;
using netmodule::Stream;
using Net = CPythonNetworkStream;

// Process-wide values the scripts keep here between their screens.
struct SScriptValues
{
    // Holds one text that SetServerInfo replaces as a whole; it is empty until the first such
    // call.
    std::string strServerInfo;
    // A first-in, first-out queue: PreserveServerCommand appends at the back and
    // GetPreservedServerCommand removes from the front. No length limit is applied here, so
    // entries stay until a script fetches them.
    std::deque<std::string> preservedCommands;
};

// Hands out a reference to one shared object, so what one row writes is what a later row reads.
// The values do not depend on the stream and outlast any one connection.
SScriptValues& ScriptValues()
{
    // A function-local static is built on the first call and lives until the process ends, so no
    // row can reach it before it is constructed.
    static SScriptValues s_kValues;
    return s_kValues;
}

// The result may be null, and each caller in these rows tests it before use. The connector is a
// separate object from the stream, so either can be present without the other.
CAccountConnector* Account()
{
    return CAccountConnector::InstancePtr();
}

// Returns a new Python integer that the calling row passes straight back to the interpreter as its
// result.
PyObject* BuildLong(long lValue)
{
    return PyLong_FromLong(lValue);
}

// A number of the stream's, 0 without it.
template <typename TFn>
PyObject* StreamNumber(TFn fnGet)
{
    // The stream is taken as const, so the getters passed in here can only be const ones.
    const CPythonNetworkStream* pStream = Stream();
    // The cast to long lets one template serve getters with different integer return types. A
    // script cannot tell a missing stream from a real value of 0, since both arrive as 0.
    return BuildLong(pStream ? long(fnGet(*pStream)) : 0);
}

// ---- connection, phases and handlers ----

PyObject* netSetPhaseWindow(PyObject* poSelf, PyObject* poArgs)
{
    // The type list after CallStream gives the script's arguments in order, and the lambda's
    // parameters after the stream must match it. Here that is an index first, then the window
    // object.
    return CallStream<int, PyObject*>(poArgs, [](Net& rkNet, int iIndex, PyObject* poWnd)
                                      { rkNet.SetPhaseWindow(UINT(iIndex), poWnd); });
}

PyObject* netClearPhaseWindow(PyObject* poSelf, PyObject* poArgs)
{
    // Takes the window as well as the index, the same pair that SetPhaseWindow was given.
    return CallStream<int, PyObject*>(poArgs, [](Net& rkNet, int iIndex, PyObject* poWnd)
                                      { rkNet.ClearPhaseWindow(UINT(iIndex), poWnd); });
}

PyObject* netSetHandler(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<PyObject*>(poArgs, [](Net& rkNet, PyObject* poHandler) { rkNet.SetHandler(poHandler); });
}

PyObject* netSetServerCommandParserWindow(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<PyObject*>(poArgs,
                                 [](Net& rkNet, PyObject* poWnd) { rkNet.SetServerCommandParserWindow(poWnd); });
}

// Sets the handler on the account connector, whereas SetHandler sets the one on the stream. A
// script that wants callbacks from both has to call both rows.
PyObject* netSetAccountConnectorHandler(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    // The arguments are checked before the connector is looked up, so a wrong call is reported as
    // an error even when there is no connector to receive the handler.
    if (!ReadArguments(poArgs, &poHandler))
        return Py_BadArgument();
    if (CAccountConnector* pAccount = Account())
        pAccount->SetHandler(poHandler);
    // A missing connector is not an error for the script: the row still returns None and the
    // handler is dropped.
    return Py_BuildNone();
}

// Gives the same name and password to both objects that can log in, the stream and the account
// connector. Each is tested on its own, so the absence of one does not keep the other from getting
// them.
PyObject* netSetLoginInfo(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName, strPassword;
    if (!ReadArguments(poArgs, &strName, &strPassword))
        return Py_BadArgument();
    // The pointers from c_str() are valid only until this row returns, because the strings are
    // locals. A receiver that needs the text later must hold its own copy.
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SetLoginInfo(strName.c_str(), strPassword.c_str());
    if (CAccountConnector* pAccount = Account())
        pAccount->SetLoginInfo(strName.c_str(), strPassword.c_str());
    return Py_BuildNone();
}

// Expects four arguments in the order address, port, account address, account port. Swapping the
// two pairs would still pass the type check, so the order in the script matters.
PyObject* netConnectToAccountServer(PyObject* poSelf, PyObject* poArgs)
{
    std::string strAddr, strAccountAddr;
    int iPort = 0, iAccountPort = 0;
    if (!ReadArguments(poArgs, &strAddr, &iPort, &strAccountAddr, &iAccountPort))
        return Py_BadArgument();
    // Both ports are read as signed numbers and passed on as unsigned ones, which leaves ordinary
    // port numbers unchanged. Any result of the call is not reported to the script.
    if (CAccountConnector* pAccount = Account())
        pAccount->Connect(strAddr.c_str(), UINT(iPort), strAccountAddr.c_str(), UINT(iAccountPort));
    return Py_BuildNone();
}

// Connects through the stream with one address and port, while ConnectToAccountServer goes through
// the account connector and needs two pairs.
PyObject* netConnectTCP(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<std::string, int>(poArgs, [](Net& rkNet, const std::string& c_rstrAddr, int iPort)
                                        { rkNet.ConnectTCP(c_rstrAddr.c_str(), iPort); });
}

PyObject* netDirectEnter(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs, [](Net& rkNet, DWORD dwSlot) { rkNet.DirectEnter(dwSlot); });
}

PyObject* netSetOfflinePhase(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<>(poArgs, [](Net& rkNet) { rkNet.SetOffLinePhase(); });
}

PyObject* netDisconnect(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<>(poArgs, [](Net& rkNet) { rkNet.DisconnectFromScript(); });
}

// Answers with the number 1 or 0 rather than a Python bool. Without a stream the answer is 0, the
// same as for a stream that is offline.
PyObject* netIsConnect(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.IsOnline() ? 1 : 0; });
}

PyObject* netStartGame(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<>(poArgs, [](Net& rkNet) { rkNet.StartGame(); });
}

PyObject* netSetTCPRecvBufferSize(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<int>(poArgs, [](Net& rkNet, int iSize) { rkNet.SetTCPRecvBufferSize(iSize); });
}

PyObject* netSetTCPSendBufferSize(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<int>(poArgs, [](Net& rkNet, int iSize) { rkNet.SetTCPSendBufferSize(iSize); });
}

// Switches the mode on for both the stream and the account connector. The script's arguments are
// not read, so passing 0 turns it on as well, and this row offers no way to turn it off.
PyObject* netSetPacketSequenceMode(PyObject* poSelf, PyObject* poArgs)
{
    // An object that does not exist at this moment is skipped and nothing is remembered for it, so
    // the call has to come after the objects it should affect have been created.
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SetPacketSequenceMode(true);
    if (CAccountConnector* pAccount = Account())
        pAccount->SetPacketSequenceMode(true);
    return Py_BuildNone();
}

PyObject* netSetMarkServer(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<std::string, int>(poArgs, [](Net& rkNet, const std::string& c_rstrAddr, int iPort)
                                        { rkNet.SetMarkServer(c_rstrAddr.c_str(), UINT(iPort)); });
}

PyObject* netSetServerInfo(PyObject* poSelf, PyObject* poArgs)
{
    std::string strInfo;
    if (!ReadArguments(poArgs, &strInfo))
        return Py_BadArgument();
    // The local string is moved rather than copied, so strInfo must not be read after this line.
    // The previous text is overwritten.
    ScriptValues().strServerInfo = std::move(strInfo);
    return Py_BuildNone();
}

PyObject* netGetServerInfo(PyObject* poSelf, PyObject* poArgs)
{
    // Reading does not clear the text, so a script can ask for it repeatedly. Before any
    // SetServerInfo call the result is an empty string.
    return Py_BuildCodePageString(ScriptValues().strServerInfo);
}

PyObject* netPreserveServerCommand(PyObject* poSelf, PyObject* poArgs)
{
    std::string strCommand;
    if (!ReadArguments(poArgs, &strCommand))
        return Py_BadArgument();
    // Appending at the back keeps the commands in the order they arrived. Equal commands are not
    // merged: preserving the same text twice returns it twice.
    ScriptValues().preservedCommands.push_back(std::move(strCommand));
    return Py_BuildNone();
}

// Returns the oldest preserved command and removes it. After "a" and "b" are preserved, three
// calls give "a", then "b", then an empty string.
PyObject* netGetPreservedServerCommand(PyObject* poSelf, PyObject* poArgs)
{
    std::deque<std::string>& rkCommands = ScriptValues().preservedCommands;
    // The empty string tells the script that the queue is used up. The test is also required by
    // the code below, since front() and pop_front() on an empty deque are undefined behaviour.
    if (rkCommands.empty())
        return Py_BuildCodePageString("");
    // The Python string has to be built before pop_front(), because front() returns a reference to
    // the element that pop_front() destroys.
    PyObject* poCommand = Py_BuildCodePageString(rkCommands.front());
    rkCommands.pop_front();
    return poCommand;
}

PyObject* netIsTest(PyObject* poSelf, PyObject* poArgs)
{
    // A constant answer: it depends neither on the stream nor on the arguments.
    return BuildLong(0);
}

PyObject* netSetEmpireLanguageMode(PyObject* poSelf, PyObject* poArgs)
{
    int iMode = 0;
    if (!ReadArguments(poArgs, &iMode))
        return Py_BadArgument();
    // This is a static function of the stream class, so the mode can be set before any stream
    // exists, unlike the rows that need an instance.
    CPythonNetworkStream::SetEmpireLanguageMode(iMode);
    return Py_BuildNone();
}

// ---- login, select and account data ----

PyObject* netSendLoginPacket(PyObject* poSelf, PyObject* poArgs)
{
    // Sends the name and password given in the call itself; values stored earlier through
    // SetLoginInfo are not looked up here.
    return CallStream<std::string, std::string>(
        poArgs, [](Net& rkNet, const std::string& c_rstrName, const std::string& c_rstrPassword)
        { rkNet.SendLoginPacket(c_rstrName.c_str(), c_rstrPassword.c_str()); });
}

// An answer to one of the account server's login challenges.
template <bool (CAccountConnector::*fnSend)(const char*)>
PyObject* SendAccountAnswer(PyObject* poArgs)
{
    // The member function to call is a template argument, so each challenge row below becomes one
    // line and differs from the others only in that function.
    std::string strAnswer;
    if (!ReadArguments(poArgs, &strAnswer))
        return Py_BadArgument();
    // The bool that the send function returns is not used, so the script gets None whether or not
    // the answer went out.
    if (CAccountConnector* pAccount = Account())
        (pAccount->*fnSend)(strAnswer.c_str());
    return Py_BuildNone();
}

PyObject* netSendChinaMatrixCardPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendAccountAnswer<&CAccountConnector::SendChinaMatrixCardPacket>(poArgs);
}

PyObject* netSendBraskMatrixCardPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendAccountAnswer<&CAccountConnector::SendBraskMatrixCardPacket>(poArgs);
}

PyObject* netSendNEWQeltPasspodAnswerPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendAccountAnswer<&CAccountConnector::SendNEWQeltPasspodAnswerPacket>(poArgs);
}

PyObject* netSendSelectEmpirePacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs, [](Net& rkNet, DWORD dwEmpire) { rkNet.SendSelectEmpirePacket(dwEmpire); });
}

PyObject* netSendSelectCharacterPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<BYTE>(poArgs, [](Net& rkNet, BYTE bySlot) { rkNet.SendSelectCharacterPacket(bySlot); });
}

// Accepts 0 up to PLAYER_PER_ACCOUNT - 1. The create and destroy rows call it on the full int,
// before the slot is narrowed to a byte.
bool IsAccountSlot(int iSlot)
{
    return iSlot >= 0 && iSlot < Net::PLAYER_PER_ACCOUNT;
}

PyObject* netSendCreateCharacterPacket(PyObject* poSelf, PyObject* poArgs)
{
    // Read as an int so that the range test sees the script's real number. Read as a byte, 256
    // would turn into 0 and pass as the first slot.
    int iSlot = 0;
    std::string strName;
    BYTE byRace = 0, byShape = 0;
    // The four stat values are passed on in the order the script gave them; their range is not
    // tested in this row.
    std::array<BYTE, 4> abyStat{};
    // The slot is tested only after the arguments were read successfully, as || stops at the first
    // failure. A slot out of range gives the script the same error as a wrong argument.
    if (!ReadArguments(poArgs, &iSlot, &strName, &byRace, &byShape, &abyStat[0], &abyStat[1], &abyStat[2],
                       &abyStat[3]) ||
        !IsAccountSlot(iSlot))
        return Py_BadArgument();
    // The cast to BYTE loses nothing at this point, because IsAccountSlot has already limited the
    // value.
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendCreateCharacterPacket(BYTE(iSlot), strName.c_str(), byRace, byShape, abyStat[0], abyStat[1],
                                           abyStat[2], abyStat[3]);
    return Py_BuildNone();
}

PyObject* netSendDestroyCharacterPacket(PyObject* poSelf, PyObject* poArgs)
{
    int iSlot = 0;
    std::string strPrivateCode;
    // Uses the same slot rule as character creation, so -1 or PLAYER_PER_ACCOUNT is refused and no
    // packet is sent.
    if (!ReadArguments(poArgs, &iSlot, &strPrivateCode) || !IsAccountSlot(iSlot))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendDestroyCharacterPacket(BYTE(iSlot), strPrivateCode.c_str());
    return Py_BuildNone();
}

PyObject* netSendChangeNamePacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<BYTE, std::string>(poArgs, [](Net& rkNet, BYTE bySlot, const std::string& c_rstrName)
                                         { rkNet.SendChangeNamePacket(bySlot, c_rstrName.c_str()); });
}

PyObject* netSendEnterGamePacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<>(poArgs, [](Net& rkNet) { rkNet.SendEnterGamePacket(); });
}

// The first argument picks the account slot and the second picks which value of that slot is
// wanted. The row for texts takes the same pair.
PyObject* netGetAccountCharacterSlotDataInteger(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwSlot = 0, dwSelector = 0;
    if (!ReadArguments(poArgs, &dwSlot, &dwSelector))
        return Py_BadArgument();
    const CPythonNetworkStream* pStream = Stream();
    // Built as an unsigned number so that values of 2147483648 and above reach the script as
    // positive ones. Going through a 32-bit signed long would make them negative.
    return PyLong_FromUnsignedLong(pStream ? pStream->GetAccountCharacterSlotDataInteger(dwSlot, dwSelector) : 0);
}

PyObject* netGetAccountCharacterSlotDataString(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwSlot = 0, dwSelector = 0;
    if (!ReadArguments(poArgs, &dwSlot, &dwSelector))
        return Py_BadArgument();
    const CPythonNetworkStream* pStream = Stream();
    // Without a stream the script gets an empty string instead of an error, so callers need no
    // separate test for the connection.
    return Py_BuildCodePageString(pStream ? pStream->GetAccountCharacterSlotDataString(dwSlot, dwSelector) : "");
}

PyObject* netGetEmpireID(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetEmpireID(); });
}

PyObject* netGetGuildID(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetGuildID(); });
}

PyObject* netGetMainActorVID(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetMainActorVID(); });
}

PyObject* netGetMainActorRace(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetMainActorRace(); });
}

PyObject* netGetMainActorEmpire(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetMainActorEmpire(); });
}

PyObject* netGetMainActorSkillGroup(PyObject* poSelf, PyObject* poArgs)
{
    return StreamNumber([](const Net& c_rkNet) { return c_rkNet.GetMainActorSkillGroup(); });
}

PyObject* netGetFieldMusicFileName(PyObject* poSelf, PyObject* poArgs)
{
    // The file name comes from a free function and not from the stream, so this row and the volume
    // row work without a connection.
    return Py_BuildCodePageString(GetFieldMusicFileName());
}

PyObject* netGetFieldMusicVolume(PyObject* poSelf, PyObject* poArgs)
{
    // Python floats hold a double, so the volume is widened here and arrives as a float, not an
    // integer.
    return PyFloat_FromDouble(double(GetFieldMusicVolume()));
}

// Looks a number up by a text key. The result is 0 when there is no stream, which looks the same
// to the script as a stored 0.
PyObject* netGetBettingGuildWarValue(PyObject* poSelf, PyObject* poArgs)
{
    std::string strKey;
    if (!ReadArguments(poArgs, &strKey))
        return Py_BadArgument();
    const CPythonNetworkStream* pStream = Stream();
    return BuildLong(pStream ? pStream->GetBettingGuildWarValue(strKey.c_str()) : 0);
}

// ---- guild marks ----

template <UINT (CPythonNetworkStream::*fnUpload)(const char*)>
PyObject* Upload(PyObject* poArgs)
{
    // Shared body of the two upload rows, which differ only in the stream function given as the
    // template argument.
    std::string strFileName;
    if (!ReadArguments(poArgs, &strFileName))
        return Py_BadArgument();
    CPythonNetworkStream* pStream = Stream();
    // Unlike the send rows, the result is returned to the script as an error code. A missing
    // stream is reported as ERROR_CONNECT_MARK_SERVER, so the script can handle it like a failed
    // connection and does not mistake it for success.
    return BuildLong(pStream ? long((pStream->*fnUpload)(strFileName.c_str())) : long(Net::ERROR_CONNECT_MARK_SERVER));
}

PyObject* netUploadMark(PyObject* poSelf, PyObject* poArgs)
{
    return Upload<&CPythonNetworkStream::UploadMark>(poArgs);
}

PyObject* netUploadSymbol(PyObject* poSelf, PyObject* poArgs)
{
    return Upload<&CPythonNetworkStream::UploadSymbol>(poArgs);
}

// The mark server a script names; a host that does not resolve is logged and nothing connects.
bool SetMarkHost(CNetworkAddress* pkAddress, const std::string& c_rstrHost, int iPort, const char* c_szRow)
{
    // The caller's address object is filled in place, and it may be used only when this function
    // returned true.
    if (pkAddress->Set(c_rstrHost.c_str(), iPort))
        return true;
    // The row name is passed in by the caller so that the log tells which script function was
    // given the bad host, for example net.SendGuildSymbol.
    TraceError("net.%s - cannot resolve %s:%d", c_szRow, c_rstrHost.c_str(), iPort);
    return false;
}

// Connects the uploader directly to the address given by the script, without going through the
// stream. The arguments are address, port, file name and guild ID, in that order.
PyObject* netSendGuildSymbol(PyObject* poSelf, PyObject* poArgs)
{
    std::string strAddr, strFileName;
    int iPort = 0;
    DWORD dwGuildID = 0;
    if (!ReadArguments(poArgs, &strAddr, &iPort, &strFileName, &dwGuildID))
        return Py_BadArgument();
    CNetworkAddress kAddress;
    // An unresolved host ends the row with None and not with an argument error, because the
    // arguments themselves were well formed. The log is the only trace of it.
    if (!SetMarkHost(&kAddress, strAddr, iPort, "SendGuildSymbol"))
        return Py_BuildNone();
    // Receives the error code of the connect call. It stays inside this row, so the script gets
    // None in every case where its arguments were valid.
    UINT uError = CGuildMarkUploader::ERROR_NONE;
    if (CGuildMarkUploader* pUploader = CGuildMarkUploader::InstancePtr())
        pUploader->ConnectForSymbol(kAddress, 0, 0, dwGuildID, strFileName.c_str(), &uError);
    return Py_BuildNone();
}

// The counterpart of SendGuildSymbol for fetching. It needs no file name, so the guild ID is the
// third argument here and not the fourth.
PyObject* netRecvGuildSymbol(PyObject* poSelf, PyObject* poArgs)
{
    std::string strAddr;
    int iPort = 0;
    DWORD dwGuildID = 0;
    if (!ReadArguments(poArgs, &strAddr, &iPort, &dwGuildID))
        return Py_BadArgument();
    CNetworkAddress kAddress;
    if (!SetMarkHost(&kAddress, strAddr, iPort, "RecvGuildSymbol"))
        return Py_BuildNone();
    // The downloader takes a list of guild IDs, and a script asks for one guild at a time, so the
    // single ID is wrapped in an array of one.
    const std::array<DWORD, 1> c_adwGuildID = {dwGuildID};
    if (CGuildMarkDownloader* pDownloader = CGuildMarkDownloader::InstancePtr())
        pDownloader->ConnectForSymbols(kAddress, 0, 0, c_adwGuildID);
    return Py_BuildNone();
}

// Affects only the uploader; a transfer started by RecvGuildSymbol belongs to the downloader and
// is not stopped by this row.
PyObject* netDisconnectUploader(PyObject* poSelf, PyObject* poArgs)
{
    if (CGuildMarkUploader* pUploader = CGuildMarkUploader::InstancePtr())
        pUploader->Disconnect();
    return Py_BuildNone();
}

// ---- items ----

PyObject* netSendItemUsePacket(PyObject* poSelf, PyObject* poArgs)
{
    TItemPos kPos;
    // The first number is the index in the tuple where the position starts and the second is how
    // many arguments follow it. Here the position is all there is, so both are 0.
    if (!ReadItemPosition(poArgs, 0, 0, &kPos))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendItemUsePacket(kPos);
    return Py_BuildNone();
}

PyObject* netSendItemUseToItemPacket(PyObject* poSelf, PyObject* poArgs)
{
    std::array<TItemPos, 2> akPos;
    // Reads two positions one after the other from the start of the tuple, with nothing after
    // them. The first is the item being used and the second the item it is used on.
    if (!netmodule::ReadItemPositions(poArgs, 0, akPos, 0))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendItemUseToItemPacket(akPos[0], akPos[1]);
    return Py_BuildNone();
}

PyObject* netSendItemDropPacket(PyObject* poSelf, PyObject* poArgs)
{
    TItemPos kPos;
    if (!ReadItemPosition(poArgs, 0, 0, &kPos))
        return Py_BadArgument();
    // The second parameter is the amount of money, which SendElkDropPacket fills. For an item it
    // must be 0.
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendItemDropPacket(kPos, 0);
    return Py_BuildNone();
}

// Drops a number of items from a stack: the position comes first and the count after it.
PyObject* netSendItemDropPacketNew(PyObject* poSelf, PyObject* poArgs)
{
    TItemPos kPos;
    int iNext = 0;
    DWORD dwCount = 0;
    // The position reader reports in iNext where it stopped, and the count is read from there
    // rather than from a fixed index. The order of the two calls matters, since iNext is set by
    // the first.
    if (!ReadItemPosition(poArgs, 0, 1, &kPos, &iNext) || !PyTuple_GetInteger(poArgs, iNext, &dwCount))
        return Py_BadArgument();
    // The parameters are position, money and count, so an item drop leaves the money at 0 and sets
    // the other two.
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendItemDropPacketNew(kPos, 0, dwCount);
    return Py_BuildNone();
}

PyObject* netSendElkDropPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs,
                             [](Net& rkNet, DWORD dwMoney) {
                                 // Money shares the packet call with items. The position is a
                                 // filler of 0 and 0, and the amount goes where the item row
                                 // passes 0.
                                 rkNet.SendItemDropPacket(TItemPos{0, 0}, dwMoney);
                             });
}

PyObject* netSendGoldDropPacketNew(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs,
                             [](Net& rkNet, DWORD dwMoney) {
                                 // The mirror image of the item row: dropping 500 gives position
                                 // {0, 0}, money 500 and count 0, while dropping 3 items gives
                                 // their position, money 0 and count 3.
                                 rkNet.SendItemDropPacketNew(TItemPos{0, 0}, dwMoney, 0);
                             });
}

// Expects two positions and then a count. The first position is where the item is and the second
// where it should go.
PyObject* netSendItemMovePacket(PyObject* poSelf, PyObject* poArgs)
{
    std::array<TItemPos, 2> akPos;
    int iNext = 0;
    BYTE byCount = 0;
    // The 1 announces the count that follows the two positions, and iNext then gives its index.
    // The count is read as a byte, which is also the width it is sent with.
    if (!netmodule::ReadItemPositions(poArgs, 0, akPos, 1, &iNext) || !PyTuple_GetByte(poArgs, iNext, &byCount))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendItemMovePacket(akPos[0], akPos[1], byCount);
    return Py_BuildNone();
}

PyObject* netSendItemPickUpPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs, [](Net& rkNet, DWORD dwVID) { rkNet.SendItemPickUpPacket(dwVID); });
}

PyObject* netSendGiveItemPacket(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwVID = 0;
    TItemPos kPos;
    int iNext = 0, iCount = 0;
    // ReadArguments takes just the target's VID at index 0, so the position starts at index 1,
    // with one more argument, the count, after it. Each read relies on the one before it having
    // succeeded.
    if (!ReadArguments(poArgs, &dwVID) || !ReadItemPosition(poArgs, 1, 1, &kPos, &iNext) ||
        !PyTuple_GetInteger(poArgs, iNext, &iCount))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendGiveItemPacket(dwVID, kPos, iCount);
    return Py_BuildNone();
}

PyObject* netSendCharacterPositionPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<BYTE>(poArgs, [](Net& rkNet, BYTE byPosition) { rkNet.SendCharacterPositionPacket(byPosition); });
}

PyObject* netToggleGameDebugInfo(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<>(poArgs, [](Net& rkNet) { rkNet.ToggleGameDebugInfo(); });
}

PyObject* netSendOnClickPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs, [](Net& rkNet, DWORD dwVID) { rkNet.SendOnClickPacket(dwVID); });
}

PyObject* netSetSkillGroupFake(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<DWORD>(poArgs, [](Net& rkNet, DWORD dwGroup) { rkNet.SetSkillGroupFake(dwGroup); });
}

// Both cells lie inside the safe-box, so plain byte cells are enough and no item position with a
// window is read.
PyObject* netSendSafeboxItemMovePacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<BYTE, BYTE, BYTE>(poArgs, [](Net& rkNet, BYTE bySource, BYTE byTarget, BYTE byCount)
                                        { rkNet.SendSafeboxItemMovePacket(bySource, byTarget, byCount); });
}

PyObject* netSendSafeboxCheckinPacket(PyObject* poSelf, PyObject* poArgs)
{
    TItemPos kPos;
    int iNext = 0;
    BYTE byCell = 0;
    // The order is inventory position first, then the safe-box cell. The checkout rows expect the
    // reverse, cell first and then position.
    if (!ReadItemPosition(poArgs, 0, 1, &kPos, &iNext) || !PyTuple_GetByte(poArgs, iNext, &byCell))
        return Py_BadArgument();
    if (CPythonNetworkStream* pStream = Stream())
        pStream->SendSafeboxCheckinPacket(kPos, byCell);
    return Py_BuildNone();
}

// A safe-box or mall cell, then the inventory position.
template <bool (CPythonNetworkStream::*fnSend)(BYTE, TItemPos)>
PyObject* SendCheckout(PyObject* poArgs)
{
    BYTE byCell = 0;
    TItemPos kPos;
    // The cell takes index 0, so the position is read from index 1 and is the last argument.
    if (!ReadArguments(poArgs, &byCell) || !ReadItemPosition(poArgs, 1, 0, &kPos))
        return Py_BadArgument();
    // The safe-box and the mall use the same argument layout and differ only in the stream
    // function chosen by the template argument.
    if (CPythonNetworkStream* pStream = Stream())
        (pStream->*fnSend)(byCell, kPos);
    return Py_BuildNone();
}

PyObject* netSendSafeboxCheckoutPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendCheckout<&CPythonNetworkStream::SendSafeboxCheckoutPacket>(poArgs);
}

PyObject* netSendMallCheckoutPacket(PyObject* poSelf, PyObject* poArgs)
{
    return SendCheckout<&CPythonNetworkStream::SendMallCheckoutPacket>(poArgs);
}

// ---- rows that only read their arguments ----

PyObject* netSetUDPRecvBufferSize(PyObject* poSelf, PyObject* poArgs)
{
    // The lambda's parameters are unnamed and its body is empty, so the size has no effect. The
    // type list still decides which arguments the script has to pass.
    return CallStream<int>(poArgs, [](Net&, int) {});
}

PyObject* netConnectUDP(PyObject* poSelf, PyObject* poArgs)
{
    // Takes the same arguments as ConnectTCP but opens nothing, so a script must not wait for a
    // connection after calling it.
    return CallStream<std::string, int>(poArgs, [](Net&, const std::string&, int) {});
}

PyObject* netSendSafeboxSaveMoneyPacket(PyObject* poSelf, PyObject* poArgs)
{
    // No packet leaves from this row or from the withdraw row below; the amount is read and
    // dropped.
    return CallStream<int>(poArgs, [](Net&, int) {});
}

PyObject* netSendSafeboxWithdrawMoneyPacket(PyObject* poSelf, PyObject* poArgs)
{
    return CallStream<int>(poArgs, [](Net&, int) {});
}

PyObject* netRegisterErrorLog(PyObject* poSelf, PyObject* poArgs)
{
    // The text is read and dropped; nothing is written to a log here.
    return CallStream<std::string>(poArgs, [](Net&, const std::string&) {});
}

// Maps the names scripts use to the functions above. Every row is METH_VARARGS, so each function
// gets its arguments as one tuple. There is no closing null row, which CPython expects in a table
// handed to it directly, so users of this table must go by its length.
const PyMethodDef c_akNetModuleCoreMethods[] = {
    // Connection, phases and handlers.
    {"SetPhaseWindow", netSetPhaseWindow, METH_VARARGS, nullptr},
    {"ClearPhaseWindow", netClearPhaseWindow, METH_VARARGS, nullptr},
    {"SetHandler", netSetHandler, METH_VARARGS, nullptr},
    {"SetServerCommandParserWindow", netSetServerCommandParserWindow, METH_VARARGS, nullptr},
    {"SetAccountConnectorHandler", netSetAccountConnectorHandler, METH_VARARGS, nullptr},
    {"SetLoginInfo", netSetLoginInfo, METH_VARARGS, nullptr},
    {"ConnectToAccountServer", netConnectToAccountServer, METH_VARARGS, nullptr},
    {"ConnectTCP", netConnectTCP, METH_VARARGS, nullptr},
    {"DirectEnter", netDirectEnter, METH_VARARGS, nullptr},
    {"SetOfflinePhase", netSetOfflinePhase, METH_VARARGS, nullptr},
    {"Disconnect", netDisconnect, METH_VARARGS, nullptr},
    {"IsConnect", netIsConnect, METH_VARARGS, nullptr},
    {"StartGame", netStartGame, METH_VARARGS, nullptr},
    {"SetTCPRecvBufferSize", netSetTCPRecvBufferSize, METH_VARARGS, nullptr},
    {"SetTCPSendBufferSize", netSetTCPSendBufferSize, METH_VARARGS, nullptr},
    {"SetPacketSequenceMode", netSetPacketSequenceMode, METH_VARARGS, nullptr},
    {"SetMarkServer", netSetMarkServer, METH_VARARGS, nullptr},
    {"SetServerInfo", netSetServerInfo, METH_VARARGS, nullptr},
    {"GetServerInfo", netGetServerInfo, METH_VARARGS, nullptr},
    {"PreserveServerCommand", netPreserveServerCommand, METH_VARARGS, nullptr},
    {"GetPreservedServerCommand", netGetPreservedServerCommand, METH_VARARGS, nullptr},
    {"IsTest", netIsTest, METH_VARARGS, nullptr},
    {"SetEmpireLanguageMode", netSetEmpireLanguageMode, METH_VARARGS, nullptr},
    // Login, select and account data.
    {"SendLoginPacket", netSendLoginPacket, METH_VARARGS, nullptr},
    {"SendChinaMatrixCardPacket", netSendChinaMatrixCardPacket, METH_VARARGS, nullptr},
    {"SendBraskMatrixCardPacket", netSendBraskMatrixCardPacket, METH_VARARGS, nullptr},
    {"SendNEWQeltPasspodAnswerPacket", netSendNEWQeltPasspodAnswerPacket, METH_VARARGS, nullptr},
    {"SendSelectEmpirePacket", netSendSelectEmpirePacket, METH_VARARGS, nullptr},
    {"SendSelectCharacterPacket", netSendSelectCharacterPacket, METH_VARARGS, nullptr},
    {"SendCreateCharacterPacket", netSendCreateCharacterPacket, METH_VARARGS, nullptr},
    {"SendDestroyCharacterPacket", netSendDestroyCharacterPacket, METH_VARARGS, nullptr},
    {"SendChangeNamePacket", netSendChangeNamePacket, METH_VARARGS, nullptr},
    {"SendEnterGamePacket", netSendEnterGamePacket, METH_VARARGS, nullptr},
    {"GetAccountCharacterSlotDataInteger", netGetAccountCharacterSlotDataInteger, METH_VARARGS, nullptr},
    {"GetAccountCharacterSlotDataString", netGetAccountCharacterSlotDataString, METH_VARARGS, nullptr},
    {"GetEmpireID", netGetEmpireID, METH_VARARGS, nullptr},
    {"GetGuildID", netGetGuildID, METH_VARARGS, nullptr},
    {"GetMainActorVID", netGetMainActorVID, METH_VARARGS, nullptr},
    {"GetMainActorRace", netGetMainActorRace, METH_VARARGS, nullptr},
    {"GetMainActorEmpire", netGetMainActorEmpire, METH_VARARGS, nullptr},
    {"GetMainActorSkillGroup", netGetMainActorSkillGroup, METH_VARARGS, nullptr},
    {"GetFieldMusicFileName", netGetFieldMusicFileName, METH_VARARGS, nullptr},
    {"GetFieldMusicVolume", netGetFieldMusicVolume, METH_VARARGS, nullptr},
    {"GetBettingGuildWarValue", netGetBettingGuildWarValue, METH_VARARGS, nullptr},
    // Guild marks.
    {"UploadMark", netUploadMark, METH_VARARGS, nullptr},
    {"UploadSymbol", netUploadSymbol, METH_VARARGS, nullptr},
    {"SendGuildSymbol", netSendGuildSymbol, METH_VARARGS, nullptr},
    {"RecvGuildSymbol", netRecvGuildSymbol, METH_VARARGS, nullptr},
    {"DisconnectUploader", netDisconnectUploader, METH_VARARGS, nullptr},
    // Items.
    {"SendItemUsePacket", netSendItemUsePacket, METH_VARARGS, nullptr},
    {"SendItemUseToItemPacket", netSendItemUseToItemPacket, METH_VARARGS, nullptr},
    {"SendItemDropPacket", netSendItemDropPacket, METH_VARARGS, nullptr},
    {"SendItemDropPacketNew", netSendItemDropPacketNew, METH_VARARGS, nullptr},
    {"SendElkDropPacket", netSendElkDropPacket, METH_VARARGS, nullptr},
    {"SendGoldDropPacketNew", netSendGoldDropPacketNew, METH_VARARGS, nullptr},
    {"SendItemMovePacket", netSendItemMovePacket, METH_VARARGS, nullptr},
    {"SendItemPickUpPacket", netSendItemPickUpPacket, METH_VARARGS, nullptr},
    {"SendGiveItemPacket", netSendGiveItemPacket, METH_VARARGS, nullptr},
    {"SendCharacterPositionPacket", netSendCharacterPositionPacket, METH_VARARGS, nullptr},
    {"ToggleGameDebugInfo", netToggleGameDebugInfo, METH_VARARGS, nullptr},
    {"SendOnClickPacket", netSendOnClickPacket, METH_VARARGS, nullptr},
    {"SetSkillGroupFake", netSetSkillGroupFake, METH_VARARGS, nullptr},
    {"SendSafeboxItemMovePacket", netSendSafeboxItemMovePacket, METH_VARARGS, nullptr},
    {"SendSafeboxCheckinPacket", netSendSafeboxCheckinPacket, METH_VARARGS, nullptr},
    {"SendSafeboxCheckoutPacket", netSendSafeboxCheckoutPacket, METH_VARARGS, nullptr},
    {"SendMallCheckoutPacket", netSendMallCheckoutPacket, METH_VARARGS, nullptr},
    // Rows that only read their arguments.
    {"SetUDPRecvBufferSize", netSetUDPRecvBufferSize, METH_VARARGS, nullptr},
    {"ConnectUDP", netConnectUDP, METH_VARARGS, nullptr},
    {"SendSafeboxSaveMoneyPacket", netSendSafeboxSaveMoneyPacket, METH_VARARGS, nullptr},
    {"SendSafeboxWithdrawMoneyPacket", netSendSafeboxWithdrawMoneyPacket, METH_VARARGS, nullptr},
    {"RegisterErrorLog", netRegisterErrorLog, METH_VARARGS, nullptr},
};
// Stops the build when a row is added or lost without this number being changed too. Adding one
// function means adding its row and raising 71 to 72.
static_assert(std::size(c_akNetModuleCoreMethods) == 71);
} // namespace

// Returns a view and copies nothing. The table is a constant with static lifetime, so the view
// stays valid for the whole run.
std::span<const PyMethodDef> netmodule::GetCoreMethods()
{
    return c_akNetModuleCoreMethods;
}
