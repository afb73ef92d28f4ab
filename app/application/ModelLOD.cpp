/*
 * Looks the control up at each call; without one, nothing happens.
 */
#include "app/application/ModelLOD.h"

void SetModelMinLODMode(bool isEnable)
{
    if (auto* pControl = IModelLODControl::InstancePtr())
        pControl->SetMinLODMode(isEnable);
}
