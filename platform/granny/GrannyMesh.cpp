// Mesh accessors, mesh bindings and the skinning deformer.
#include "platform/granny/GrannyInternal.h"

#include <cstring>
#include <set>
#include <utility>

namespace
{
// Takes a null member as a mismatch, so the result of a failed FindMember can be passed straight
// in.
bool IsReal32(const granny_data_type_definition* pMember, int iWidth)
{
    return pMember && pMember->Type == GrannyReal32Member && pMember->ArrayWidth == iWidth;
}

// The offset of a Real32 member of that width, or -1.
int Real32Offset(const granny_data_type_definition* pType, const char* c_szName, int iWidth)
{
    int iOffset = -1;
    const granny_data_type_definition* pMember = granny::FindMember(pType, c_szName, &iOffset);
    // The check is needed even when the name was found, because FindMember sets the offset
    // whatever the type or width. A Position of four floats counts as absent here.
    return IsReal32(pMember, iWidth) ? iOffset : -1;
}

// Three packed floats, 12 bytes, matching a Real32 member of width 3 so that one memcpy moves the
// whole vector.
struct SFloat3
{
    float x, y, z;
};

// Copies instead of casting, since a vertex stride or offset need not suit the alignment of a
// float.
inline SFloat3 Load3(const uint8_t* p)
{
    SFloat3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store3(uint8_t* p, const SFloat3& v)
{
    std::memcpy(p, &v, sizeof(v));
}
} // namespace

// Rigid means exactly one bone binding; a mesh with no bindings is not rigid.
bool GrannyMeshIsRigid(const granny_mesh* Mesh)
{
    return Mesh && Mesh->BoneBindingCount == 1;
}

granny_int32 GrannyGetMeshVertexCount(const granny_mesh* Mesh)
{
    return Mesh && Mesh->Data ? Mesh->Data->VertexCount : 0;
}

granny_int32 GrannyGetMeshIndexCount(const granny_mesh* Mesh)
{
    return Mesh && Mesh->Data ? Mesh->Data->IndexCount : 0;
}

const granny_data_type_definition* GrannyGetMeshVertexType(const granny_mesh* Mesh)
{
    return Mesh && Mesh->Data ? Mesh->Data->VertexType : nullptr;
}

// Returns null for an empty buffer even when the vertex count is above zero.
// GrannyCopyMeshVertices tells those cases apart and fills zeros.
const void* GrannyGetMeshVertices(const granny_mesh* Mesh)
{
    if (!Mesh || !Mesh->Data || Mesh->Data->Vertices.empty())
        return nullptr;
    return Mesh->Data->Vertices.data();
}

// Converts each vertex by member name, so the caller may ask for a layout other than the stored
// one. DestVertices must have room for the vertex count times the size of VertexType.
void GrannyCopyMeshVertices(const granny_mesh* Mesh, const granny_data_type_definition* VertexType, void* DestVertices)
{
    const int iCount = GrannyGetMeshVertexCount(Mesh);
    const int iDestSize = GrannyGetTotalTypeSize(VertexType);
    if (!DestVertices || iCount <= 0 || iDestSize <= 0)
        return;
    auto* pDest = static_cast<uint8_t*>(DestVertices);
    const auto* pSource = static_cast<const uint8_t*>(GrannyGetMeshVertices(Mesh));
    if (!pSource)
    {
        // The mesh declares vertices but holds no data; zeros keep the caller's buffer from
        // staying uninitialised.
        std::memset(pDest, 0, size_t(iCount) * size_t(iDestSize));
        return;
    }
    const granny_data_type_definition* pSourceType = Mesh->Data->VertexType;
    const int iSourceSize = GrannyGetTotalTypeSize(pSourceType);
    // The offsets are computed in size_t, so a large mesh can't overflow an int.
    for (int v = 0; v < iCount; ++v)
        granny::ConvertObject(pSourceType, pSource + size_t(v) * iSourceSize, VertexType,
                              pDest + size_t(v) * iDestSize);
}

// DestIndices must hold the index count times BytesPerIndex. Stored indices are 16 bits wide, so
// the 4-byte form only widens them and the 2-byte form loses nothing.
void GrannyCopyMeshIndices(const granny_mesh* Mesh, granny_int32 BytesPerIndex, void* DestIndices)
{
    const int iCount = GrannyGetMeshIndexCount(Mesh);
    if (!DestIndices || iCount <= 0)
        return;
    if (BytesPerIndex != 2 && BytesPerIndex != 4)
    {
        granny::Log("GrannyCopyMeshIndices: %d bytes per index not supported", BytesPerIndex);
        return;
    }
    const std::vector<uint16_t>& indices = Mesh->Data->Indices;
    auto* pDest = static_cast<uint8_t*>(DestIndices);
    for (int i = 0; i < iCount; ++i)
    {
        // A mesh that declares indices but has none stored yields zeros, which makes degenerate
        // triangles rather than random ones.
        const uint32_t uIndex = indices.empty() ? 0 : indices[i];
        if (BytesPerIndex == 2)
        {
            const uint16_t w = uint16_t(uIndex);
            std::memcpy(pDest + size_t(i) * 2, &w, 2);
        }
        else
            std::memcpy(pDest + size_t(i) * 4, &uIndex, 4);
    }
}

granny_int32 GrannyGetMeshTriangleGroupCount(const granny_mesh* Mesh)
{
    return Mesh && Mesh->Data ? granny_int32(Mesh->Data->Groups.size()) : 0;
}

// Null when there are no groups, in step with the count of 0 from GrannyGetMeshTriangleGroupCount.
const granny_tri_material_group* GrannyGetMeshTriangleGroups(const granny_mesh* Mesh)
{
    if (!Mesh || !Mesh->Data || Mesh->Data->Groups.empty())
        return nullptr;
    return Mesh->Data->Groups.data();
}

// Searches linearly, ignoring ASCII case, and the lowest matching index wins. BoneIndex is written
// only on success; GrannyNewMeshBinding depends on that for its fallback.
bool GrannyFindBoneByName(const granny_skeleton* Skeleton, const char* BoneName, granny_int32* BoneIndex)
{
    if (!Skeleton || !BoneName)
        return false;
    for (granny_int32 i = 0; i < Skeleton->BoneCount; ++i)
        if (granny::NamesEqualNoCase(Skeleton->Bones[i].Name, BoneName))
        {
            if (BoneIndex)
                *BoneIndex = i;
            return true;
        }
    return false;
}

// Maps each bone binding of the mesh to a bone of ToSkeleton by name. Entry b of the result
// belongs to binding b, the order the vertices' bone indices refer to. The caller owns the binding
// and releases it with GrannyFreeMeshBinding.
granny_mesh_binding* GrannyNewMeshBinding(const granny_mesh* Mesh, const granny_skeleton* FromSkeleton,
                                          const granny_skeleton* ToSkeleton)
{
    if (!Mesh || !ToSkeleton)
    {
        granny::Log("GrannyNewMeshBinding: no mesh or skeleton");
        return nullptr;
    }
    auto* pBinding = new granny_mesh_binding;
    // The zeros are the fallback: a failed name search leaves its entry as it is, so it points at
    // bone 0.
    pBinding->ToBoneIndices.resize(size_t(Mesh->BoneBindingCount), 0);
    for (granny_int32 b = 0; b < Mesh->BoneBindingCount; ++b)
    {
        if (GrannyFindBoneByName(ToSkeleton, Mesh->BoneBindings[b].BoneName, &pBinding->ToBoneIndices[size_t(b)]))
            continue;
        // A skeleton that lacks the bone: the vertices follow bone 0. Said once per mesh and skeleton.
        static std::set<std::pair<const void*, const void*>> s_logged;
        // insert reports true only for a new pair, so just the first missing bone of a pair is
        // logged. The cap of 4096 pairs bounds the memory; once it is reached, further misses go
        // unreported.
        if (s_logged.size() < 4096 && s_logged.insert({Mesh, ToSkeleton}).second)
            granny::Log("GrannyNewMeshBinding: skeleton '%s' lacks bone '%s' of mesh '%s'; bone 0 stands in",
                        ToSkeleton->Name, Mesh->BoneBindings[b].BoneName, Mesh->Name);
    }
    return pBinding;
}

void GrannyFreeMeshBinding(granny_mesh_binding* Binding)
{
    delete Binding;
}

// Points into the binding's own array, so it is valid only until the binding is freed.
const granny_int32* GrannyGetMeshBindingToBoneIndices(const granny_mesh_binding* Binding)
{
    return Binding ? Binding->ToBoneIndices.data() : nullptr;
}

// Resolves member names to byte offsets once, so that DeformLoop needs no lookups. An offset of -1
// marks a member that is absent or of the wrong shape. The result belongs to the caller, who frees
// it with GrannyFreeMeshDeformer.
granny_mesh_deformer* GrannyNewMeshDeformer(const granny_data_type_definition* InputVertexLayout,
                                            const granny_data_type_definition* OutputVertexLayout,
                                            granny_deformation_type DeformationType)
{
    if (DeformationType != GrannyDeformPosition && DeformationType != GrannyDeformPositionNormal)
    {
        granny::Log("GrannyNewMeshDeformer: deformation type %d not supported", int(DeformationType));
        return nullptr;
    }
    // Filled in on the stack and copied to the heap at the end, so the rejections below have
    // nothing to release.
    granny_mesh_deformer deformer;
    deformer.Mode = DeformationType;
    deformer.InStride = GrannyGetTotalTypeSize(InputVertexLayout);
    deformer.InPosition = Real32Offset(InputVertexLayout, "Position", 3);
    deformer.InNormal = Real32Offset(InputVertexLayout, "Normal", 3);
    deformer.InCoordinates = Real32Offset(InputVertexLayout, "TextureCoordinates0", 2);
    deformer.InWeights = Real32Offset(InputVertexLayout, "BoneWeights", 4);
    int iBones = -1;
    const granny_data_type_definition* pBones = granny::FindMember(InputVertexLayout, "BoneIndices", &iBones);
    // Exactly four bytes are required because the weighted loop copies four indices per vertex.
    deformer.InBones = (pBones && pBones->Type == GrannyUInt8Member && pBones->ArrayWidth == 4) ? iBones : -1;
    deformer.OutStride = GrannyGetTotalTypeSize(OutputVertexLayout);
    deformer.OutPosition = Real32Offset(OutputVertexLayout, "Position", 3);
    deformer.OutNormal = Real32Offset(OutputVertexLayout, "Normal", 3);
    deformer.OutCoordinates = Real32Offset(OutputVertexLayout, "TextureCoordinates0", 2);
    // Normals and coordinates are optional, positions are not: the loop reads and writes them
    // without testing the offset.
    if (deformer.InPosition < 0 || deformer.OutPosition < 0)
    {
        granny::Log("GrannyNewMeshDeformer: both layouts need a Position of three Real32");
        return nullptr;
    }
    // True when just one of the two is missing. Both missing is fine and selects the unweighted
    // loop. GrannyDeformVertices tests only the weights and counts on the indices being there too.
    if ((deformer.InWeights < 0) != (deformer.InBones < 0))
    {
        granny::Log("GrannyNewMeshDeformer: BoneWeights and BoneIndices come together");
        return nullptr;
    }
    return new granny_mesh_deformer(deformer);
}

void GrannyFreeMeshDeformer(granny_mesh_deformer* Deformer)
{
    delete Deformer;
}

namespace
{
// One loop per kind of input, so the common four-weight case runs without per-vertex tests.
template <bool bWeighted, bool bNormals>
void DeformLoop(const granny_mesh_deformer& d, const granny_int32* MatrixIndices, const granny_real32* pMatrices,
                int iCount, const uint8_t* pSource, uint8_t* pDest)
{
    // Each matrix is 16 floats, so matrix 3 starts at float 48. The first entry of MatrixIndices
    // is read in the weighted case as well, so the array needs at least one.
    const float* pRigid = pMatrices + size_t(MatrixIndices[0]) * 16;
    for (int v = 0; v < iCount; ++v, pSource += d.InStride, pDest += d.OutStride)
    {
        const SFloat3 p = Load3(pSource + d.InPosition);
        const SFloat3 n = d.InNormal >= 0 ? Load3(pSource + d.InNormal) : SFloat3{0.0f, 0.0f, 0.0f};
        SFloat3 po{0.0f, 0.0f, 0.0f}, no{0.0f, 0.0f, 0.0f};
        // These defaults give the unweighted loop a single influence of full weight.
        float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        uint8_t bones[4] = {0, 0, 0, 0};
        if constexpr (bWeighted)
        {
            std::memcpy(weights, pSource + d.InWeights, sizeof(weights));
            std::memcpy(bones, pSource + d.InBones, sizeof(bones));
        }
        // All four influences are evaluated, also those of weight 0, so every bone index in a
        // vertex must be a valid position in MatrixIndices.
        for (int k = 0; k < (bWeighted ? 4 : 1); ++k)
        {
            const float w = weights[k];
            const float* m = bWeighted ? pMatrices + size_t(MatrixIndices[bones[k]]) * 16 : pRigid;
            // Row vector times matrix, with the translation in elements 12 to 14. A point at x =
            // 1, shared half and half by bones that shift x by 2 and by 4, lands at 0.5 * 3 + 0.5
            // * 5 = 4. The weights are used as they come, so a sum other than 1 scales the result.
            po.x += w * (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]);
            po.y += w * (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
            po.z += w * (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
            if constexpr (bNormals)
            {
                // Directions leave out the translation. The sum isn't renormalised, so scaling in
                // the matrices or blending between bones changes its length.
                no.x += w * (n.x * m[0] + n.y * m[4] + n.z * m[8]);
                no.y += w * (n.x * m[1] + n.y * m[5] + n.z * m[9]);
                no.z += w * (n.x * m[2] + n.y * m[6] + n.z * m[10]);
            }
        }
        Store3(pDest + d.OutPosition, po);
        // Without normal deformation the source normal is passed through unchanged, or zeros if
        // the input has none.
        if (d.OutNormal >= 0)
            Store3(pDest + d.OutNormal, bNormals ? no : n);
        if (d.OutCoordinates >= 0)
        {
            float uv[2] = {0.0f, 0.0f};
            if (d.InCoordinates >= 0)
                std::memcpy(uv, pSource + d.InCoordinates, sizeof(uv));
            std::memcpy(pDest + d.OutCoordinates, uv, sizeof(uv));
        }
    }
}
} // namespace

void GrannyDeformVertices(const granny_mesh_deformer* Deformer, const granny_int32* MatrixIndices,
                          const granny_real32* MatrixBuffer4x4, granny_int32 VertexCount, const void* SourceVertices,
                          void* DestVertices)
{
    if (!Deformer || !MatrixIndices || !MatrixBuffer4x4 || !SourceVertices || !DestVertices || VertexCount <= 0)
        return;
    const granny_mesh_deformer& d = *Deformer;
    // Normals are deformed only if the mode asks for it and both layouts have them; otherwise the
    // call falls back to positions alone.
    const bool bNormals = d.Mode == GrannyDeformPositionNormal && d.InNormal >= 0 && d.OutNormal >= 0;
    const auto* pSource = static_cast<const uint8_t*>(SourceVertices);
    auto* pDest = static_cast<uint8_t*>(DestVertices);
    // The choice of loop is made once per call, not once per vertex.
    if (d.InWeights >= 0)
        (bNormals ? DeformLoop<true, true> : DeformLoop<true, false>)(d, MatrixIndices, MatrixBuffer4x4, VertexCount,
                                                                      pSource, pDest);
    else
        (bNormals ? DeformLoop<false, true> : DeformLoop<false, false>)(d, MatrixIndices, MatrixBuffer4x4, VertexCount,
                                                                        pSource, pDest);
}
