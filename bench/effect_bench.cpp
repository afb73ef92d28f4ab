/*
 * Times the two loading paths of an effect, the binary mesh and the text script, each beside a
 * yardstick that does only part of the work. The inputs are generated once, on first use, and kept
 * in function-local statics, so both sides of a pair read the same data and the generation stays
 * out of the timed loops. The mesh is parsed from memory, while the script goes through a
 * temporary file because its loaders take a file name.
 */
#include "bench/BenchTempFile.h"
#include "effects/data/EffectData.h"
#include "effects/mesh/EffectMeshFile.h"
#include "foundation/text/TextFileLoader.h"
#include "tests/effects/TdeWriter.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// About 1 MiB of effect mesh: 6 sub-meshes of 32 frames, each frame 96 triangles over 64 corners.
const std::vector<BYTE>& MeshFile()
{
    static const std::vector<BYTE> bytes = []
    {
        testsupport::STdeFrame frame;
        for (int i = 0; i < 64; ++i)
            frame.positions.insert(frame.positions.end(), {float(i), float(i % 8), 1.0f});
        for (int i = 0; i < 64; ++i)
            frame.texture.push_back({float(i) / 64.0f, 1.0f - float(i) / 64.0f});
        // 288 indices make 96 triangles. 7 and 5 have no common factor with 64, so both lists
        // reach every corner in scattered order, and they differ: k = 10 gives position 6 and
        // texture 50. Each vertex therefore has to be put together from two separate places.
        for (DWORD k = 0; k < 288; ++k)
        {
            frame.vertexIndices.push_back((k * 7) % 64);
            frame.textureIndices.push_back((k * 5) % 64);
        }
        testsupport::STdeMesh mesh;
        mesh.frames.assign(32, frame);
        return testsupport::CTdeWriter().Write(true, std::vector<testsupport::STdeMesh>(6, mesh));
    }();
    return bytes;
}

