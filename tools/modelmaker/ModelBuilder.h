#pragma once
// Writes the model container (platform/granny/FORMAT.md) from records in memory. It writes what it is given, checked
// or not, so tests can make broken files too; the description reader makes sound ones.
#include <cstdint>
#include <string>
#include <vector>

namespace modelmaker
{
struct SBone
{
    std::string name;
    int32_t parent = -1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
};

struct SSkeleton
{
    std::string name;
    std::vector<SBone> bones;
};

struct STextureSlot
{
    uint32_t type = 2;
    std::string file;
};

struct SMaterialMap
{
    std::string usage;
    uint32_t material = 0; // index into the file's materials
};

struct SExtendedMember
{
    std::string name;
    bool integer = true;
    int32_t intValue = 0;
    float floatValue = 0.0f;
};

struct SMaterial
{
    std::string name;
    std::vector<STextureSlot> textures; // the texture table gathers their files, each once
    std::vector<SMaterialMap> maps;
    std::vector<SExtendedMember> extended;
};

struct SVertex
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    float normal[3] = {0.0f, 0.0f, 0.0f};
    float uv0[2] = {0.0f, 0.0f};
    float uv1[2] = {0.0f, 0.0f};
    float weights[4] = {1.0f, 0.0f, 0.0f, 0.0f}; // written for deformable meshes only
    uint8_t bones[4] = {0, 0, 0, 0};             // indices into the mesh's bone bindings
};

struct STriangleGroup
{
    uint32_t material = 0; // index into the mesh's material bindings
    uint32_t first = 0;    // first triangle
    uint32_t count = 0;
};

struct SBoneBinding
{
    std::string bone;
    float boxMin[3] = {0.0f, 0.0f, 0.0f};
    float boxMax[3] = {0.0f, 0.0f, 0.0f};
};

// One bone binding makes a rigid mesh; more make a deformable one.
struct SMesh
{
    std::string name;
    bool secondCoordinates = false;
    std::vector<SVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<STriangleGroup> groups;
    std::vector<uint32_t> materials; // indices into the file's materials
    std::vector<SBoneBinding> bones;
};

struct SModel
{
    std::string name;
    uint32_t skeleton = 0;
    std::vector<uint32_t> meshes;
};

struct SPositionKey
{
    float time = 0.0f;
    float value[3] = {0.0f, 0.0f, 0.0f};
};

struct SOrientationKey
{
    float time = 0.0f;
    float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct STrack
{
    std::string bone;
    std::vector<SPositionKey> positions;
    std::vector<SOrientationKey> orientations;
};

struct SAnimation
{
    std::string name;
    float duration = 0.0f;
    bool accumulate = false;
    std::vector<STrack> tracks;
};

struct SModelFile
{
    std::vector<SSkeleton> skeletons;
    std::vector<SMaterial> materials;
    std::vector<SMesh> meshes;
    std::vector<SModel> models;
    std::vector<SAnimation> animations;
};

std::vector<uint8_t> WriteModelFile(const SModelFile& file);

// Sets every bone binding's box to the rest-pose extent, in that bone's space, of the vertices weighted to it; the
// skeleton is that of the first model using the mesh.
void ComputeBoneBoxes(SModelFile& file);
} // namespace modelmaker
