// The two sector files of an area come from map packs a modder can build: any bytes load (or leave their kind empty
// with a log line), every placement read names a registered property, and ambient sounds run on what was read.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/area/Area.h"
#include "world/property/PropertyManager.h"

#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

namespace
{
// Properties 1 to 4: the three ambience modes and a building whose model file does not exist.
void RegisterProperties(fuzzsupport::CScratchFolder& rFolder, CPropertyManager& rManager)
{
    const char* c_aszBodies[] = {
        "PropertyType Ambience\r\nPropertyName a\r\nPlayType LOOP\r\nPlayInterval 1\r\nPlayIntervalVariation 0\r\n"
        "AmbienceSoundVector a.wav\r\n",
        "PropertyType Ambience\r\nPropertyName b\r\nPlayType STEP\r\nPlayInterval 0\r\nPlayIntervalVariation 1\r\n"
        "AmbienceSoundVector b.wav\r\n",
        "PropertyType Ambience\r\nPropertyName c\r\nPlayType ONCE\r\nPlayInterval 1\r\nPlayIntervalVariation 0\r\n"
        "AmbienceSoundVector c.wav\r\n",
        "PropertyType Building\r\nPropertyName d\r\nBuildingFile none.gr2\r\n",
    };
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "property/" + std::to_string(i + 1) + ".prb";
        const std::string text = "QPRT\r\n" + std::to_string(i + 1) + "\r\n" + c_aszBodies[i];
        rFolder.Write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        rManager.Register(name.c_str());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;
    static auto s_pProperties = []
    {
        auto pManager = std::make_unique<CPropertyManager>();
        RegisterProperties(s_folder, *pManager);
        return pManager;
    }();
    // The input up to its first zero byte is the placement file, the rest the ambience file.
    const auto* pSplit = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t uFirst = pSplit ? size_t(pSplit - data) : size;
    s_folder.Write("a/AreaData.txt", data, uFirst);
    if (pSplit)
        s_folder.Write("a/AreaAmbienceData.txt", pSplit + 1, size - uFirst - 1);

    CArea* pArea = CArea::New();
    pArea->Load("a/");
    s_folder.Clear();
    for (int i = 0; i < pArea->GetObjectDataCount(); ++i)
    {
        const CArea::SObjectData* pData = nullptr;
        CProperty* pProperty = nullptr;
        if (!pArea->GetObjectDataPointer(DWORD(i), &pData) || !s_pProperties->Get(pData->dwCRC, &pProperty))
            __builtin_trap();
    }
    if (pArea->GetObjectInstanceCount() != UINT(pArea->GetObjectDataCount()))
        __builtin_trap();
    pArea->EnablePortal(true);
    pArea->AddVisiblePortalID(1);
    pArea->RefreshPortal();
    for (const float f : {0.0f, 1.0e9f, -3.5f})
        pArea->UpdateAroundAmbience(f, f, f);
    CArea::Delete(pArea);
    return 0;
}
