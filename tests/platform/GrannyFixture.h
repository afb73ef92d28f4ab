#pragma once
// Model files for the runtime's tests, made with the builder, and a log that keeps what the runtime reports.
#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/Granny.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace grannytest
{
using namespace modelmaker;

struct SFileDeleter
{
    void operator()(granny_file* p) const { GrannyFreeFile(p); }
};
using FilePtr = std::unique_ptr<granny_file, SFileDeleter>;

inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

inline void KeepLogLine(const char* c_szMessage)
{
    LogLines().push_back(c_szMessage);
}

// Installs the keeping callback for the test and clears it after.
class RuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogLines().clear();
        GrannySetLogCallback(KeepLogLine);
    }
    void TearDown() override { GrannySetLogCallback(nullptr); }

    static FilePtr Read(const std::vector<uint8_t>& bytes)
    {
        return FilePtr(GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data()));
    }
    static FilePtr Read(const SModelFile& file) { return Read(WriteModelFile(file)); }
    static std::string AllLog()
    {
        std::string all;
        for (const std::string& line : LogLines())
            all += line + "\n";
        return all;
    }
};

inline SOrientationKey TurnZ(float time, float degrees)
{
    const float half = D3DXToRadian(degrees) * 0.5f;
    return {time, {0.0f, 0.0f, std::sin(half), std::cos(half)}};
}

inline SVertex Vertex(float x, float y, float z, uint8_t bone0 = 0, float w0 = 1.0f, uint8_t bone1 = 0, float w1 = 0.0f)
{
    SVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = 1.0f;
    v.uv0[0] = x * 0.01f;
    v.uv0[1] = y * 0.01f;
    v.weights[0] = w0;
    v.weights[1] = w1;
    v.bones[0] = bone0;
    v.bones[1] = bone1;
    return v;
}

// Skeleton "root" - "bone1" - "bone2" (bone1 at (0, 0, 10), bone2 at (0, 10, 0) from it); animations:
// 0 "turn": bone1 turns 0 to 90 degrees about z in 1 s; 1 "hold0" and 2 "hold90": bone1 held at 0 and 90 degrees;
// 3 "walk": the root moves 100 units/s along +y, accumulating; 4 "push": bone1 held 10 units along +x from rest.
// Model 0 "body": a deformable mesh over root and bone1 and a rigid one on bone2; model 1 "prop": the rigid mesh.
inline SModelFile MakeTestFile()
{
    SModelFile file;
    SSkeleton skeleton{"skel", {}};
    skeleton.bones.push_back({"root", -1, {0, 0, 0}, {0, 0, 0, 1}});
    skeleton.bones.push_back({"bone1", 0, {0, 0, 10}, {0, 0, 0, 1}});
    skeleton.bones.push_back({"bone2", 1, {0, 10, 0}, {0, 0, 0, 1}});
    file.skeletons.push_back(skeleton);

    SMaterial skin{"skin", {{2, "texture/skin.dds"}, {5, "texture/skin_a.dds"}}, {}, {{"Two-sided", true, 1, 0}}};
    SMaterial blend{"blendskin", {{2, "texture/blend.dds"}}, {{"base", 0}, {"over", 1}}, {{"Gloss", false, 0, 2.5f}}};
    file.materials = {skin, blend};

    SMesh body;
    body.name = "torso";
    body.vertices = {Vertex(0, 0, 0, 0, 1.0f), Vertex(0, 0, 10, 0, 0.5f, 1, 0.5f), Vertex(5, 0, 10, 1, 1.0f),
                     Vertex(5, 5, 10, 1, 0.25f, 0, 0.75f)};
    body.indices = {0, 1, 2, 1, 3, 2};
    body.groups = {{0, 0, 1}, {1, 1, 1}};
    body.materials = {0, 1};
    body.bones = {{"root", {-1, -1, -1}, {1, 1, 1}}, {"bone1", {-2, -2, -2}, {2, 2, 2}}};
    SMesh prop;
    prop.name = "prop";
    prop.secondCoordinates = true;
    prop.vertices = {Vertex(0, 10, 10), Vertex(1, 10, 10), Vertex(0, 11, 10)};
    prop.vertices[2].uv1[0] = 0.5f;
    prop.vertices[2].uv1[1] = 0.75f;
    prop.indices = {0, 1, 2};
    prop.groups = {{0, 0, 1}};
    prop.materials = {1};
    prop.bones = {{"bone2", {0, 0, 0}, {1, 1, 0}}};
    file.meshes = {body, prop};
    file.models = {{"body", 0, {0, 1}}, {"prop", 0, {1}}};

    SAnimation turn{"turn", 1.0f, false, {{"bone1", {}, {TurnZ(0, 0), TurnZ(1, 90)}}}};
    SAnimation hold0{"hold0", 1.0f, false, {{"bone1", {}, {TurnZ(0, 0)}}}};
    SAnimation hold90{"hold90", 1.0f, false, {{"bone1", {}, {TurnZ(0, 90)}}}};
    SAnimation walk{"walk", 1.0f, true, {{"root", {{0, {0, 0, 0}}, {1, {0, 100, 0}}}, {}}}};
    SAnimation push{"push", 1.0f, false, {{"bone1", {{0, {10, 0, 10}}}, {}}}};
    file.animations = {turn, hold0, hold90, walk, push};
    return file;
}

// The angle of a matrix's x axis about z, in degrees.
inline float AngleZ(const float* m)
{
    return D3DXToDegree(std::atan2(m[1], m[0]));
}
} // namespace grannytest
