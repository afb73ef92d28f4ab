#pragma once
// A headless device, a resource manager that makes images and model files, and model files made with the builder.
#include "graphics/screen/Screen.h"
#include "models/thing/GraphicThing.h"
#include "tests/graphics/ImageFixture.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <cmath>

class ModelFixture : public ImageFixture
{
public:
    void SetUp() override
    {
        ImageFixture::SetUp();
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
        m_manager->RegisterResourceCreator("gr2", [](const char* c_szName)
                                           { return std::make_unique<CGraphicThing>(c_szName); });
        GrannyTextureFolder().clear();
    }
    void TearDown() override
    {
        for (CGraphicThing* pThing : m_things)
            pThing->Release();
        m_things.clear();
        m_manager->__DestroyResourceMap();
        ImageFixture::TearDown();
    }

    // Writes the file and takes a reference on the thing of that name (which loads it).
    CGraphicThing* LoadThing(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        Write(name, testsupport::Bytes(bytes.begin(), bytes.end()));
        CResource* pResource = m_manager->GetResourcePointer(name.c_str());
        if (!pResource || !pResource->IsType(CGraphicThing::Type()))
            return nullptr;
        pResource->AddReference();
        m_things.push_back(static_cast<CGraphicThing*>(pResource));
        return m_things.back();
    }
    CGraphicThing* LoadThing(const std::string& name, const modelmaker::SModelFile& file)
    {
        return LoadThing(name, modelmaker::WriteModelFile(file));
    }

    std::vector<CGraphicThing*> m_things;
};

namespace modeltest
{
using namespace modelmaker;

// Sets the picking ray the model instances test against.
struct PickProbe : CScreen
{
    static void Set(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction)
    {
        ms_vtPickRayOrig = origin;
        ms_vtPickRayDir = direction;
    }
};

inline SVertex At(float x, float y, float z, uint8_t bone = 0)
{
    SVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.normal[2] = 1.0f;
    v.uv0[0] = x;
    v.uv1[1] = z;
    v.bones[0] = bone;
    return v;
}

// A mesh of n vertices in a row and n - 2 triangles, on one bone (rigid) or spread over two (deformable).
inline SMesh RowMesh(const std::string& name, int n, bool deformable, std::vector<uint32_t> materials = {0})
{
    SMesh mesh;
    mesh.name = name;
    mesh.bones = {{"root", {}, {}}};
    if (deformable)
        mesh.bones.push_back({"arm", {}, {}});
    for (int i = 0; i < n; ++i)
    {
        SVertex v = At(float(i), float(i % 2), 0.0f, deformable ? uint8_t(i % 2) : 0);
        mesh.vertices.push_back(v);
    }
    for (int i = 0; i + 2 < n; ++i)
        mesh.indices.insert(mesh.indices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    mesh.materials = std::move(materials);
    if (!mesh.materials.empty() && n > 2)
        mesh.groups = {{0, 0, uint32_t(n - 2)}};
    return mesh;
}

inline SModelFile BaseFile()
{
    SModelFile file;
    file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}, {"arm", 0, {0, 0, 10}, {0, 0, 0, 1}}}});
    file.materials.push_back({"skin", {{2, "texture/skin.tga"}}, {}, {}});
    return file;
}

inline SOrientationKey TurnZ(float time, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {time, {0.0f, 0.0f, std::sin(half), std::cos(half)}};
}
} // namespace modeltest
