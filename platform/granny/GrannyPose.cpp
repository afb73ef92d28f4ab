// Poses: sampling the controls of a model instance, world and composite matrices, and root motion.
#include "platform/granny/GrannyInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// One contributing control with its weight and local time, worked out once per sampling call and
// reused for every bone. The control pointer is borrowed and used only during that call.
struct SActive
{
    const granny_control_state* control;
    float weight;
    float time;
};

// The value at a time: the first or last key outside them, else between the two keys around it.
template <typename TKey, typename TValue, typename FBlend>
TValue KeyAt(const std::vector<TKey>& keys, float fTime, const TValue& rest, FBlend blend)
{
    // A track without keys leaves the value at rest.
    if (keys.empty())
        return rest;
    // Finds the first key later than fTime, so the keys must be sorted by time. With keys at 0, 1
    // and 2 and a time of 1 it stops at key 2; the blend then starts from key 1 with a fraction of
    // 0 and gives that key exactly.
    const auto it =
        std::upper_bound(keys.begin(), keys.end(), fTime, [](float t, const TKey& key) { return t < key.Time; });
    if (it == keys.begin())
        return keys.front().Value;
    if (it == keys.end())
        return keys.back().Value;
    const TKey& a = *(it - 1);
    // The divisor can't be zero here, since a.Time <= fTime < it->Time.
    return blend(a.Value, it->Value, (fTime - a.Time) / (it->Time - a.Time));
}

D3DXVECTOR3 PositionAt(const granny_track& track, float fTime, const D3DXVECTOR3& rest)
{
    return KeyAt(track.PositionKeys, fTime, rest,
                 [](const D3DXVECTOR3& a, const D3DXVECTOR3& b, float s) { return a + (b - a) * s; });
}

D3DXQUATERNION OrientationAt(const granny_track& track, float fTime, const D3DXQUATERNION& rest)
{
    return KeyAt(track.OrientationKeys, fTime, rest,
                 [](const D3DXQUATERNION& a, const D3DXQUATERNION& b, float s)
                 {
                     D3DXQUATERNION q;
                     // Spherical interpolation keeps the result a rotation, which a plain
                     // per-component blend would not.
                     D3DXQuaternionSlerp(&q, &a, &b, s);
                     return q;
                 });
}

// Null means the animation doesn't move this bone: there is no bone map, the bone lies beyond it,
// its entry is negative, or the animation has no data. Callers then use the rest pose or skip the
// control.
const granny_track* TrackOf(const granny_control_state& control, int iBone)
{
    const std::vector<int>* pTrackOfBone = control.TrackOfBone.get();
    if (!pTrackOfBone || size_t(iBone) >= pTrackOfBone->size() || (*pTrackOfBone)[size_t(iBone)] < 0)
        return nullptr;
    const granny_animation_data* pData = control.Animation->Data;
    return pData ? &pData->Tracks[size_t((*pTrackOfBone)[size_t(iBone)])] : nullptr;
}

bool Accumulates(const granny_control_state& control)
{
    return (control.Animation->Flags & GrannyAccumulateRootMotion) != 0;
}

// The root position over the raw local clock with every finished loop's displacement added, so that a difference
// of two clocks is the distance travelled between them, across loop ends.
D3DXVECTOR3 UnwrappedRoot(const granny_control_state& control, const granny_track& track, float fRaw,
                          const D3DXVECTOR3& rest)
{
    const float fDuration = control.Animation->Duration;
    fRaw = std::max(fRaw, 0.0f);
    // A finite loop count caps the clock, so travel stops once the last loop ends; a count of 0 or
    // less sets no cap.
    if (control.LoopCount > 0)
        fRaw = std::min(fRaw, float(control.LoopCount) * fDuration);
    // Guards the division below and keeps an infinite clock out of floor; the root then stays at
    // its start.
    if (fDuration <= 0.0f || !std::isfinite(fRaw))
        return PositionAt(track, 0.0f, rest);
    const float fLoops = std::floor(fRaw / fDuration);
    const D3DXVECTOR3 perLoop = PositionAt(track, fDuration, rest) - PositionAt(track, 0.0f, rest);
    // Take a duration of 2 with the root going from 0 to 3 at even speed. A clock of 5 is 2 full
    // loops plus 1 second, so the result is 2 * 3 + 1.5 = 7.5.
    return perLoop * fLoops + PositionAt(track, fRaw - fLoops * fDuration, rest);
}
} // namespace

granny_local_pose* GrannyNewLocalPose(granny_int32 BoneCount)
{
    if (BoneCount < 0)
        return nullptr;
    auto* pPose = new granny_local_pose;
    // Starts each bone at the identity: zero position and the quaternion (0, 0, 0, 1).
    pPose->Transforms.resize(size_t(BoneCount), granny_transform{{0, 0, 0}, {0, 0, 0, 1}});
    return pPose;
}

