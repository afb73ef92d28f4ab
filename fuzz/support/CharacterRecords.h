#pragma once
// Character records as the packets bring them, for the targets that feed the character manager and the network
// actors: a few VIDs that collide, races with data or without, and frames of whatever length the input says.
#include "actors/race/RaceManager.h"
#include "fuzz/support/ByteReader.h"
#include "tests/support/StubApplication.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace fuzzsupport
{
// The race fuzz records name that has no data, so its creation fails.
constexpr DWORD c_dwRaceWithoutData = 2;

// A few VIDs, so that operations meet the records and instances made before them.
inline DWORD VIDOf(uint8_t by)
{
    return by < 240 ? DWORD(by % 8) : DWORD(0xFFFFFFF0u + by % 16);
}

// Every race of the list gets data but the one without.
inline void CreateRaces(CRaceManager& rRaces, std::span<const DWORD> races)
{
    for (DWORD dwRace : races)
        if (dwRace != c_dwRaceWithoutData)
            rRaces.CreateRace(dwRace);
}

// The frame length is whatever the input says.
class CElapsedApplication : public testsupport::CStubApplication
{
public:
    float GetGlobalElapsedTime() override { return m_fElapsed; }
    float m_fElapsed = 0.0f;
};

// The fields a creation record and a network actor share, any value, the race and mount from the list.
template <typename TRecord>
void ReadCharacterFields(CByteReader& rReader, std::span<const DWORD> races, TRecord& rRecord)
{
    rRecord.m_bType = rReader.Byte() % 12;
    rRecord.m_dwStateFlags = rReader.Byte();
    rRecord.m_dwEmpireID = rReader.Byte() % 5;
    rRecord.m_dwGuildID = rReader.Byte();
    rRecord.m_dwLevel = rReader.Byte();
    rRecord.m_dwVID = VIDOf(rReader.Byte());
    rRecord.m_dwRace = races[rReader.Byte() % races.size()];
    rRecord.m_dwMovSpd = rReader.Dword();
    rRecord.m_dwAtkSpd = rReader.Dword();
    const DWORD dwRot = rReader.Dword();
    std::memcpy(&rRecord.m_fRot, &dwRot, sizeof(dwRot));
    rRecord.m_dwArmor = rReader.Dword();
    rRecord.m_dwWeapon = rReader.Dword();
    rRecord.m_dwHair = rReader.Byte();
    rRecord.m_dwAcce = rReader.Byte();
    const uint8_t byMount = rReader.Byte();
    rRecord.m_dwMountVnum = byMount & 1 ? races[byMount / 2 % races.size()] : 0;
    rRecord.m_sAlignment = short(rReader.Dword());
    rRecord.m_byPKMode = rReader.Byte();
    rRecord.m_stName = "fuzz";
}
} // namespace fuzzsupport
