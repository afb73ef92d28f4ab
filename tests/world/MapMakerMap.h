#pragma once
// A mapmaker map written as loose files into the current folder, for the map loading tests.
#include "tools/mapmaker/MapMaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace worldtest
{
// One texture; the callback may change the files before they are written.
inline void WriteMapmakerMap(const std::string& c_rName, unsigned uWidth, unsigned uHeight,
                             const std::function<void(mapmaker::TFileMap&)>& edit = {})
{
    mapmaker::SMapOptions options;
    options.name = c_rName;
    options.width = uWidth;
    options.height = uHeight;
    options.textureCount = 1;
    mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
    if (edit)
        edit(files);
    std::string error;
    ASSERT_TRUE(mapmaker::WriteFolder(files, ".", &error)) << error;
}
} // namespace worldtest
