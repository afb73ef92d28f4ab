#pragma once
// The demo's client folder in the current folder, as build.sh makes it: the plain files, then one pack for each
// folder of packs/, with the item and monster tables written from their record lists under items/ and mobs/.
#include "tests/support/RepoPath.h"
#include "tools/itemproto/ItemProto.h"
#include "tools/mobproto/MobProto.h"
#include "tools/packmaker/PackList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport
{
// Writes each record list under lists/ as the table of the same path (less ".txt") under stage/.
template <typename F>
void WriteDemoTables(const std::filesystem::path& lists, const std::filesystem::path& stage, F write)
{
    namespace fs = std::filesystem;
    if (!fs::is_directory(lists))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(lists))
    {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<BYTE> file;
        std::string error;
        ASSERT_TRUE(write(text, &file, &error)) << entry.path() << ": " << error;
        fs::path table = stage / fs::relative(entry.path(), lists);
        table.replace_extension();
        fs::create_directories(table.parent_path());
        std::ofstream(table, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    }
}

inline void LayOutDemo()
{
    namespace fs = std::filesystem;
    const fs::path demo = RepoPath("data/demo");
    fs::copy(demo / "client", ".", fs::copy_options::recursive);
    const fs::path stage = "demo-packs";
    fs::copy(demo / "packs", stage, fs::copy_options::recursive);
    WriteDemoTables(demo / "items", stage,
                    [](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                    {
                        std::vector<SItemTable> records;
                        return itemproto::ParseRecords(text, &records, pError) &&
                               itemproto::WriteItemProto(records, {}, pFile, pError);
                    });
    WriteDemoTables(demo / "mobs", stage,
                    [](std::string_view text, std::vector<BYTE>* pFile, std::string* pError)
                    {
                        std::vector<TMobTable> records;
                        return mobproto::ParseRecords(text, &records, pError) &&
                               mobproto::WriteMobProto(records, {}, pFile, pError);
                    });
    for (const auto& entry : fs::directory_iterator(stage))
    {
        std::string error;
        ASSERT_TRUE(packmaker::BuildPackFromList("all 1\n", entry.path().string(),
                                                 "pack/" + entry.path().filename().string(), &error))
            << error;
    }
    fs::remove_all(stage);
}
} // namespace testsupport
