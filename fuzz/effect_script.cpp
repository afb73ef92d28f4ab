// Effect scripts come from packs a modder can build: any text must load or fail cleanly through the text loader
// and every element reader, and what was read must answer its lookups.
#include "effects/data/EffectData.h"
#include "effects/light/LightData.h"
#include "effects/mesh/EffectMeshScript.h"
#include "effects/particle/ParticleSystemData.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
// Each input is written to a scratch file, loaded as an effect script, and every particle, mesh
// and light that came out of it is then queried at fixed times. The result of the load is not
// looked at, so a script that failed partway is queried with whatever it left behind. Probe holds
// the query all three kinds share, and the loops add what is special to each kind. The effect data
// is made and deleted within one input, while the scratch file's name is kept for the whole run.
void Probe(const CEffectElementBase& element)
{
    // The times lie before the start, inside, and far past any key. NAN compares false with
    // everything, so a search by comparison meets neither "before" nor "after".
    for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1e30f, NAN})
    {
        D3DXVECTOR3 v;
        element.GetPosition(t, v);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = fuzzsupport::ScratchFileName(".tse");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CEffectData* pData = CEffectData::New();
    pData->LoadScript(s_file.c_str());
    // The script is removed before the queries, which therefore work only on what the loader kept
    // in memory.
    unlink(s_file.c_str());

    for (DWORD i = 0; i < pData->GetParticleCount(); ++i)
    {
        const CParticleSystemData& particle = *pData->GetParticlePointer(i);
        Probe(particle);
        float f;
        for (float t : {0.0f, 0.5f, 2.0f})
        {
            particle.GetEmitterProperty().GetEmissionCountPerSecond(t, &f);
            particle.GetEmitterProperty().GetLifeTime(t, &f);
            GetTimeEventValue(particle.GetParticleProperty().m_TimeEventScaleX, t, &f);
        }
    }
    for (DWORD i = 0; i < pData->GetMeshScriptCount(); ++i)
    {
        const CEffectMeshScript& mesh = *pData->GetMeshScriptPointer(i);
        Probe(mesh);
        // The bound is inclusive on purpose: with 2 elements, j runs 0, 1, 2, and the last asks
        // one past the end. pAlpha is read only when the getter reports success.
        for (DWORD j = 0; j <= mesh.GetMeshElementCount(); ++j)
        {
            const TTimeEventTableFloat* pAlpha = nullptr;
            float f;
            if (mesh.GetTimeEventAlphaPointer(j, &pAlpha))
                GetTimeEventValue(*pAlpha, 0.25f, &f);
        }
    }
    for (DWORD i = 0; i < pData->GetLightCount(); ++i)
    {
        const CLightData& light = *pData->GetLightPointer(i);
        Probe(light);
        D3DLIGHT8 record;
        light.InitializeLight(record);
        if (record.Range < 0.0f)
            __builtin_trap();
    }
    CEffectData::Delete(pData);
    return 0;
}
