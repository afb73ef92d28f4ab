// Battle, state only: the hit search joins with the combat rules.
#include "characters/instance/InstanceBase.h"

void CInstanceBase::ProcessAttackHits()
{
}
