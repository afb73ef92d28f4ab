// Shape scripts come from packs: any text must load or fail cleanly, and every part, attachment and smoke slot it
// filed must be reachable; the race must go back to its pool empty.
#include "actors/race/RaceData.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_file = fuzzsupport::ScratchFileName(".tsm");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CRaceData* pRace = CRaceData::New();
    pRace->LoadRaceData(s_file.c_str());
    unlink(s_file.c_str());

    for (DWORD i = 0; i < 4; ++i)
        pRace->GetSmokeEffectID(i);
    for (DWORD i = 0; i < pRace->GetAttachingDataCount(); ++i)
    {
        const NRaceData::SAttachingData* pData = nullptr;
        if (!pRace->GetAttachingDataPointer(i, &pData) || !pData)
            __builtin_trap();
    }
    for (DWORD i = 0; i < 8; ++i)
    {
        for (const CRaceData::SPartData* pPart :
             {pRace->GetShapeDataPointer(i), pRace->GetHairDataPointer(i), pRace->GetAcceDataPointer(i)})
        {
            if (!pPart)
                continue;
            for (const CRaceData::SSkin& c_rSkin : pPart->SkinVector)
            {
                if (c_rSkin.strSrcFileName.find('/') != std::string::npos)
                    __builtin_trap();
            }
        }
    }
    pRace->GetLODModelThing();
    CRaceData::Delete(pRace);
    if (CRaceData::GetPoolCapacity() != 1)
        __builtin_trap();
    return 0;
}
