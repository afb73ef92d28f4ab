#pragma once
// The model runtime: files of skeletons, meshes, materials and animations, mesh binding and skinning, animation
// controls and poses. It reads only the container described in platform/granny/FORMAT.md.
//
// Records the engine reads directly are plain structs; everything else is an opaque handle. Matrices are 16 floats
// in D3DXMATRIX layout (row vectors, translation in the fourth row). A refused call or file reaches the log callback
// with its reason.
#include <cstdint>

using granny_int32 = int32_t;
using granny_uint32 = uint32_t;
using granny_uint8 = uint8_t;
using granny_real32 = float;
using granny_bool32 = int32_t;

// Layouts: arrays of 32-byte members ended by an unnamed GrannyEndMember.
enum granny_member_type : granny_int32
{
    GrannyEndMember = 0,
    GrannyReal32Member = 1,
    GrannyInt32Member = 2,
    GrannyUInt8Member = 3,
};

struct granny_data_type_definition
{
    granny_member_type Type;
    const char* Name;
    const granny_data_type_definition* ReferenceType; // unused; always null
    granny_int32 ArrayWidth;                          // elements of the member; 0 counts as 1
    granny_int32 Reserved;
};
static_assert(sizeof(granny_data_type_definition) == 32, "layout members are 32 bytes");

// An object of some layout: extended data, or one member of it.
struct granny_variant
{
    const granny_data_type_definition* Type;
    const void* Object;
};

// Position, normal, one coordinate pair: 32 bytes.
struct granny_pnt332_vertex
{
    granny_real32 Position[3];
    granny_real32 Normal[3];
    granny_real32 UV[2];
};
static_assert(sizeof(granny_pnt332_vertex) == 32);
extern const granny_data_type_definition GrannyPNT332VertexType[];

// Position, normal, two coordinate pairs ("TextureCoordinates0", "TextureCoordinates1"): 40 bytes.
struct granny_pntt3322_vertex
{
    granny_real32 Position[3];
    granny_real32 Normal[3];
    granny_real32 UV0[2];
    granny_real32 UV1[2];
};
static_assert(sizeof(granny_pntt3322_vertex) == 40);
extern const granny_data_type_definition GrannyPNTT3322VertexType[];

struct granny_texture
{
    const char* FromFileName;
};

// Texture types a material may carry; the engine uses the diffuse and opacity ones.
enum granny_material_texture_type : granny_int32
{
    GrannyDiffuseColorTexture = 2,
    GrannyOpacityTexture = 5,
};

struct granny_material;

struct granny_material_map
{
    const char* Usage;
    granny_material* Material;
};

struct granny_material_texture
{
    granny_int32 Type;
    granny_texture* Texture;
};

struct granny_material
{
    const char* Name;
    granny_int32 MapCount;
    granny_material_map* Maps;
    granny_int32 TextureCount;
    granny_material_texture* Textures;
    granny_variant ExtendedData; // Int32 and Real32 members by name
};

// Local transform of a bone: position and orientation (x, y, z, w).
struct granny_transform
{
    granny_real32 Position[3];
    granny_real32 Orientation[4];
};

struct granny_bone
{
    const char* Name;
    granny_int32 ParentIndex; // -1 for a root; always below the bone's own index
    granny_transform LocalTransform;
    granny_real32 InverseWorld4x4[16]; // inverse of the bone's world matrix at rest
};

struct granny_skeleton
{
    const char* Name;
    granny_int32 BoneCount;
    granny_bone* Bones;
};

struct granny_material_binding
{
    granny_material* Material;
};

// A bone the mesh is weighted to, with the box of its vertices in that bone's space.
struct granny_bone_binding
{
    const char* BoneName;
    granny_real32 OBBMin[3];
    granny_real32 OBBMax[3];
};

struct granny_tri_material_group
{
    granny_int32 MaterialIndex; // into the mesh's material bindings; may lie past them
    granny_int32 TriFirst;
    granny_int32 TriCount;
};

struct granny_mesh_data; // vertices, indices and groups; reached through the mesh functions

struct granny_mesh
{
    const char* Name;
    granny_int32 MaterialBindingCount;
    granny_material_binding* MaterialBindings;
    granny_int32 BoneBindingCount; // 1 for a rigid mesh
    granny_bone_binding* BoneBindings;
    granny_mesh_data* Data;
};

struct granny_model_mesh_binding
{
    granny_mesh* Mesh;
};

struct granny_model
{
    const char* Name;
    granny_skeleton* Skeleton;
    granny_int32 MeshBindingCount;
    granny_model_mesh_binding* MeshBindings;
};

struct granny_animation_data; // tracks and keys

enum granny_animation_flags : granny_uint32
{
    // The root bone's translation moves the model matrix (GrannyUpdateModelMatrix) instead of the pose.
    GrannyAccumulateRootMotion = 1,
};

