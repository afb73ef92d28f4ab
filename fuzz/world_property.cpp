// Property files and the reserve list come from the property pack or folder: any bytes must parse or fail cleanly,
// and every converter must take what was parsed.
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchFolder.h"
#include "world/property/PropertyManager.h"
#include "world/property/PropertyUtils.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::CScratchFolder s_folder;

    CProperty property("fuzz/property.prb");
    // The converters run only on a property that parsed.
    if (property.ReadFromMemory(data, long(size), "fuzz"))
    {
        const char* c_szType = nullptr;
        // The type pointer is used only when the lookup succeeded; otherwise it is still null.
        if (property.GetString("PropertyType", &c_szType))
            GetPropertyType(c_szType);
        SBuildingData building;
        // Each converter gets the same property whatever type it declares, so each also meets
        // properties that lack the keys it looks for.
        PropertyBuildingStringToData(&property, &building);
        SEffectData effect;
        PropertyEffectStringToData(&property, &effect);
        SAmbienceData ambience;
        PropertyAmbienceStringToData(&property, &ambience);
        SDungeonBlockData block;
        PropertyDungeonBlockStringToData(&property, &block);
        std::vector<std::string> values;
        property.GetVector("TreeFile", values);
    }

    // The same bytes serve as reserve list and as property file.
    s_folder.Write("property/reserve", data, size);
    s_folder.Write("property/a.prt", data, size);
    {
        // A new manager for each input starts without properties, so a count of 1 can only come
        // from this registration. The block destroys it before the folder is cleared.
        CPropertyManager manager;
        manager.LoadReservedCRC("property/reserve");
        CProperty* pProperty = nullptr;
        if (manager.Register("property/a.prt", &pProperty) != (manager.GetPropertyCount() == 1))
            __builtin_trap();
    }
    s_folder.Clear();
    return 0;
}
