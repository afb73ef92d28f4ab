// An attribute data file from outside: collision records and height meshes.
#include "fuzz/support/QuietStderr.h"
#include "graphics/attribute/AttributeDataFile.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SAttributeDataFile file;
    if (!ReadAttributeDataFile({data, size}, &file))
        return 0;
    // What was read fits in what was given, and every name ends inside its field.
    uint64_t uBytes = c_uAttributeDataHeaderSize;
    for (const SStaticCollisionRecord& r : file.collisionRecords)
    {
        uBytes += c_uCollisionRecordBaseSize + 4 * GetCollisionDimensionCount(r.dwType);
        if (std::strlen(r.szName) > COLLISION_NAME_LENGTH)
            __builtin_trap();
    }
    for (const SHeightData& h : file.heightRecords)
    {
        uBytes += c_uHeightRecordBaseSize + c_uHeightVertexSize * h.v3VertexVector.size();
        if (std::strlen(h.szName) > ATTRIBUTE_HEIGHT_NAME_LENGTH)
            __builtin_trap();
    }
    if (uBytes > size)
        __builtin_trap();
    return 0;
}
