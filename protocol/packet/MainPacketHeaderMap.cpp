/*
 * Fills the table that tells the game stream how long each incoming packet is. The sizes stand in
 * one constant list, and the constructor walks it once, handing each row to Set of the base class.
 * The map is therefore complete as soon as it is constructed and needs no further call. A packet
 * whose layout changes must have its row changed too, or the stream would cut the following bytes
 * at the wrong place.
 */
#include "protocol/packet/MainPacketHeaderMap.h"

#include <array>

namespace
{
// One row of the list; isDynamic decides how size is to be understood.
struct SRow
{
    int header;
    int size; // fixed packets: the whole packet; length-field packets: the head before their data
    bool isDynamic;
};

// Rows stand in ascending header order, each header once, with gaps such as 12 and 33 that get no
// entry. Fixed sizes must agree with the record types: 13 for header 255 is
// SPacketHandshake::c_size, and 261 for header 251 is SPacketKeyAgreement::c_size. The array
// length is deduced, so adding a row needs no count.
constexpr auto c_akRows = std::to_array<SRow>({
    {1, 35, false},   {2, 5, false},    {3, 24, false},    {4, 9, true},      {5, 3, true},      {6, 255, false},
    {7, 10, false},   {8, 67, false},   {9, 2, false},     {10, 2, false},    {11, 1, false},    {13, 5, false},
    {14, 5, false},   {15, 45, false},  {16, 1021, false}, {17, 17, false},   {18, 7, false},    {19, 37, false},
    {20, 66, false},  {21, 75, false},  {22, 16, false},   {25, 62, false},   {26, 21, false},   {27, 5, false},
    {28, 4, false},   {29, 2, false},   {30, 3, false},    {31, 30, false},   {32, 337, false},  {34, 29, true},
    {36, 11, false},  {38, 4, true},    {39, 38, false},   {40, 3, true},     {41, 10, false},   {42, 71, false},
    {43, 6, false},   {44, 1, false},   {45, 6, true},     {46, 74, false},   {61, 18, false},   {62, 9, false},
    {63, 6, false},   {65, 15, false},  {69, 17, false},   {70, 10, false},   {71, 17, false},   {72, 256, false},
    {73, 2, false},   {74, 4, true},    {75, 4, true},     {76, 1531, false}, {77, 5, false},    {78, 30, false},
    {79, 21, false},  {80, 5, false},   {81, 6, true},     {82, 1, false},    {83, 2, false},    {84, 5, false},
    {85, 75, false},  {86, 2, false},   {87, 1, false},    {88, 2, false},    {89, 7, false},    {90, 2, false},
    {91, 9, false},   {92, 9, false},   {95, 59, false},   {99, 687, false},  {106, 5, false},   {107, 30, false},
    {110, 4, true},   {111, 6, false},  {112, 2, false},   {113, 46, false},  {114, 6, false},   {115, 5, true},
    {116, 9, false},  {117, 37, false}, {118, 5, false},   {119, 60, false},  {120, 82, false},  {121, 2, false},
    {122, 2, false},  {123, 13, false}, {124, 5, false},   {125, 43, false},  {126, 22, false},  {127, 6, false},
    {128, 75, false}, {129, 2, false},  {130, 3, true},    {131, 27, false},  {132, 2, false},   {134, 10, false},
    {135, 10, false}, {136, 56, false}, {137, 71, false},  {138, 75, false},  {150, 6, false},   {152, 11, true},
    {153, 11, true},  {154, 37, false}, {201, 10, false},  {202, 1, false},   {203, 130, false}, {208, 133, false},
    {209, 5, false},  {250, 4, false},  {251, 261, false}, {252, 1, false},   {253, 2, false},   {254, 7, false},
    {255, 13, false}, // the handshake, read by the handshake, select and game phases
});
} // namespace

CMainPacketHeaderMap::CMainPacketHeaderMap()
{
    // Row {5, 3, true} registers header 5 with a head of 3 bytes and data after it; row {44, 1,
    // false} registers a packet that is its header byte alone.
    for (const SRow& c_rkRow : c_akRows)
        Set(c_rkRow.header, {c_rkRow.size, c_rkRow.isDynamic});
}
