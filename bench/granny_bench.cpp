// The model runtime against bare loops of the same arithmetic: skinning, sampling and reading a file.
#include "platform/d3d/D3DX8Math.h"
#include "platform/granny/Granny.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace modelmaker;

// Both skinning benchmarks run over this many vertices and report it as items per iteration, so
// their rates compare directly.
constexpr int c_iVertices = 10000;
constexpr int c_iBones = 64;

// The layout table in BM_GrannyDeformVertices describes these members in this order, by type and
// count but without offsets. Reordering or retyping a member here means changing that table too.
struct SSkinVertex
{
    float position[3];
    float weights[4];
    uint8_t bones[4];
    float normal[3];
    float uv[2];
};
// 12 + 16 + 4 + 12 + 8 bytes: the four bone bytes fill a whole float's width, so no padding creeps
// in that the layout table would not know of.
static_assert(sizeof(SSkinVertex) == 52);

// The weights add up to 1 and the four bones of a vertex differ, each below 4, so four matrices
// are enough. Vertex 5 sits at (5, 5, 5) and uses bones 1, 2, 3 and 0.
std::vector<SSkinVertex> SkinVertices()
{
    std::vector<SSkinVertex> vertices(c_iVertices);
    for (int v = 0; v < c_iVertices; ++v)
    {
        SSkinVertex& x = vertices[size_t(v)];
        x = {{float(v % 97), float(v % 13), float(v % 7)},
             {0.4f, 0.3f, 0.2f, 0.1f},
             {uint8_t(v % 4), uint8_t((v + 1) % 4), uint8_t((v + 2) % 4), uint8_t((v + 3) % 4)},
             {0.0f, 0.0f, 1.0f},
             {0.5f, 0.5f}};
    }
    return vertices;
}

// Returns 16 floats per matrix, end to end. Matrix i turns by 0.1 * i radians about z and moves i
// along x, so matrix 0 is the identity.
std::vector<float> Matrices(int count)
{
    std::vector<float> matrices(size_t(count) * 16);
    for (int i = 0; i < count; ++i)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationZ(&m, 0.1f * float(i));
        // _41 is float 12 of the matrix, the start of the translation row, which the plain loop
        // reads as m[12 + c].
        m._41 = float(i);
        std::memcpy(&matrices[size_t(i) * 16], &m, 64);
    }
    return matrices;
}

void BM_GrannyDeformVertices(benchmark::State& state)
{
    const std::vector<SSkinVertex> source = SkinVertices();
    std::vector<granny_pnt332_vertex> dest(c_iVertices);
    const std::vector<float> matrices = Matrices(4);
    // An identity mapping: a vertex's bone number is also its matrix number. The plain loop keeps
    // the same lookup so that it pays for the indirection too.
    const granny_int32 indices[4] = {0, 1, 2, 3};
    // The deformable layout of the container.
    static const granny_data_type_definition c_layout[] = {{GrannyReal32Member, "Position", nullptr, 3, 0},
                                                           {GrannyReal32Member, "BoneWeights", nullptr, 4, 0},
                                                           {GrannyUInt8Member, "BoneIndices", nullptr, 4, 0},
                                                           {GrannyReal32Member, "Normal", nullptr, 3, 0},
                                                           {GrannyReal32Member, "TextureCoordinates0", nullptr, 2, 0},
                                                           {GrannyEndMember, nullptr, nullptr, 0, 0}};
    // Built once ahead of the loop, so that only the deformation itself is timed.
    granny_mesh_deformer* pDeformer =
        GrannyNewMeshDeformer(c_layout, GrannyPNT332VertexType, GrannyDeformPositionNormal);
    for (auto _ : state)
    {
        GrannyDeformVertices(pDeformer, indices, matrices.data(), c_iVertices, source.data(), dest.data());
        benchmark::DoNotOptimize(dest.data());
    }
    GrannyFreeMeshDeformer(pDeformer);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iVertices);
}

