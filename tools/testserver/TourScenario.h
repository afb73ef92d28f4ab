#pragma once
// The tour: the demo's visit (DemoScenario.h) and then every feature of the game phase once. In the select phase the
// client creates a character and deletes it again; in the game it asks for each step with a chat line
// "/tour <step>", the server sends that feature's records, answers what the client sends while the step lasts and,
// when the next step is asked for (or "/tour end"), records whether the step got every packet it waits for. The
// record says "tour step <name>: complete" or "tour step <name>: MISSING <what>" for each step, in order.
#include "tools/testserver/DemoScenario.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testserver
{
// The steps in the order the client takes them; "select" comes before the game.
const std::vector<std::string>& GetTourSteps();

// The records a whole tour brings in the game phase: the enter script, each step's opening and the answers to what
// the client sends in it. A seed of the game session fuzz target.
std::vector<TPacket> MakeTourSession();

class CTourServer
{
public:
    CTourServer();
    CTourServer(const CTourServer&) = delete;
    CTourServer& operator=(const CTourServer&) = delete;

    bool Listen() { return m_kDemo.Listen(); }
    uint16_t GetAccountPort() const { return m_kDemo.GetAccountPort(); }
    uint16_t GetGamePort() const { return m_kDemo.GetGamePort(); }
    bool OpenRecordFile(const std::string& c_rstrPath) { return m_kDemo.OpenRecordFile(c_rstrPath); }
    const std::vector<std::string>& GetRecord() const { return m_kDemo.GetRecord(); }
    void Pump() { m_kDemo.Pump(); }
    bool IsOver() const { return m_kDemo.IsOver(); }
    void SetChecks(const SClientChecks& c_rkChecks) { m_kDemo.SetChecks(c_rkChecks); }
    size_t GetRefusalCount() const { return m_kDemo.GetRefusalCount(); }
    // Every step was asked for, in order, and got what it waits for.
    bool IsComplete() const;

private:
    struct SStepState
    {
        std::string strName;
        std::vector<std::string> kExpected; // "header" or "header/sub-header", each to come at least once
        std::vector<std::string> kSeen;
    };

    bool OnGamePacket(CServerConnection& rkConnection, const SReceived& c_rkPacket);
    void BeginStep(CServerConnection& rkConnection, const std::string& c_rstrName);
    void EndStep();

    CDemoServer m_kDemo;
    SStepState m_kStep;
    std::vector<std::string> m_kCompleted;
    bool m_isFailed = false;
    bool m_isEnded = false;
};
} // namespace testserver
