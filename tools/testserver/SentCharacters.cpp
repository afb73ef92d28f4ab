#include "tools/testserver/SentCharacters.h"

#include "tools/testserver/Wire.h"

namespace testserver
{
namespace
{
constexpr uint8_t kCharacterAdd = 1, kCharacterUpdate = 19, kCharacterInfo = 136;
// Where the fields lie: the add's race after its VID, rotation, position and type; the parts after the information's
// name and right after the update's VID.
constexpr size_t kAddRaceAt = 22, kInfoPartsAt = 30, kUpdatePartsAt = 5;
constexpr size_t kArmour = 0, kWeapon = 1, kHair = 3;

uint16_t SentU16(const TPacket& c_rkPacket, size_t at)
{
    return at + 2 <= c_rkPacket.size() ? uint16_t(c_rkPacket[at] | c_rkPacket[at + 1] << 8) : 0;
}
} // namespace

std::string CSentCharacters::Note(const TPacket& c_rkPacket)
{
    if (c_rkPacket.empty())
        return {};
    const uint8_t byHeader = c_rkPacket[0];
    if (byHeader != kCharacterAdd && byHeader != kCharacterUpdate && byHeader != kCharacterInfo)
        return {};
    const uint32_t dwVID = U32(c_rkPacket, 1);
    SBody& rkBody = m_kBodies[dwVID];
    if (byHeader == kCharacterAdd)
        // A new body: its parts come with its information.
        rkBody = {SentU16(c_rkPacket, kAddRaceAt), {}};
    else
        for (size_t i = 0; i < rkBody.awParts.size(); ++i)
            rkBody.awParts[i] =
                SentU16(c_rkPacket, (byHeader == kCharacterInfo ? kInfoPartsAt : kUpdatePartsAt) + 2 * i);
    return "sent: character " + std::to_string(dwVID) + " race " + std::to_string(rkBody.wRace) + " armor " +
           std::to_string(rkBody.awParts[kArmour]) + " weapon " + std::to_string(rkBody.awParts[kWeapon]) + " hair " +
           std::to_string(rkBody.awParts[kHair]);
}
} // namespace testserver
