// Effect mesh files come from packs a modder can build: any bytes must load or be refused without reading past
// them or allocating for counts the bytes cannot hold.
#include "effects/mesh/EffectMeshFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SEffectMeshFile file;
    if (!ReadEffectMeshFile({data, size}, &file))
        return 0;
    // Every frame drew one vertex per stored index, and the indices themselves were in the file.
    uint64_t uIndexBytes = 0;
    for (const SEffectMeshFileMesh& mesh : file.meshes)
    {
        if (mesh.EffectFrameDataVector.size() != file.dwFrameCount ||
            mesh.strDiffuseMapFileName.size() > c_uEffectMeshTextureNameSize)
            __builtin_trap();
        for (const SEffectFrameData& frame : mesh.EffectFrameDataVector)
        {
            if (frame.textureVertexVector.size() != frame.dwIndexCount)
                __builtin_trap();
            uIndexBytes += 8 * uint64_t(frame.dwIndexCount);
        }
    }
    if (file.meshes.size() != file.dwMeshCount || uIndexBytes > size)
        __builtin_trap();
    return 0;
}
