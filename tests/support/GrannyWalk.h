/*
 * Walks from a file down through its textures, materials, animations and models, and from each
 * model down to its meshes, throwing away what it reads. A model is instantiated, animated and
 * sampled first, because its meshes are then skinned with the world pose that sampling left
 * behind. Wrong indices trap on the spot; other bad accesses are left for the sanitizers to catch.
 */
#pragma once
// Touches everything a model file offers through the runtime, the way the model layer does: names, materials,
// meshes copied and skinned, every model instantiated, posed by every animation and moved by root motion. Used on
// hostile files: under the sanitizers any access outside what the runtime handed out stops the run.
#include "platform/granny/Granny.h"

#include <cstring>
#include <vector>

namespace testsupport
{
// strlen reads up to the terminator, so a name that runs off its memory is noticed; a null name
// counts as length 0.
inline size_t TouchText(const char* c_szText)
{
    return c_szText ? std::strlen(c_szText) : 0;
}

inline void WalkMaterial(const granny_material& material)
{
    TouchText(material.Name);
    for (int m = 0; m < material.MapCount; ++m)
        TouchText(material.Maps[m].Usage), TouchText(material.Maps[m].Material->Name);
    for (int type : {2, 5})
        if (const granny_texture* pTexture = GrannyGetMaterialTextureByType(&material, type))
            TouchText(pTexture->FromFileName);
    granny_variant member;
    // The member is looked up by name in data whose layout the file itself describes, so the
    // conversion below has to cope with whatever type is found.
    if (GrannyFindMatchingMember(material.ExtendedData.Type, material.ExtendedData.Object, "Two-sided", &member))
    {
        // The end member closes the list; the single int32 before it matches the size of iValue,
        // which the conversion writes.
        static const granny_data_type_definition c_int[] = {{GrannyInt32Member, "Two-sided", nullptr, 1, 0},
                                                            {GrannyEndMember, nullptr, nullptr, 0, 0}};
        granny_int32 iValue = 0;
        GrannyConvertSingleObject(member.Type, member.Object, c_int, &iValue);
    }
}

// pPose must already be sampled for this skeleton, since deforming reads its composite matrices.
inline void WalkMesh(const granny_mesh& mesh, const granny_skeleton& skeleton, granny_world_pose* pPose)
{
    TouchText(mesh.Name);
    const int iVertices = GrannyGetMeshVertexCount(&mesh);
    std::vector<granny_pnt332_vertex> pnt(static_cast<size_t>(iVertices));
    std::vector<granny_pntt3322_vertex> pntt(static_cast<size_t>(iVertices));
    GrannyCopyMeshVertices(&mesh, GrannyPNT332VertexType, pnt.data());
    GrannyCopyMeshVertices(&mesh, GrannyPNTT3322VertexType, pntt.data());
    // Two bytes per index, matching the size passed to the copy below.
    std::vector<uint16_t> indices(size_t(GrannyGetMeshIndexCount(&mesh)));
    GrannyCopyMeshIndices(&mesh, 2, indices.data());
    const granny_tri_material_group* pGroups = GrannyGetMeshTriangleGroups(&mesh);
    for (int g = 0; g < GrannyGetMeshTriangleGroupCount(&mesh); ++g)
    {
        // Groups count in triangles, the buffer in indices: TriFirst 4 with TriCount 2 checks
        // entries 12 to 17. An index equal to the vertex count is already one too far.
        for (int i = 0; i < pGroups[g].TriCount * 3; ++i)
            if (indices[size_t(pGroups[g].TriFirst * 3 + i)] >= iVertices)
                __builtin_trap();
        if (pGroups[g].MaterialIndex < mesh.MaterialBindingCount)
            TouchText(mesh.MaterialBindings[pGroups[g].MaterialIndex].Material->Name);
    }
    for (int b = 0; b < mesh.BoneBindingCount; ++b)
        TouchText(mesh.BoneBindings[b].BoneName);

    granny_mesh_binding* pBinding = GrannyNewMeshBinding(&mesh, &skeleton, &skeleton);
    const granny_int32* pBones = GrannyGetMeshBindingToBoneIndices(pBinding);
    // These indices pick matrices out of the pose's composite array, so each must name a bone of
    // the skeleton before the deformer uses them.
    for (int b = 0; b < mesh.BoneBindingCount; ++b)
        if (pBones[b] < 0 || pBones[b] >= skeleton.BoneCount)
            __builtin_trap();
    if (!GrannyMeshIsRigid(&mesh))
    {
        granny_mesh_deformer* pDeformer =
            GrannyNewMeshDeformer(GrannyGetMeshVertexType(&mesh), GrannyPNT332VertexType, GrannyDeformPositionNormal);
        GrannyDeformVertices(pDeformer, pBones, GrannyGetWorldPoseComposite4x4Array(pPose), iVertices,
                             GrannyGetMeshVertices(&mesh), pnt.data());
        GrannyFreeMeshDeformer(pDeformer);
    }
    // Freed last, as pBones was obtained from the binding and the deformer reads it.
    GrannyFreeMeshBinding(pBinding);
}

inline void WalkModel(const granny_model& model, const granny_file_info& info)
{
    TouchText(model.Name);
    granny_model_instance* pInstance = GrannyInstantiateModel(&model);
    const granny_skeleton& skeleton = *GrannyGetSourceSkeleton(pInstance);
    for (int b = 0; b < skeleton.BoneCount; ++b)
        TouchText(skeleton.Bones[b].Name);
    granny_local_pose* pLocal = GrannyNewLocalPose(skeleton.BoneCount);
    granny_world_pose* pWorld = GrannyNewWorldPose(skeleton.BoneCount);
    for (int a = 0; a < info.AnimationCount; ++a)
    {
        granny_control* pControl = GrannyPlayControlledAnimation(0.0f, info.Animations[a], pInstance);
        // Even animations get a loop count of 0 and odd ones 1, so both settings are played. The
        // control is then left to the runtime to free.
        GrannySetControlLoopCount(pControl, a % 2);
        GrannyFreeControlOnceUnused(pControl);
    }
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The last clock lies far beyond the others, to sample long after the start. The matrix is
    // both input and output of the update, so root motion builds up from step to step.
    for (float fClock : {0.0f, 0.4f, 1.7f, 1e6f})
    {
        GrannySetModelClock(pInstance, fClock);
        GrannySampleModelAnimationsAccelerated(pInstance, skeleton.BoneCount, matrix, pLocal, pWorld);
        GrannyUpdateModelMatrix(pInstance, 0.3f, matrix, matrix);
        GrannyFreeCompletedModelControls(pInstance);
    }
    // pWorld now holds the pose of the last clock value.
    for (int m = 0; m < model.MeshBindingCount; ++m)
        WalkMesh(*model.MeshBindings[m].Mesh, skeleton, pWorld);
    GrannyFreeWorldPose(pWorld);
    GrannyFreeLocalPose(pLocal);
    GrannyFreeModelInstance(pInstance);
}

inline void WalkModelFile(granny_file* pFile)
{
    const granny_file_info& info = *GrannyGetFileInfo(pFile);
    // Sections are freed at the end of each pass, so the first reads the file whole, the second
    // reads without them and then asks for the same sections to be freed again.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int i = 0; i < info.TextureCount; ++i)
            TouchText(info.Textures[i]->FromFileName);
        for (int i = 0; i < info.MaterialCount; ++i)
            WalkMaterial(*info.Materials[i]);
        for (int i = 0; i < info.AnimationCount; ++i)
            TouchText(info.Animations[i]->Name);
        for (int i = 0; i < info.ModelCount; ++i)
            WalkModel(*info.Models[i], info);
        // Again with what the model build frees gone.
        for (int section : {1, 2, 4, 5})
            GrannyFreeFileSection(pFile, section);
    }
}
} // namespace testsupport
