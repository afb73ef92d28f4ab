// Motion lists come from packs: any text must register only motions that loaded, in the general mode, and end with
// the normal attack; the race must give every motion back when it returns to its pool.
#include "actors/motion/MotionTypes.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceData.h"
#include "actors/race/RaceMotionList.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void WriteFile(const std::string& name, const void* pvData, size_t size)
{
    FILE* fp = std::fopen(name.c_str(), "wb");
    if (!fp)
        std::abort();
    std::fwrite(pvData, 1, size, fp);
    std::fclose(fp);
}

// A folder with one motion script, "wait.tsa", that the lists may name.
const std::string& Folder()
{
    static const std::string s_folder = []
    {
        std::string folder = fuzzsupport::ScratchFileName("-race/");
        mkdir(folder.c_str(), 0700);
        const std::string c_strScript = "MotionFileName \"wait.gr2\"\nMotionDuration 1\n";
        WriteFile(folder + "wait.tsa", c_strScript.data(), c_strScript.size());
        return folder;
    }();
    return s_folder;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string c_strList = Folder() + "motlist.txt";
    WriteFile(c_strList, data, size);

    CRaceData* pRace = CRaceData::New();
    const bool bRead = LoadRaceMotionList(pRace, Folder(), c_strList);
    unlink(c_strList.c_str());
    // Only an empty file reads as none.
    if (!bRead)
    {
        if (size != 0)
            __builtin_trap();
        CRaceData::Delete(pRace);
        return 0;
    }

    WORD wAttack = 0;
    if (!pRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wAttack) || wAttack != MOTION_NORMAL_ATTACK)
        __builtin_trap();
    CRaceData::TMotionModeDataIterator it;
    if (!pRace->CreateMotionModeIterator(it) || it->first != MOTION_MODE_GENERAL || pRace->NextMotionModeIterator(it))
        __builtin_trap();
    CRaceData::SMotionModeData* pMode = nullptr;
    pRace->GetMotionModeDataPointer(MOTION_MODE_GENERAL, &pMode);
    for (const auto& [wMotion, c_rVariants] : pMode->MotionVectorMap)
    {
        for (size_t i = 0; i < c_rVariants.size(); ++i)
        {
            DWORD dwKey = 0;
            CRaceMotionData* pData = nullptr;
            if (!pRace->GetMotionKey(MOTION_MODE_GENERAL, wMotion, &dwKey) ||
                !pRace->GetMotionDataPointer(dwKey | DWORD(i & 0xFF), &pData) || pData->m_dwMotionNumber != wMotion)
                __builtin_trap();
        }
    }
    CRaceData::Delete(pRace);
    return 0;
}
