#pragma once
// Figures with levels of detail: one skeleton (root, arm, hand), a main model and lower-detail ones, each a
// deformable mesh of its own size, and a weapon file to hang on the hand.
#include "graphics/camera/CameraManager.h"
#include "models/instance/GrannyModelInstance.h"
#include "models/lod/GrannyLODController.h"
#include "platform/Clock.h"
#include "tests/models/ModelFixture.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace modeltest
{
inline SSkeleton FigureSkeleton()
{
    return {"s",
            {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}},
             {"arm", 0, {0, 0, 10}, {0, 0, 0, 1}},
             {"hand", 1, {0, 5, 0}, {0, 0, 0, 1}}}};
}

// Model i of the file has a deformable mesh of deformVertices[i] vertices and a root box of the given size.
inline SModelFile Figure(const std::vector<int>& deformVertices, D3DXVECTOR3 size = {100, 100, 100})
{
    SModelFile file;
    file.skeletons.push_back(FigureSkeleton());
    file.materials.push_back({"skin", {{2, "texture/skin.tga"}}, {}, {}});
    for (size_t i = 0; i < deformVertices.size(); ++i)
    {
        SMesh mesh = RowMesh("m" + std::to_string(i), deformVertices[i], true);
        mesh.bones[0].boxMin[0] = -size.x / 2;
        mesh.bones[0].boxMin[1] = -size.y / 2;
        mesh.bones[0].boxMax[0] = size.x / 2;
        mesh.bones[0].boxMax[1] = size.y / 2;
        mesh.bones[0].boxMax[2] = size.z;
        file.meshes.push_back(mesh);
        file.models.push_back({"lod" + std::to_string(i), 0, {uint32_t(i)}});
    }
    file.animations.push_back({"turn", 1.0f, false, {{"arm", {}, {TurnZ(0, 0), TurnZ(1, 90)}}}});
    return file;
}

inline SModelFile Weapon()
{
    SModelFile file;
    file.skeletons.push_back({"w", {{"grip", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
    file.materials.push_back({"skin", {{2, "texture/skin.tga"}}, {}, {}});
    SMesh mesh = RowMesh("blade", 4, false);
    mesh.bones[0].bone = "grip";
    mesh.bones[0].boxMax[2] = 30;
    file.meshes.push_back(mesh);
    file.models.push_back({"weapon", 0, {0}});
    return file;
}
} // namespace modeltest

class LODFixture : public ModelFixture
{
public:
    void SetUp() override
    {
        ModelFixture::SetUp();
        Write("character/texture/skin.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF808080)));
        D3DXMatrixIdentity(&m_identity);
        CGrannyLODController::SetMinLODMode(false);
    }
    void TearDown() override
    {
        CGrannyLODController::SetMinLODMode(false);
        ModelFixture::TearDown();
        CGrannyModelInstance::DestroySystem();
        CGrannyModelInstance::DestroyDeformVertexBufferCache();
    }

    // Row 1, columns 1 to 3, of the bone's world matrix, and its translation.
    static std::array<float, 6> Pose(const D3DXMATRIX* pMatrix)
    {
        if (!pMatrix)
            return {};
        return {pMatrix->_11, pMatrix->_12, pMatrix->_13, pMatrix->_41, pMatrix->_42, pMatrix->_43};
    }

    D3DXMATRIX m_identity;
};
