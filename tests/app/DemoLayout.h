#pragma once
// The demo's client folder in the current folder, as build.sh makes it: the plain files, then one pack for each
// folder of packs/.
#include "tests/support/RepoPath.h"
#include "tools/packmaker/PackList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport
{
inline void LayOutDemo()
{
    namespace fs = std::filesystem;
    const fs::path demo = RepoPath("data/demo");
    fs::copy(demo / "client", ".", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(demo / "packs"))
    {
        std::string error;
        ASSERT_TRUE(packmaker::BuildPackFromList("all 1\n", entry.path().string(),
                                                 "pack/" + entry.path().filename().string(), &error))
            << error;
    }
}
} // namespace testsupport
