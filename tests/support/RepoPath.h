#pragma once
// Files of the repository itself (the demo data, say), named relative to its root.
#include <filesystem>
#include <string_view>

namespace testsupport
{
inline std::filesystem::path RepoPath(std::string_view c_svRelative)
{
    return std::filesystem::path(VESK_SOURCE_ROOT) / c_svRelative;
}

// One pack's folder of the demo data: `c_svTree` is "packs" (the packed sources) or "models" (their model texts),
// `c_svPack` the pack's name ("root", "locale", ...).
inline std::filesystem::path DemoPackFolder(std::string_view c_svTree, std::string_view c_svPack)
{
    return RepoPath("data/demo") / c_svTree / c_svPack;
}
} // namespace testsupport
