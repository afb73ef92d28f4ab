#pragma once
// A figure for the model benchmarks: a chain of bones, one deformable mesh per entry of the vertex counts (each vertex
// weighted to four bones), one model per mesh, and one looping animation that turns every bone a little further at
// each key.
#include "tools/modelmaker/ModelBuilder.h"

#include <cmath>
#include <string>
#include <vector>

namespace benchfigure
{
inline modelmaker::SModelFile ChainFigure(int iBones, const std::vector<int>& c_rMeshVertices, int iKeys,
                                          float fHalfAngleStep)
{
    using namespace modelmaker;
    SModelFile file;
    SSkeleton skeleton{"chain", {}};
    for (int b = 0; b < iBones; ++b)
        skeleton.bones.push_back({std::string("b").append(std::to_string(b)), b - 1, {0, 0, 5}, {0, 0, 0, 1}});
    file.skeletons.push_back(skeleton);
    file.materials.push_back({"skin", {}, {}, {}});
    for (size_t m = 0; m < c_rMeshVertices.size(); ++m)
    {
        SMesh mesh;
        mesh.name = std::string("body").append(std::to_string(m));
        for (int b = 0; b < iBones; ++b)
            mesh.bones.push_back({std::string("b").append(std::to_string(b)), {}, {}});
        for (int v = 0; v < c_rMeshVertices[m]; ++v)
        {
            SVertex vertex;
            vertex.position[2] = float(v % 200);
            vertex.normal[0] = 1.0f;
            for (int k = 0; k < 4; ++k)
            {
                vertex.bones[k] = uint8_t((v + k * 7) % iBones);
                vertex.weights[k] = 0.25f;
            }
            mesh.vertices.push_back(vertex);
        }
        for (int i = 0; i + 2 < c_rMeshVertices[m]; i += 3)
            mesh.indices.insert(mesh.indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
        mesh.groups = {{0, 0, uint32_t(mesh.indices.size() / 3)}};
        mesh.materials = {0};
        file.meshes.push_back(mesh);
        file.models.push_back({std::string("figure").append(std::to_string(m)), 0, {uint32_t(m)}});
    }
    SAnimation animation{"sway", 1.0f, false, {}};
    for (int b = 0; b < iBones; ++b)
    {
        STrack track{std::string("b").append(std::to_string(b)), {}, {}};
        for (int k = 0; k <= iKeys; ++k)
        {
            const float half = fHalfAngleStep * float(k);
            track.orientations.push_back({float(k) / float(iKeys), {std::sin(half), 0, 0, std::cos(half)}});
        }
        animation.tracks.push_back(track);
    }
    file.animations.push_back(animation);
    return file;
}
} // namespace benchfigure
