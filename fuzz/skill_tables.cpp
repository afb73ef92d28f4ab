// SkillDesc.txt and SkillTable.txt come from the locale pack: any text must load or stop cleanly. The first byte
// splits the input into the two files; every record must then answer its lookups and its test-dump line.
#include "features/skill/PythonSkill.h"
#include "fuzz/support/QuietStderr.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t uSplit = std::min<size_t>(size - 1, size_t(data[0]) * 16);
    const std::span<const BYTE> desc(data + 1, uSplit);
    const std::span<const BYTE> table(data + 1 + uSplit, size - 1 - uSplit);

    CPythonSkill skill;
    skill.ReadSkillDesc(desc);
    skill.ReadSkillTable("SkillTable.txt", table);
    for (const auto& [dwIndex, c_rData] : skill.GetSkillDataMap())
    {
        CPythonSkill::SSkillData* pData = nullptr;
        if (!skill.GetSkillData(dwIndex, &pData) || pData->skillIndex != dwIndex || dwIndex == 0)
            __builtin_trap();
        if (!skill.GetSkillDataByName(c_rData.name, &pData))
            __builtin_trap();
        volatile size_t uLength = CPythonSkill::TestLine(c_rData).size();
        (void)uLength;
    }
    return 0;
}
