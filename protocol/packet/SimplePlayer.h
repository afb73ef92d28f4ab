#pragma once
// One character slot of the account, as the login-success and create-success packets carry it.
#include "platform/Types.h"

#include <array>
#include <cstddef>
#include <span>

struct SSimplePlayer
{
    static constexpr size_t c_size = 65;
    static constexpr size_t c_nameSize = 25;

    DWORD dwID = 0;
    std::array<char, c_nameSize> szName{}; // zero-terminated inside the field when the server terminates it
    BYTE byJob = 0;
    BYTE byLevel = 0;
    DWORD dwPlayMinutes = 0;
    BYTE byST = 0;
    BYTE byHT = 0;
    BYTE byDX = 0;
    BYTE byIQ = 0;
    WORD wMainPart = 0;
    BYTE bChangeName = 0;
    WORD wHairPart = 0;
    WORD wAccePart = 0;
    std::array<BYTE, 12> abyUnused{};
    DWORD lAddr = 0; // IPv4, first octet in the lowest byte
    WORD wPort = 0;
    BYTE byReserved = 0;

    void Read(std::span<const BYTE, c_size> bytes);
    std::array<BYTE, c_size> Write() const;
};
