#pragma once
// The demo's client folder in the current folder, as `./build.sh run` gets it: a copy of the folder the demo_data
// target makes from data/demo.
#include <filesystem>

namespace testsupport
{
inline void LayOutDemo()
{
    std::filesystem::copy(VESK_DEMO_FOLDER, ".", std::filesystem::copy_options::recursive);
}
} // namespace testsupport
