#pragma once
// What the runtime's handles hold. Only the runtime's own files include this.
#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/Granny.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct granny_mesh_data
{
    const granny_data_type_definition* VertexType = nullptr;
    granny_int32 VertexCount = 0;
    granny_int32 IndexCount = 0;
    uint32_t VertexSection = 0;
    uint32_t IndexSection = 0;
    uint32_t GroupSection = 0;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    std::vector<granny_tri_material_group> Groups;
};

struct granny_position_key
{
    float Time;
    D3DXVECTOR3 Value;
};

struct granny_orientation_key
{
    float Time;
    D3DXQUATERNION Value;
};

struct granny_track
{
    std::string BoneName;
    uint32_t PositionSection = 0;
    uint32_t OrientationSection = 0;
    std::vector<granny_position_key> PositionKeys;
    std::vector<granny_orientation_key> OrientationKeys;
};

namespace granny
{
// A number no other animation data ever gets, copies included, so a binding cached under it cannot be taken for data
// that later reuses the same address.
struct SSerial
{
    uint64_t Value = Next();

    SSerial() = default;
    SSerial(const SSerial&) : Value(Next()) {}
    SSerial& operator=(const SSerial&)
    {
        Value = Next();
        return *this;
    }

private:
    static uint64_t Next();
};
} // namespace granny

struct granny_animation_data
{
    std::vector<granny_track> Tracks;
    granny::SSerial Serial;
};

struct granny_local_pose
{
    std::vector<granny_transform> Transforms;
};

struct granny_world_pose
{
    std::vector<D3DXMATRIX> World;
    std::vector<D3DXMATRIX> Composite;
};

struct granny_mesh_binding
{
    std::vector<granny_int32> ToBoneIndices;
};

struct granny_mesh_deformer
{
    granny_deformation_type Mode = GrannyDeformPositionNormal;
    int InStride = 0;
    int InPosition = -1;
    int InNormal = -1;
    int InCoordinates = -1;
    int InWeights = -1;
    int InBones = -1;
    int OutStride = 0;
    int OutPosition = -1;
    int OutNormal = -1;
    int OutCoordinates = -1;
};

struct granny_model_instance
{
    const granny_model* Model = nullptr;
    float Clock = 0.0f;
    std::vector<uint32_t> Controls; // slots of the control table, in start order
    // The track of each bone for the animation data played last (0: none yet), so that playing it again, as a
    // looping motion queued anew does, neither matches names nor allocates.
    uint64_t BoundSerial = 0;
    std::shared_ptr<const std::vector<int>> BoundTrackOfBone;
};

namespace granny
{
// Formats a line and hands it to the installed log callback.
void Log(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));

bool NamesEqualNoCase(std::string_view a, std::string_view b);

// Layout members.
int MemberSize(const granny_data_type_definition& member);
// The member of that name (ASCII case ignored) and its byte offset; null when absent.
const granny_data_type_definition* FindMember(const granny_data_type_definition* pType, std::string_view name,
                                              int* piOffset);
void ConvertObject(const granny_data_type_definition* pSourceType, const void* pvSource,
                   const granny_data_type_definition* pDestType, void* pvDest);

// The static layouts of mesh vertices: rigid or deformable, with one or two coordinate pairs.
const granny_data_type_definition* MeshVertexType(bool bDeformable, bool bSecondCoordinates);

D3DXMATRIX TransformMatrix(const granny_transform& transform);
} // namespace granny

struct granny_ease_curve
{
    bool Set = false;
    float Start = 0.0f;
    float End = 0.0f;
    float Weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct granny_control_state
{
    granny_model_instance* Instance = nullptr;
    const granny_animation* Animation = nullptr;
    // Per bone of the instance's skeleton, -1 without a track; shared by the instance's controls of the same
    // animation data, null when the animation has none.
    std::shared_ptr<const std::vector<int>> TrackOfBone;
    float Start = 0.0f;
    float Speed = 1.0f;
    float Offset = 0.0f; // added to the raw local clock by GrannySetControlRawLocalClock
    int LoopCount = 1;
    bool EaseIn = false;
    bool EaseOut = false;
    granny_ease_curve EaseInCurve;
    granny_ease_curve EaseOutCurve;
    float CompleteAt = 0.0f;
    bool HasCompleteAt = false;
    bool FreeOnceUnused = false;
};

namespace granny
{
// The live control of a slot of the table (model instances list their controls by slot).
granny_control_state& ControlOfSlot(uint32_t uSlot);

float RawClock(const granny_control_state& control, float fModelClock);
float Weight(const granny_control_state& control, float fModelClock);
bool IsComplete(const granny_control_state& control, float fModelClock);
// The time within the animation for a raw local clock: looped, held at the end once the loops are done.
float AnimationTime(const granny_control_state& control, float fRawClock);
} // namespace granny