// The yardstick: the same four-weight skinning written straight over the structs.
void BM_PlainSkinLoop(benchmark::State& state)
{
    const std::vector<SSkinVertex> source = SkinVertices();
    std::vector<granny_pnt332_vertex> dest(c_iVertices);
    const std::vector<float> matrices = Matrices(4);
    const int indices[4] = {0, 1, 2, 3};
    for (auto _ : state)
    {
        for (int v = 0; v < c_iVertices; ++v)
        {
            const SSkinVertex& s = source[size_t(v)];
            granny_pnt332_vertex& d = dest[size_t(v)];
            float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k)
            {
                const float w = s.weights[k];
                // Two steps: the vertex's bone byte picks an entry of indices, and that entry
                // times 16 is where its matrix starts.
                const float* m = &matrices[size_t(indices[s.bones[k]]) * 16];
                for (int c = 0; c < 3; ++c)
                {
                    // A row vector times the matrix. The translation is inside the bracket, so
                    // each bone's share of it is weighted like the rest.
                    p[c] +=
                        w * (s.position[0] * m[c] + s.position[1] * m[4 + c] + s.position[2] * m[8 + c] + m[12 + c]);
                    // A normal is a direction, so the translation row is left out. The blended sum
                    // is not normalised again.
                    n[c] += w * (s.normal[0] * m[c] + s.normal[1] * m[4 + c] + s.normal[2] * m[8 + c]);
                }
            }
            std::memcpy(d.Position, p, 12);
            std::memcpy(d.Normal, n, 12);
            std::memcpy(d.UV, s.uv, 8);
        }
        benchmark::DoNotOptimize(dest.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iVertices);
}

SModelFile ChainFile()
{
    SModelFile file;
    SSkeleton skeleton{"chain", {}};
    // Bone b has b - 1 as its parent, which gives bone 0 the -1 of a root. Parents therefore come
    // before their children, and BM_BareInterpolateCompose relies on that order.
    for (int b = 0; b < c_iBones; ++b)
        skeleton.bones.push_back({std::string("b").append(std::to_string(b)), b - 1, {0, 0, 1}, {0, 0, 0, 1}});
    file.skeletons.push_back(skeleton);
    file.models.push_back({"chain", 0, {}});
    for (int a = 0; a < 2; ++a)
    {
        SAnimation animation{std::string("a").append(std::to_string(a)), 1.0f, false, {}};
        for (int b = 0; b < c_iBones; ++b)
        {
            // The tracks carry the bones' names, since Granny matches tracks to bones by name.
            STrack track{std::string("b").append(std::to_string(b)), {}, {}};
            // 30 is included: 31 keys cover the second from 0.0 to 1.0 in 30 equal steps.
            for (int k = 0; k <= 30; ++k)
            {
                // The sine and cosine of half the angle make a unit quaternion about z. For k =
                // 10, a = 1, b = 5, half is 0.16, a turn of 0.32 radians at t = 0.333.
                const float t = float(k) / 30.0f, half = 0.01f * float(k + a + b);
                track.positions.push_back({t, {0, float(k) * 0.1f, 1}});
                track.orientations.push_back({t, {0, 0, std::sin(half), std::cos(half)}});
            }
            animation.tracks.push_back(track);
        }
        file.animations.push_back(animation);
    }
    return file;
}

void BM_GrannySample64Bones2Controls(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = WriteModelFile(ChainFile());
    granny_file* pFile = GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data());
    granny_file_info* pInfo = GrannyGetFileInfo(pFile);
    granny_model_instance* pInstance = GrannyInstantiateModel(pInfo->Models[0]);
    granny_control* pA = GrannyPlayControlledAnimation(0.0f, pInfo->Animations[0], pInstance);
    granny_control* pB = GrannyPlayControlledAnimation(0.0f, pInfo->Animations[1], pInstance);
    // A loop count of 0 repeats the animation without end. The clock passes the one-second length
    // after about 77 iterations, and a control that had run out would no longer be sampled like
    // the yardstick's.
    GrannySetControlLoopCount(pA, 0);
    GrannySetControlLoopCount(pB, 0);
    granny_local_pose* pLocal = GrannyNewLocalPose(c_iBones);
    granny_world_pose* pWorld = GrannyNewWorldPose(c_iBones);
    float fClock = 0.0f;
    for (auto _ : state)
    {
        // The step is about 0.4 of the 1/30 s between keys, so samples fall between keys and need
        // interpolating.
        fClock += 0.013f;
        GrannySetModelClock(pInstance, fClock);
        GrannySampleModelAnimationsAccelerated(pInstance, c_iBones, nullptr, pLocal, pWorld);
        benchmark::DoNotOptimize(GrannyGetWorldPoseComposite4x4Array(pWorld));
    }
    GrannyFreeWorldPose(pWorld);
    GrannyFreeLocalPose(pLocal);
    // The instance refers to the model inside the file's data, so it is freed before the file.
    GrannyFreeModelInstance(pInstance);
    GrannyFreeFile(pFile);
}