struct granny_animation
{
    const char* Name;
    granny_real32 Duration; // seconds of one loop
    granny_uint32 Flags;
    granny_animation_data* Data;
};

struct granny_file_info
{
    granny_int32 TextureCount;
    granny_texture** Textures;
    granny_int32 MaterialCount;
    granny_material** Materials;
    granny_int32 SkeletonCount;
    granny_skeleton** Skeletons;
    granny_int32 MeshCount;
    granny_mesh** Meshes;
    granny_int32 ModelCount;
    granny_model** Models;
    granny_int32 AnimationCount;
    granny_animation** Animations;
};

struct granny_file;
struct granny_model_instance;
struct granny_control; // a handle: never dereferenced, stale once the control is freed
struct granny_mesh_binding;
struct granny_mesh_deformer;
struct granny_local_pose;
struct granny_world_pose;

enum granny_deformation_type : granny_int32
{
    GrannyDeformPosition = 1,
    GrannyDeformPositionNormal = 2,
};

// Files. The bytes are copied; the caller's buffer is needed only during the call. Null for a refused file.
granny_file* GrannyReadEntireFileFromMemory(granny_int32 MemorySize, const void* Memory);
granny_file_info* GrannyGetFileInfo(granny_file* File);
// Releases one section's data; accessors into it answer empty from then on (vertex and index counts stay).
void GrannyFreeFileSection(granny_file* File, granny_int32 SectionIndex);
void GrannyFreeFile(granny_file* File);

// Models.
granny_model_instance* GrannyInstantiateModel(const granny_model* Model);
void GrannyFreeModelInstance(granny_model_instance* ModelInstance); // frees its controls too
granny_skeleton* GrannyGetSourceSkeleton(const granny_model_instance* ModelInstance);
// Names compare without ASCII case.
bool GrannyFindBoneByName(const granny_skeleton* Skeleton, const char* BoneName, granny_int32* BoneIndex);

// Meshes.
bool GrannyMeshIsRigid(const granny_mesh* Mesh);
granny_int32 GrannyGetMeshVertexCount(const granny_mesh* Mesh);
granny_int32 GrannyGetMeshIndexCount(const granny_mesh* Mesh);
const granny_data_type_definition* GrannyGetMeshVertexType(const granny_mesh* Mesh);
const void* GrannyGetMeshVertices(const granny_mesh* Mesh);
// Into any layout, member by name; members the mesh lacks are zero (all zero once the vertices were freed).
void GrannyCopyMeshVertices(const granny_mesh* Mesh, const granny_data_type_definition* VertexType, void* DestVertices);
// BytesPerIndex 2 or 4.
void GrannyCopyMeshIndices(const granny_mesh* Mesh, granny_int32 BytesPerIndex, void* DestIndices);
granny_int32 GrannyGetMeshTriangleGroupCount(const granny_mesh* Mesh);
const granny_tri_material_group* GrannyGetMeshTriangleGroups(const granny_mesh* Mesh);
// Bytes of one object of the layout, walked to its end member.
granny_int32 GrannyGetTotalTypeSize(const granny_data_type_definition* Type);

// Deformation. A binding maps the mesh's bone bindings, by name, to bone indices of the target skeleton.
granny_mesh_binding* GrannyNewMeshBinding(const granny_mesh* Mesh, const granny_skeleton* FromSkeleton,
                                          const granny_skeleton* ToSkeleton);
void GrannyFreeMeshBinding(granny_mesh_binding* Binding);
// One index per bone binding of the mesh.
const granny_int32* GrannyGetMeshBindingToBoneIndices(const granny_mesh_binding* Binding);
granny_mesh_deformer* GrannyNewMeshDeformer(const granny_data_type_definition* InputVertexLayout,
                                            const granny_data_type_definition* OutputVertexLayout,
                                            granny_deformation_type DeformationType);
void GrannyFreeMeshDeformer(granny_mesh_deformer* Deformer);
// Skins VertexCount vertices with up to four weights each: a vertex's bone b uses the matrix
// MatrixBuffer4x4[MatrixIndices[b]]. Positions and normals are transformed; the other members are copied.
void GrannyDeformVertices(const granny_mesh_deformer* Deformer, const granny_int32* MatrixIndices,
                          const granny_real32* MatrixBuffer4x4, granny_int32 VertexCount, const void* SourceVertices,
                          void* DestVertices);

// Poses.
granny_local_pose* GrannyNewLocalPose(granny_int32 BoneCount);
void GrannyFreeLocalPose(granny_local_pose* LocalPose);
granny_world_pose* GrannyNewWorldPose(granny_int32 BoneCount);
void GrannyFreeWorldPose(granny_world_pose* WorldPose);
// Blends every control of the instance by its weight at the model clock into the local pose, then composes the
// world pose; roots are placed by Offset4x4 when given.
void GrannySampleModelAnimationsAccelerated(granny_model_instance* ModelInstance, granny_int32 BoneCount,
                                            const granny_real32* Offset4x4, granny_local_pose* LocalPose,
                                            granny_world_pose* WorldPose);
