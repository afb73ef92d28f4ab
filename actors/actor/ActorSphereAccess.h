#pragma once
// Walks the spheres of a list of collision point instances, whether the list holds the spheres or points at them.
#include "actors/actor/ActorInstance.h"

namespace actorspheres
{
inline SDynamicSphere* SphereOf(SDynamicSphere* pSphere)
{
    return pSphere;
}

inline SDynamicSphere* SphereOf(SDynamicSphere& rSphere)
{
    return &rSphere;
}

inline const SDynamicSphere* SphereOf(const SDynamicSphere* c_pSphere)
{
    return c_pSphere;
}

inline const SDynamicSphere* SphereOf(const SDynamicSphere& c_rSphere)
{
    return &c_rSphere;
}

// Calls onSphere(index of the sphere in its instance, sphere) for every sphere the instance has.
template <typename TInstance, typename FSphere>
void ForEachSphereOf(TInstance& rInstance, FSphere onSphere)
{
    for (size_t i = 0; i < rInstance.SphereInstanceVector.size(); ++i)
        if (auto* pSphere = SphereOf(rInstance.SphereInstanceVector[i]))
            onSphere(i, *pSphere);
}

// The same over every instance of the list; stops at the first sphere for which onSphere answers true.
template <typename TList, typename FSphere>
bool AnySphere(TList& rList, FSphere onSphere)
{
    for (auto& rInstance : rList)
        for (auto& rEntry : rInstance.SphereInstanceVector)
            if (auto* pSphere = SphereOf(rEntry); pSphere && onSphere(*pSphere))
                return true;
    return false;
}
} // namespace actorspheres