void GrannyFreeLocalPose(granny_local_pose* LocalPose)
{
    delete LocalPose;
}

granny_world_pose* GrannyNewWorldPose(granny_int32 BoneCount)
{
    if (BoneCount < 0)
        return nullptr;
    auto* pPose = new granny_world_pose;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Both arrays get the same length here, which lets the sampling code check only World. The
    // identity makes matrices usable before the first sample.
    pPose->World.assign(size_t(BoneCount), identity);
    pPose->Composite.assign(size_t(BoneCount), identity);
    return pPose;
}

void GrannyFreeWorldPose(granny_world_pose* WorldPose)
{
    delete WorldPose;
}

// Gives a pointer to the 16 floats inside the pose, valid until the pose is freed; later sampling
// changes the values behind it.
granny_real32* GrannyGetWorldPose4x4(granny_world_pose* WorldPose, granny_int32 BoneIndex)
{
    if (!WorldPose || BoneIndex < 0 || size_t(BoneIndex) >= WorldPose->World.size())
        return nullptr;
    return WorldPose->World[size_t(BoneIndex)];
}

granny_real32* GrannyGetWorldPoseComposite4x4(granny_world_pose* WorldPose, granny_int32 BoneIndex)
{
    if (!WorldPose || BoneIndex < 0 || size_t(BoneIndex) >= WorldPose->Composite.size())
        return nullptr;
    return WorldPose->Composite[size_t(BoneIndex)];
}

// The composites lie one after another, 16 floats per bone, the arrangement GrannyDeformVertices
// reads its matrices in.
granny_real32* GrannyGetWorldPoseComposite4x4Array(granny_world_pose* WorldPose)
{
    if (!WorldPose || WorldPose->Composite.empty())
        return nullptr;
    return WorldPose->Composite[0];
}

// Blends the active controls into a local pose, then chains it down the skeleton into world and
// composite matrices. Each bone is finished in one pass, so a parent's world matrix must be ready
// before its child's.
void GrannySampleModelAnimationsAccelerated(granny_model_instance* ModelInstance, granny_int32 BoneCount,
                                            const granny_real32* Offset4x4, granny_local_pose* LocalPose,
                                            granny_world_pose* WorldPose)
{
    if (!ModelInstance || !LocalPose || !WorldPose)
        return;
    const granny_skeleton& skeleton = *ModelInstance->Model->Skeleton;
    // The smallest of the four sizes limits the work, so a pose shorter than the skeleton is
    // filled only as far as it reaches.
    const int n =
        std::min({BoneCount, skeleton.BoneCount, int(LocalPose->Transforms.size()), int(WorldPose->World.size())});
    if (n <= 0)
        return;

    // Static so its capacity is reused between calls instead of allocated each time. It is shared,
    // so two calls must not run at the same time.
    static std::vector<SActive> s_active;
    s_active.clear();
    const float fClock = ModelInstance->Clock;
    for (uint32_t uSlot : ModelInstance->Controls)
    {
        const granny_control_state& control = granny::ControlOfSlot(uSlot);
        const float fWeight = granny::Weight(control, fClock);
        if (fWeight > 0.0f)
            s_active.push_back({&control, fWeight, granny::AnimationTime(control, granny::RawClock(control, fClock))});
    }

    for (int b = 0; b < n; ++b)
    {
        const granny_bone& bone = skeleton.Bones[b];
        const D3DXVECTOR3 restPosition(bone.LocalTransform.Position);
        const D3DXQUATERNION restOrientation(bone.LocalTransform.Orientation);
        D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
        D3DXQUATERNION orientation(0.0f, 0.0f, 0.0f, 0.0f);
        float fTotal = 0.0f;
        for (const SActive& active : s_active)
        {
            const granny_track* pTrack = TrackOf(*active.control, b);
            // A control without a track for this bone still adds the rest pose with its full
            // weight, pulling the blend towards rest.
            D3DXVECTOR3 p = restPosition;
            D3DXQUATERNION q = restOrientation;
            if (pTrack)
            {
                // An accumulating animation leaves its root where it starts; the travel goes to the model matrix.
                const bool bHeldRoot = b == 0 && Accumulates(*active.control);
                p = PositionAt(*pTrack, bHeldRoot ? 0.0f : active.time, restPosition);
                // Only the position of an accumulating root is held; its rotation still follows
                // the animation.
                q = OrientationAt(*pTrack, active.time, restOrientation);
            }
            // q and -q are the same rotation, but adding opposite signs would cancel out. Each
            // quaternion is flipped to the side of the sum so far; the first has nothing to
            // compare with.
            if (fTotal > 0.0f && D3DXQuaternionDot(&q, &orientation) < 0.0f)
                q = -q;
            position += p * active.weight;
            orientation = orientation + q * active.weight;
            fTotal += active.weight;
        }
        granny_transform& local = LocalPose->Transforms[size_t(b)];
        if (fTotal > 0.0f)
        {
            // Weights need not add up to 1: positions 0 and 4 with weights 1 and 3 give 12 / 3 + 0
            // over a total of 4, that is 3.
            position /= fTotal;
            // The summed quaternion is brought back to unit length, which also removes the total
            // weight.
            D3DXQuaternionNormalize(&orientation, &orientation);
        }
        else
        {
            position = restPosition;
            orientation = restOrientation;
        }
        std::memcpy(local.Position, &position.x, sizeof(local.Position));
        std::memcpy(local.Orientation, &orientation.x, sizeof(local.Orientation));

        const D3DXMATRIX matrix = granny::TransformMatrix(local);
        D3DXMATRIX& world = WorldPose->World[size_t(b)];
        // Reads the parent's matrix from this same pass, so a parent must have a lower index than
        // its children. The offset matrix enters only at bones without a parent and reaches the
        // others through them.
        if (bone.ParentIndex >= 0)
            world = matrix * WorldPose->World[size_t(bone.ParentIndex)];
        else if (Offset4x4)
            world = matrix * D3DXMATRIX(Offset4x4);
        else
            world = matrix;
        // Takes a vertex from the mesh's rest placement into the bone's space, then out to where
        // the bone is now; this is the matrix skinning needs.
        WorldPose->Composite[size_t(b)] = D3DXMATRIX(bone.InverseWorld4x4) * world;
    }
}

