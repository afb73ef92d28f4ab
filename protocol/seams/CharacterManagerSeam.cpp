/*
 * Passes the guild mark refresh on to the character manager, and does nothing while there is no
 * instance.
 */
#include "characters/manager/PythonCharacterManager.h"
#include "protocol/seams/ProtocolSeams.h"

void ICharacterManagerSeam::RefreshAllGuildMark()
{
    if (CPythonCharacterManager* pManager = CPythonCharacterManager::InstancePtr())
        pManager->RefreshAllGuildMark();
}