// Null for a bone index outside the pose.
granny_real32* GrannyGetWorldPose4x4(granny_world_pose* WorldPose, granny_int32 BoneIndex);
// Inverse rest matrix x world matrix of the bone.
granny_real32* GrannyGetWorldPoseComposite4x4(granny_world_pose* WorldPose, granny_int32 BoneIndex);
granny_real32* GrannyGetWorldPoseComposite4x4Array(granny_world_pose* WorldPose);
// Moves the matrix by the root displacement of the accumulating animations over the last SecondsElapsed of the
// model clock (from clock - SecondsElapsed to clock), turned by the matrix. In and out may be the same.
void GrannyUpdateModelMatrix(granny_model_instance* ModelInstance, granny_real32 SecondsElapsed,
                             const granny_real32* ModelMatrix4x4, granny_real32* DestMatrix4x4);

// Controls. A control's raw local clock is (model clock - start) x speed; the loop count 0 loops for ever; a
// finished control holds its last pose. After any of the four free calls freed it, the handle changes nothing and
// reads as complete with zeros.
granny_control* GrannyPlayControlledAnimation(granny_real32 StartTime, const granny_animation* Animation,
                                              granny_model_instance* ModelInstance);
void GrannySetModelClock(granny_model_instance* ModelInstance, granny_real32 NewClock);
// Frees the instance's controls that are complete and were handed over with GrannyFreeControlOnceUnused.
void GrannyFreeCompletedModelControls(granny_model_instance* ModelInstance);
void GrannySetControlSpeed(granny_control* Control, granny_real32 Speed);
granny_real32 GrannyGetControlSpeed(granny_control* Control);
void GrannySetControlLoopCount(granny_control* Control, granny_int32 LoopCount);
granny_int32 GrannyGetControlLoopCount(granny_control* Control);
void GrannySetControlEaseIn(granny_control* Control, bool EaseIn);
void GrannySetControlEaseOut(granny_control* Control, bool EaseOut);
// The weight over [StartSeconds, EndSeconds] of the model clock is the cubic Bezier of the four weights; before the
// span it is the first, after it the last. A control whose curve was never set weighs 1.
void GrannySetControlEaseInCurve(granny_control* Control, granny_real32 StartSeconds, granny_real32 EndSeconds,
                                 granny_real32 StartValue, granny_real32 StartTangent, granny_real32 EndTangent,
                                 granny_real32 EndValue);
void GrannySetControlEaseOutCurve(granny_control* Control, granny_real32 StartSeconds, granny_real32 EndSeconds,
                                  granny_real32 StartValue, granny_real32 StartTangent, granny_real32 EndTangent,
                                  granny_real32 EndValue);
// From that model clock on the control is complete and weighs nothing.
void GrannyCompleteControlAt(granny_control* Control, granny_real32 AtSeconds);
bool GrannyControlIsComplete(granny_control* Control);
bool GrannyFreeControlIfComplete(granny_control* Control);
void GrannyFreeControlOnceUnused(granny_control* Control);
void GrannyFreeControl(granny_control* Control);
granny_real32 GrannyGetControlRawLocalClock(granny_control* Control);
void GrannySetControlRawLocalClock(granny_control* Control, granny_real32 LocalClock);
granny_real32 GrannyGetControlLocalDuration(granny_control* Control);
// What the instance's pose is sampled from at its clock: each control of positive weight, in start order, with its
// animation, the time in it and its weight; up to MaxCount of them written, the count of them returned.
struct granny_sampled_control
{
    const granny_animation* Animation;
    granny_real32 Time;
    granny_real32 Weight;
};
granny_int32 GrannyGetSampledControls(const granny_model_instance* ModelInstance, granny_sampled_control* Controls,
                                      granny_int32 MaxCount);

// Materials.
granny_texture* GrannyGetMaterialTextureByType(const granny_material* Material, granny_int32 Type);
// Finds the member of that name (ASCII case ignored); the result is the layout from that member on, with the object
// from that member on, so converting it by that member's name reads the member.
bool GrannyFindMatchingMember(const granny_data_type_definition* SourceType, const void* SourceObject,
                              const char* DestMemberName, granny_variant* Result);
// Member by name into the destination layout, converting numbers; members the source lacks are zero.
void GrannyConvertSingleObject(const granny_data_type_definition* SourceType, const void* SourceObject,
                               const granny_data_type_definition* DestType, void* DestObject);

// Log.
using granny_log_function = void(const char* Message);
void GrannySetLogCallback(granny_log_function* Callback);

namespace platform
{
// Controls alive in the process. For tests.
int GrannyGetLiveControlCount();
} // namespace platform
