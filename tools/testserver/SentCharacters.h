#pragma once
// What the server told the client of each character's body, for the record the picture checks read: its race with
// the character's add, its parts (armour, weapon, hair) with its additional information and its updates. Each such
// packet gives a line "sent: character <vid> race R armor A weapon W hair H", the character's body as it stands
// after the packet.
#include "tools/testserver/GamePackets.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace testserver
{
class CSentCharacters
{
public:
    // The record's line for a packet that tells a character's race or parts; empty for any other packet.
    std::string Note(const TPacket& c_rkPacket);

private:
    struct SBody
    {
        uint16_t wRace = 0;
        // Armour, weapon, head, hair, accessory.
        std::array<uint16_t, 5> awParts{};
    };
    std::map<uint32_t, SBody> m_kBodies;
};
} // namespace testserver