// Counts all contributing controls, even past MaxCount, so a caller can pass null to learn the
// size first. At most MaxCount entries are written.
granny_int32 GrannyGetSampledControls(const granny_model_instance* ModelInstance, granny_sampled_control* Controls,
                                      granny_int32 MaxCount)
{
    if (!ModelInstance)
        return 0;
    granny_int32 iCount = 0;
    const float fClock = ModelInstance->Clock;
    for (uint32_t uSlot : ModelInstance->Controls)
    {
        const granny_control_state& control = granny::ControlOfSlot(uSlot);
        const float fWeight = granny::Weight(control, fClock);
        // Written as a negation so that a NaN weight is skipped too.
        if (!(fWeight > 0.0f))
            continue;
        if (Controls && iCount < MaxCount)
            Controls[iCount] = {control.Animation, granny::AnimationTime(control, granny::RawClock(control, fClock)),
                                fWeight};
        ++iCount;
    }
    return iCount;
}

void GrannyUpdateModelMatrix(granny_model_instance* ModelInstance, granny_real32 SecondsElapsed,
                             const granny_real32* ModelMatrix4x4, granny_real32* DestMatrix4x4)
{
    if (!ModelMatrix4x4 || !DestMatrix4x4)
        return;
    // Works on a copy, so source and destination may be the same buffer.
    D3DXMATRIX matrix(ModelMatrix4x4);
    if (ModelInstance && std::isfinite(SecondsElapsed) && ModelInstance->Model->Skeleton->BoneCount > 0)
    {
        const granny_bone& root = ModelInstance->Model->Skeleton->Bones[0];
        const D3DXVECTOR3 rest(root.LocalTransform.Position);
        const float fClock = ModelInstance->Clock;
        D3DXVECTOR3 travel(0.0f, 0.0f, 0.0f);
        float fTotal = 0.0f;
        for (uint32_t uSlot : ModelInstance->Controls)
        {
            const granny_control_state& control = granny::ControlOfSlot(uSlot);
            const float fWeight = granny::Weight(control, fClock);
            if (fWeight <= 0.0f)
                continue;
            // Added before the track test on purpose: a control that doesn't accumulate still
            // dilutes the travel. One that travels 4 blended equally with one that stands still
            // moves the model by 2.
            fTotal += fWeight;
            const granny_track* pTrack = TrackOf(control, 0);
            if (!pTrack || !Accumulates(control))
                continue;
            const D3DXVECTOR3 to = UnwrappedRoot(control, *pTrack, granny::RawClock(control, fClock), rest);
            // The step is the one ending at the current clock, so the instance's clock must
            // already have been advanced by SecondsElapsed.
            const D3DXVECTOR3 from =
                UnwrappedRoot(control, *pTrack, granny::RawClock(control, fClock - SecondsElapsed), rest);
            travel += (to - from) * fWeight;
        }
        if (fTotal > 0.0f)
        {
            travel /= fTotal;
            D3DXVECTOR3 turned;
            // Turns the travel from model space into the matrix's space without its translation;
            // any scale in the matrix applies to the distance as well.
            D3DXVec3TransformNormal(&turned, &travel, &matrix);
            matrix._41 += turned.x;
            matrix._42 += turned.y;
            matrix._43 += turned.z;
        }
    }
    std::memcpy(DestMatrix4x4, static_cast<const float*>(matrix), sizeof(float) * 16);
}