void BM_EffectMeshFileRead(benchmark::State& state)
{
    const std::vector<BYTE>& bytes = MeshFile();
    for (auto _ : state)
    {
        // A new result object for each round keeps its allocation and release inside the measured
        // time.
        SEffectMeshFile file;
        benchmark::DoNotOptimize(ReadEffectMeshFile(bytes, &file));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The yardstick: copy the bytes, then expand every frame's indices into vertices with no checks at all.
void BM_EffectMeshFileCopyAndExpand(benchmark::State& state)
{
    const std::vector<BYTE>& bytes = MeshFile();
    // Bytes of one frame's arrays in file order: 64 positions of 12, 288 position indices of 4, 64
    // texture coordinates of 8 and 288 texture indices of 4, together 3,584.
    constexpr size_t c_uFrameArrays = 64 * 12 + 288 * 4 + 64 * 8 + 288 * 4;
    for (auto _ : state)
    {
        std::vector<BYTE> copy(bytes);
        std::vector<SEffectMeshVertex> vertices;
        // The skips of 19, 160 and 17 bytes step over what precedes the sub-meshes, a sub-mesh's
        // frames and a frame's arrays. Like the counts, they are fixed to the mesh built by
        // MeshFile. Nothing here checks them, so a change there must be repeated here or the loop
        // reads the wrong bytes.
        size_t uAt = 19;
        for (int m = 0; m < 6; ++m)
        {
            uAt += 160;
            for (int f = 0; f < 32; ++f)
            {
                uAt += 17;
                const BYTE* pPositions = copy.data() + uAt;
                const BYTE* pIndices = pPositions + 64 * 12;
                const BYTE* pTexture = pIndices + 288 * 4;
                const BYTE* pTextureIndices = pTexture + 64 * 8;
                // Only the first frame of a round allocates; later ones find the size already
                // right and overwrite the vertices.
                vertices.resize(288);
                for (size_t k = 0; k < 288; ++k)
                {
                    DWORD dwVertex, dwTexture;
                    // The arrays may start at odd offsets: the first frame's at 196, the second's
                    // at 3,797. Copying with memcpy avoids misaligned reads.
                    std::memcpy(&dwVertex, pIndices + 4 * k, 4);
                    std::memcpy(&dwTexture, pTextureIndices + 4 * k, 4);
                    std::memcpy(&vertices[k].position, pPositions + 12 * dwVertex, 12);
                    // Eight bytes fill u and the float after it, so the second texture coordinate
                    // must directly follow u in the vertex.
                    std::memcpy(&vertices[k].u, pTexture + 8 * dwTexture, 8);
                }
                benchmark::DoNotOptimize(vertices.data());
                uAt += c_uFrameArrays;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// An effect script of 40 elements: particles, meshes and lights in turn.
const std::string& EffectScript()
{
    static const std::string text = []
    {
        std::string t = "BoundingSphereRadius 120\r\nBoundingSpherePosition 0 0 50\r\n";
        // The index picks the kind by its remainder by 3, which gives 14 particles, 13 meshes and
        // 13 lights. It also goes into the start times and mesh names: element 3 starts at 0.3,
        // element 4 names ring4.tde.
        for (int i = 0; i < 40; ++i)
        {
            const std::string n = std::to_string(i);
            if (i % 3 == 0)
                t += "Group particle\r\n{\r\n\tStartTime 0." + n +
                     "\r\n\tGroup EmitterProperty\r\n\t{\r\n\t\tMaxEmissionCount 64\r\n\t\tEmitterShape 3\r\n"
                     "\t\tTimeEventEmissionCountPerSecond 0 30 0.5 10\r\n\t\tTimeEventLifeTime 0 1.5\r\n"
                     "\t\tTimeEventSizeX 0 8 1 16\r\n\t\tTimeEventSizeY 0 8 1 16\r\n\t}\r\n"
                     "\tGroup ParticleProperty\r\n\t{\r\n\t\tBillboardType 0\r\n\t\tRotationType 1\r\n"
                     "\t\tRotationSpeed 90\r\n\t\tRotationRandomStartingBegin 0\r\n\t\tRotationRandomStartingEnd 360"
                     "\r\n\t\tStretchEnable 0\r\n\t\tTexAniType 1\r\n\t\tTexAniDelay 0.05\r\n"
                     "\t\tTexAniRandomStartFrameEnable 0\r\n\t\tGravity 9.8\r\n\t\tTimeEventScaleX 0 1 1 2\r\n"
                     "\t\tTimeEventScaleY 0 1 1 2\r\n\t\tTimeEventColorRed 0 1 1 0.5\r\n\t\tTimeEventColorGreen 0 1"
                     "\r\n\t\tTimeEventColorBlue 0 0.5\r\n\t\tTimeEventAlpha 0 1 0.8 1 1 0\r\n"
                     "\t\tTimeEventRotation 0 0 1 180\r\n\t\tList TextureFiles\r\n\t\t{\r\n\t\t\t\"spark.dds\"\r\n"
                     "\t\t}\r\n\t}\r\n}\r\n";
            else if (i % 3 == 1)
                t += "Group mesh\r\n{\r\n\tTimeEventPosition 0 MOVING_TYPE_DIRECT 0 0 0 1 "
                     "MOVING_TYPE_BEZIER_CURVE 0 0 100 0 50 0\r\n\tMeshFileName \"ring" +
                     n +
                     ".tde\"\r\n\tMeshAnimationLoopEnable 1\r\n\tMeshAnimationFrameDelay 0.033\r\n"
                     "\tMeshElementCount 1\r\n\tGroup Element0\r\n\t{\r\n\t\tBillboardType 1\r\n"
                     "\t\tBlendingEnable 1\r\n\t\tBlendingSrcType 5\r\n\t\tBlendingDestType 2\r\n"
                     "\t\tTextureAnimationLoopEnable 1\r\n\t\tTextureAnimationFrameDelay 0.1\r\n"
                     "\t\tTimeEventAlpha 0 0 0.2 1 1 0\r\n\t}\r\n}\r\n";
            else
                t += "Group light\r\n{\r\n\tDuration 1.5\r\n\tAmbientColor 0.5 0.4 0.3 1\r\n"
                     "\tDiffuseColor 1 0.8 0.6 1\r\n\tMaxRange 300\r\n\tAttenuation0 0\r\n\tAttenuation1 0.1\r\n"
                     "\tAttenuation2 0\r\n\tTimeEventRange 0 0.5 1 1\r\n}\r\n";
        }
        return t;
    }();
    return text;
}

const char* EffectScriptFile()
{
    // Static, so the script is written once and the returned name stays usable by both benchmarks
    // until the process ends.
    static const benchsupport::CTempFile s_file(EffectScript(), ".tse");
    return s_file.Name();
}

void BM_EffectDataLoadScript(benchmark::State& state)
{
    const char* c_szFileName = EffectScriptFile();
    for (auto _ : state)
    {
        CEffectData* pData = CEffectData::New();
        benchmark::DoNotOptimize(pData->LoadScript(c_szFileName));
        // Deleting the effect is kept out of the measurement, which covers creating the object and
        // loading the script.
        state.PauseTiming();
        CEffectData::Delete(pData);
        state.ResumeTiming();
    }
}

// The yardstick: the text loader alone on the same file.
void BM_EffectScriptTextOnly(benchmark::State& state)
{
    const char* c_szFileName = EffectScriptFile();
    for (auto _ : state)
    {
        // Each round starts with an empty loader, so the whole text is read again.
        CTextFileLoader loader;
        benchmark::DoNotOptimize(loader.Load(c_szFileName));
    }
}
} // namespace

BENCHMARK(BM_EffectMeshFileRead);
BENCHMARK(BM_EffectMeshFileCopyAndExpand);
BENCHMARK(BM_EffectDataLoadScript);
BENCHMARK(BM_EffectScriptTextOnly);
