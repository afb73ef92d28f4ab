/*
 * Turns the bytes of a model file into a readable text listing, using the Granny runtime to parse
 * them. DescribeModelFile loads the bytes as one Granny file, prints a count line, then walks
 * skeletons, materials, meshes, models and animations in that order, adding lines through Append.
 * While the file loads, KeepRefusal is the runtime's log callback, so a failed load can be
 * reported in the runtime's own words. That message passes through a string shared by the whole
 * file, so calls must not overlap.
 */
#include "tools/modelmaker/ModelInfo.h"

#include "platform/granny/Granny.h"

#include <cstdarg>
#include <cstdio>

namespace modelmaker
{
namespace
{
std::string s_strRefusal;
// The callback receives only the message, so the text goes to a file-level string. Each message
// replaces the one before, which leaves the last one as the reason.
void KeepRefusal(const char* c_szMessage)
{
    s_strRefusal = c_szMessage;
}

void Append(std::string& out, const char* c_szFormat, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* c_szFormat, ...)
{
    // Formatted text beyond 1023 characters is cut off, so a very long name shortens its line and
    // loses the newline too.
    char szLine[1024];
    va_list args;
    va_start(args, c_szFormat);
    std::vsnprintf(szLine, sizeof(szLine), c_szFormat, args);
    va_end(args);
    out += szLine;
}
} // namespace

bool DescribeModelFile(const std::vector<uint8_t>& bytes, std::string* pstrText)
{
    // Cleared first so that a message from an earlier call cannot pass for this file's reason.
    s_strRefusal.clear();
    GrannySetLogCallback(KeepRefusal);
    // The runtime takes a signed 32-bit size. Anything from 2 GiB up never reaches it, so no
    // message is recorded and the fallback text below is used.
    granny_file* pFile =
        bytes.size() > 0x7FFFFFFF ? nullptr : GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data());
    // Unhooked at once, so later runtime messages do not reach s_strRefusal.
    GrannySetLogCallback(nullptr);
    if (!pFile)
    {
        *pstrText = s_strRefusal.empty() ? "file too large" : s_strRefusal;
        return false;
    }
    const granny_file_info& info = *GrannyGetFileInfo(pFile);
    std::string& out = *pstrText;
    out.clear();
    Append(out, "%d textures, %d materials, %d skeletons, %d meshes, %d models, %d animations\n", info.TextureCount,
           info.MaterialCount, info.SkeletonCount, info.MeshCount, info.ModelCount, info.AnimationCount);
    for (int i = 0; i < info.SkeletonCount; ++i)
    {
        const granny_skeleton& skeleton = *info.Skeletons[i];
        Append(out, "skeleton %s: %d bones\n", skeleton.Name, skeleton.BoneCount);
        for (int b = 0; b < skeleton.BoneCount; ++b)
        {
            const granny_bone& bone = skeleton.Bones[b];
            Append(out, "  bone %d %s parent %d at (%g, %g, %g)\n", b, bone.Name, bone.ParentIndex,
                   bone.LocalTransform.Position[0], bone.LocalTransform.Position[1], bone.LocalTransform.Position[2]);
        }
    }
    for (int i = 0; i < info.MaterialCount; ++i)
    {
        const granny_material& material = *info.Materials[i];
        Append(out, "material %s: %d maps, %d textures\n", material.Name, material.MapCount, material.TextureCount);
        for (int t = 0; t < material.TextureCount; ++t)
            Append(out, "  texture type %d %s\n", material.Textures[t].Type,
                   material.Textures[t].Texture->FromFileName);
        for (int m = 0; m < material.MapCount; ++m)
            Append(out, "  map %s -> %s\n", material.Maps[m].Usage, material.Maps[m].Material->Name);
    }
    for (int i = 0; i < info.MeshCount; ++i)
    {
        const granny_mesh& mesh = *info.Meshes[i];
        Append(out, "mesh %s: %s, %d vertices of %d bytes, %d indices, %d groups, %d materials, %d bones\n", mesh.Name,
               GrannyMeshIsRigid(&mesh) ? "rigid" : "deformable", GrannyGetMeshVertexCount(&mesh),
               GrannyGetTotalTypeSize(GrannyGetMeshVertexType(&mesh)), GrannyGetMeshIndexCount(&mesh),
               GrannyGetMeshTriangleGroupCount(&mesh), mesh.MaterialBindingCount, mesh.BoneBindingCount);
        for (int b = 0; b < mesh.BoneBindingCount; ++b)
        {
            const granny_bone_binding& binding = mesh.BoneBindings[b];
            Append(out, "  bone %s box (%g, %g, %g) - (%g, %g, %g)\n", binding.BoneName, binding.OBBMin[0],
                   binding.OBBMin[1], binding.OBBMin[2], binding.OBBMax[0], binding.OBBMax[1], binding.OBBMax[2]);
        }
    }
    for (int i = 0; i < info.ModelCount; ++i)
    {
        const granny_model& model = *info.Models[i];
        Append(out, "model %s: skeleton %s, %d meshes\n", model.Name, model.Skeleton->Name, model.MeshBindingCount);
    }
    for (int i = 0; i < info.AnimationCount; ++i)
    {
        const granny_animation& animation = *info.Animations[i];
        // The flag is one bit among others, hence the mask; without it the line ends after the
        // duration.
        Append(out, "animation %s: %g s%s\n", animation.Name, animation.Duration,
               (animation.Flags & GrannyAccumulateRootMotion) ? ", accumulates root motion" : "");
    }
    // Freed last, since info and the references taken from it point into the loaded file. The text
    // in out is already a copy.
    GrannyFreeFile(pFile);
    return true;
}
} // namespace modelmaker
