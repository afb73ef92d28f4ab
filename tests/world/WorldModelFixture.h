#pragma once
// The model fixture with the log at hand, and model files for dungeon blocks and buildings: rigid row meshes with a
// two-texture material, one model each.
#include "models/thing/GraphicThingInstance.h"
#include "tests/models/ModelFixture.h"

class WorldModelFixture : public ModelFixture
{
public:
    std::string Log() const { return m_log->Text(); }
    bool Logged(const std::string& line) const { return m_log->Has(line); }
};

namespace worldtest
{

// Models of n0, n1, ... vertices; model i lies from x = 10 i on.
inline modelmaker::SModelFile BlockFile(const std::vector<int>& vertexCounts)
{
    using namespace modeltest;
    SModelFile file = BaseFile();
    file.materials[0].textures.push_back({5, "texture/mask.tga"});
    for (size_t i = 0; i < vertexCounts.size(); ++i)
    {
        SMesh mesh = RowMesh("m" + std::to_string(i), vertexCounts[i], false);
        for (SVertex& v : mesh.vertices)
            v.position[0] += 10.0f * float(i);
        mesh.bones[0].boxMin[0] = 10.0f * float(i);
        mesh.bones[0].boxMax[0] = 10.0f * float(i) + float(vertexCounts[i]);
        mesh.bones[0].boxMax[1] = 1;
        mesh.bones[0].boxMax[2] = 5;
        file.meshes.push_back(mesh);
        file.models.push_back({"model" + std::to_string(i), 0, {uint32_t(i)}});
    }
    return file;
}

inline void WriteBlockTextures(ImageFixture& rFixture)
{
    const std::vector<uint32_t> pixels(4, 0xFF808080);
    rFixture.Write("texture/skin.tga", testsupport::MakeTga(2, 2, pixels));
    rFixture.Write("texture/mask.tga", testsupport::MakeTga(2, 2, pixels));
}

} // namespace worldtest
