// Per-skill files are named by the scripts and read from the packs: any text must register a skill or fail cleanly.
#include "features/skill/PythonSkill.h"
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
    static const std::string s_file = fuzzsupport::ScratchFileName(".txt");
    fuzzsupport::WriteScratchFile(s_file, data, size);

    CPythonSkill skill;
    const bool bRegistered = skill.RegisterSkill(7, s_file.c_str());
    unlink(s_file.c_str());
    CPythonSkill::SSkillData* pData = nullptr;
    if (bRegistered != skill.GetSkillData(7, &pData))
        __builtin_trap();
    if (pData)
    {
        volatile size_t uLength = CPythonSkill::TestLine(*pData).size();
        (void)uLength;
    }
    return 0;
}
