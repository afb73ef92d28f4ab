// The test server's record of the characters it sent: each add, additional information and update gives the
// character's body as it stands after it, which the picture checks judge the screen against.
#include "tools/testserver/DemoScenario.h"
#include "tools/testserver/SentCharacters.h"

#include <gtest/gtest.h>

namespace
{
// Passes the packets on in order to one record, which remembers each character between them. A
// packet that leaves no body to report gives an empty string and is dropped, so there can be fewer
// lines than packets.
std::vector<std::string> NotedLines(testserver::CSentCharacters& rkSent,
                                    const std::vector<testserver::TPacket>& c_rkPackets)
{
    std::vector<std::string> lines;
    for (const testserver::TPacket& c_rkPacket : c_rkPackets)
        if (std::string strLine = rkSent.Note(c_rkPacket); !strLine.empty())
            lines.push_back(strLine);
    return lines;
}

TEST(SentCharacters, TheDemoCastWithTheirRaces)
{
    testserver::CSentCharacters kSent;
    // A character sent by an add and then by its additional information appears twice, even when
    // nothing in the line has changed.
    EXPECT_EQ(NotedLines(kSent, testserver::MakeDemoEnterScript({})),
              (std::vector<std::string>{"sent: character 1001 race 0 armor 0 weapon 0 hair 0",
                                        "sent: character 1001 race 0 armor 0 weapon 0 hair 0",
                                        "sent: character 2001 race 101 armor 0 weapon 0 hair 0",
                                        "sent: character 2002 race 20300 armor 0 weapon 0 hair 0",
                                        "sent: character 2002 race 20300 armor 0 weapon 0 hair 0",
                                        "sent: character 2003 race 1 armor 0 weapon 0 hair 0",
                                        "sent: character 2003 race 1 armor 0 weapon 0 hair 0"}));
}

TEST(SentCharacters, PartsKeepTheRaceAndANewAddStartsBare)
{
    testserver::CSentCharacters kSent;
    // Five packets give four lines, as the chat yields none. The raw update is 15 bytes: the
    // header 19, the VID 7 in four bytes, then five two-byte parts, low byte first, so 0xE0 0x2E
    // is 0x2EE0, or 12000. It carries no race, so the 1 in its line must come from the record, and
    // its zero weapon must replace 27400. The last add reuses VID 7 and must clear armour and
    // hair.
    const std::vector<testserver::TPacket> c_kPackets = {
        testserver::MakeCharacterAdd({.dwVID = 7, .wRace = 1}),
        testserver::MakeCharacterInfo({.dwVID = 7, .strName = "Wanderer", .awParts = {12000, 27400, 0, 5, 0}}),
        // An update: the VID, then armour, weapon, head, hair, accessory.
        {19, 7, 0, 0, 0, 0xE0, 0x2E, 0, 0, 0, 0, 5, 0, 0, 0},
        testserver::MakeChat(1, 0, 1, "not a body"),
        testserver::MakeCharacterAdd({.dwVID = 7, .wRace = 1}),
    };
    EXPECT_EQ(NotedLines(kSent, c_kPackets),
              (std::vector<std::string>{"sent: character 7 race 1 armor 0 weapon 0 hair 0",
                                        "sent: character 7 race 1 armor 12000 weapon 27400 hair 5",
                                        "sent: character 7 race 1 armor 12000 weapon 0 hair 5",
                                        "sent: character 7 race 1 armor 0 weapon 0 hair 0"}));
}
} // namespace
