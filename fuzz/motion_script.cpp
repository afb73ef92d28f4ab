// Motion scripts (".tsa") and race scripts come from packs a modder can build: any text must load or fail cleanly
// through the motion reader, every event record and every race record reader, and what was read must write back.
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceDataRecords.h"
#include "foundation/text/TextFileLoader.h"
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
    static const std::string s_file = fuzzsupport::ScratchFileName(".tsa");
    static FILE* s_null = std::fopen("/dev/null", "wb");
    if (!s_null)
        std::abort();
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CRaceMotionData* pData = CRaceMotionData::New();
    pData->LoadMotionData(s_file.c_str());
    for (DWORD i = 0; i < pData->GetEventDataCount() && i < 256; ++i)
    {
        const NMotionEvent::SMotionEventData* pEvent = nullptr;
        if (pData->GetMotionEventDataPointer(BYTE(i), &pEvent))
            pEvent->Save(s_null, 1);
    }
    NRaceData::SaveAttackData(s_null, 0, *pData->GetMotionAttackDataPointer());
    CRaceMotionData::Delete(pData);

    // The same text as a race script's attaching data.
    CTextFileLoader loader;
    if (loader.Load(s_file.c_str()))
    {
        NRaceData::TAttachingDataVector attaching;
        NRaceData::LoadAttachingData(loader, &attaching);
        for (const NRaceData::SAttachingData& c_rData : attaching)
        {
            if (c_rData.pCollisionData)
                NRaceData::SaveCollisionData(s_null, 0, *c_rData.pCollisionData);
        }
        NRaceData::ReleaseAttachingData(&attaching);
    }
    unlink(s_file.c_str());
    return 0;
}
