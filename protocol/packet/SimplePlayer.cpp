/*
 * Converts one character slot between its 65 packed bytes and the struct. Read and Write use the
 * same fixed offsets, so a change to one must be made in the other. Going field by field keeps the
 * struct's padding out of the wire format.
 */
#include "protocol/packet/SimplePlayer.h"

#include "protocol/packet/WireFields.h"

#include <algorithm>

void SSimplePlayer::Read(std::span<const BYTE, c_size> bytes)
{
    dwID = LoadLE32(&bytes[0]);
    // The name fills bytes 4 to 28 and is copied whole, so it may lack a terminating zero.
    std::copy_n(bytes.begin() + 4, c_nameSize, szName.begin());
    byJob = bytes[29];
    byLevel = bytes[30];
    dwPlayMinutes = LoadLE32(&bytes[31]);
    byST = bytes[35];
    byHT = bytes[36];
    byDX = bytes[37];
    byIQ = bytes[38];
    wMainPart = LoadLE16(&bytes[39]);
    bChangeName = bytes[41];
    wHairPart = LoadLE16(&bytes[42]);
    wAccePart = LoadLE16(&bytes[44]);
    // These 12 bytes, 46 to 57, are kept so that Write gives back what Read took.
    std::copy_n(bytes.begin() + 46, abyUnused.size(), abyUnused.begin());
    lAddr = LoadLE32(&bytes[58]);
    wPort = LoadLE16(&bytes[62]);
    byReserved = bytes[64];
}

std::array<BYTE, SSimplePlayer::c_size> SSimplePlayer::Write() const
{
    std::array<BYTE, c_size> bytes{};
    StoreLE32(&bytes[0], dwID);
    std::copy_n(szName.begin(), c_nameSize, bytes.begin() + 4);
    bytes[29] = byJob;
    bytes[30] = byLevel;
    StoreLE32(&bytes[31], dwPlayMinutes);
    bytes[35] = byST;
    bytes[36] = byHT;
    bytes[37] = byDX;
    bytes[38] = byIQ;
    StoreLE16(&bytes[39], wMainPart);
    bytes[41] = bChangeName;
    StoreLE16(&bytes[42], wHairPart);
    StoreLE16(&bytes[44], wAccePart);
    std::copy_n(abyUnused.begin(), abyUnused.size(), bytes.begin() + 46);
    StoreLE32(&bytes[58], lAddr);
    StoreLE16(&bytes[62], wPort);
    bytes[64] = byReserved;
    return bytes;
}
