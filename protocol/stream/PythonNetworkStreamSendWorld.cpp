// The world requests: the refine of an item, the item chosen in a selection dialog, and the warp the client makes
// alone, without the server.
#include "foundation/base/AbstractApplication.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

#include <array>

namespace
{
constexpr BYTE HEADER_CG_REFINE = 96;
constexpr BYTE HEADER_CG_ITEM_SELECT = 114;
} // namespace

// Three bytes, with the cell and the type each cut to one byte by the parameter types. No error
// text is passed to __SendPacket, here or in SendSelectItemPacket.
bool CPythonNetworkStream::SendRefinePacket(BYTE byCell, BYTE byType)
{
    const std::array<BYTE, 3> abPacket{HEADER_CG_REFINE, byCell, byType};
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendSelectItemPacket(DWORD dwItemCell)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_ITEM_SELECT};
    // The cell is sent as 32 bits, unlike the one-byte cell of the refine request.
    StoreLE32(&abPacket[1], dwItemCell);
    return __SendPacket(abPacket, nullptr);
}

void CPythonNetworkStream::Warp(LONG lGlobalX, LONG lGlobalY)
{
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    if (!pBackground)
        return;
    // The old map state is torn down and set up afresh before the warp; the height query further
    // down relies on the warp having been made.
    pBackground->Destroy();
    pBackground->Initialize();
    pBackground->Warp(DWORD(lGlobalX), DWORD(lGlobalY));
    pBackground->RefreshShadowLevel();

    // The conversion changes its arguments in place, so it works on copies. The background was
    // given global coordinates; the height, the camera centre and the map name take the local
    // ones.
    LONG lLocalX = lGlobalX;
    LONG lLocalY = lGlobalY;
    __GlobalToLocalPosition(lLocalX, lLocalY);
    const float fHeight = pBackground->CMapManager::GetHeight(float(lLocalX), float(lLocalY));
    if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
        pApplication->SetCenterPosition(float(lLocalX), float(lLocalY), fHeight);
    ShowMapName(lLocalX, lLocalY);
}