// The yardstick: per bone, find the keys, interpolate both controls, blend, build the matrix and compose it with
// the parent's and the inverse rest matrix, on plain arrays.
void BM_BareInterpolateCompose(benchmark::State& state)
{
    const SModelFile file = ChainFile();
    // The inverse rest matrices are plain identities: the multiplication is there for its cost,
    // not for its result.
    std::vector<D3DXMATRIX> world(c_iBones), composite(c_iBones), inverseRest(c_iBones);
    for (D3DXMATRIX& m : inverseRest)
        D3DXMatrixIdentity(&m);
    float fClock = 0.0f;
    for (auto _ : state)
    {
        fClock += 0.013f;
        // Keeps the fraction of the clock, in the range from 0 up to 1, which loops the animation
        // as the endless controls do.
        const float t = fClock - std::floor(fClock);
        for (int b = 0; b < c_iBones; ++b)
        {
            D3DXVECTOR3 position(0, 0, 0);
            // Starts at zero, not at the identity rotation, because the weighted quaternions are
            // summed into it.
            D3DXQUATERNION orientation(0, 0, 0, 0);
            for (const SAnimation& animation : file.animations)
            {
                const STrack& track = animation.tracks[size_t(b)];
                // Evenly spaced keys let the index be computed instead of searched. At t = 0.55,
                // 16.5 gives key 16, and s is about 0.5. The cap at 29 keeps k + 1 inside the 31
                // keys should the product round up to 30.
                const size_t k = std::min(size_t(t * 30.0f), track.positions.size() - 2);
                const float s = (t - track.positions[k].time) / (track.positions[k + 1].time - track.positions[k].time);
                const D3DXVECTOR3 p0(track.positions[k].value), p1(track.positions[k + 1].value);
                const D3DXQUATERNION q0(track.orientations[k].value), q1(track.orientations[k + 1].value);
                D3DXQUATERNION q;
                D3DXQuaternionSlerp(&q, &q0, &q1, s);
                position += (p0 + (p1 - p0) * s) * 0.5f;
                // Adding without a sign check works because the two animations are only 0.02
                // radians apart; quaternions of opposite sign would cancel out.
                orientation = orientation + q * 0.5f;
            }
            // The average of two different unit quaternions is shorter than 1, and the matrix
            // built next needs a unit one.
            D3DXQuaternionNormalize(&orientation, &orientation);
            D3DXMATRIX local;
            D3DXMatrixRotationQuaternion(&local, &orientation);
            // Set after the rotation, which fills the whole matrix and would overwrite the
            // position.
            local._41 = position.x;
            local._42 = position.y;
            local._43 = position.z;
            // With row vectors the child's matrix stands on the left. The parent's world matrix
            // was finished in the previous turn of this loop.
            world[size_t(b)] = b ? local * world[size_t(b) - 1] : local;
            composite[size_t(b)] = inverseRest[size_t(b)] * world[size_t(b)];
        }
        benchmark::DoNotOptimize(composite.data());
    }
}

// About 1 MiB: one large deformable mesh.
std::vector<uint8_t> LargeFile()
{
    SModelFile file;
    file.skeletons.push_back({"s", {{"a", -1, {}, {0, 0, 0, 1}}, {"b", 0, {}, {0, 0, 0, 1}}}});
    SMesh mesh;
    mesh.name = "m";
    mesh.bones = {{"a", {}, {}}, {"b", {}, {}}};
    for (int v = 0; v < 16000; ++v)
    {
        SVertex vertex;
        vertex.position[0] = float(v);
        vertex.weights[0] = vertex.weights[1] = 0.5f;
        vertex.bones[1] = 1;
        mesh.vertices.push_back(vertex);
    }
    // The indices wrap round the 16,000 vertices, few enough for 16 bits. Triangle 5333 starts at
    // i = 15999 and joins vertices 15999, 0 and 1.
    for (int i = 0; i < 3 * 30000; ++i)
        mesh.indices.push_back(uint16_t(i % 16000));
    // The last number counts triangles, a third of the 90,000 indices.
    mesh.groups = {{0, 0, 30000}};
    file.meshes.push_back(mesh);
    file.models.push_back({"m", 0, {0}});
    return WriteModelFile(file);
}

void BM_GrannyRead1MiB(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = LargeFile();
    for (auto _ : state)
    {
        granny_file* pFile = GrannyReadEntireFileFromMemory(granny_int32(bytes.size()), bytes.data());
        benchmark::DoNotOptimize(pFile);
        // Freed in every iteration, so the time covers reading and releasing, as the yardstick's
        // includes freeing its copy.
        GrannyFreeFile(pFile);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The yardstick: copying the same bytes once.
void BM_Copy1MiB(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = LargeFile();
    for (auto _ : state)
    {
        std::vector<uint8_t> copy(bytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(BM_GrannyDeformVertices);
BENCHMARK(BM_PlainSkinLoop);
BENCHMARK(BM_GrannySample64Bones2Controls);
BENCHMARK(BM_BareInterpolateCompose);
BENCHMARK(BM_GrannyRead1MiB);
BENCHMARK(BM_Copy1MiB);
