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
} // namespace testsupport
