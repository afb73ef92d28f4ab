/*
 * Gives pack tests a fixture that builds pack files in a temporary folder and reads them back as
 * plain byte vectors. A test fills a builder through Add, saves it with Write, registers the
 * result with the manager and then calls Read. The members depend on each other's order of
 * construction.
 */
#pragma once
// Packs built in a test's own folder, read back through the manager.
#include "foundation/file/MappedFile.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"
#include "tools/packmaker/PackBuilder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace packtest
{
// Alternates 32-byte runs of a slow ramp and of pseudo-random bytes: offsets 0 to 31 hold
// 0,0,0,0,0,1 and so on, 32 to 63 the generator's high bytes. The same size and seed repeat the
// same data.
inline std::vector<BYTE> Bytes(size_t size, unsigned seed)
{
    std::vector<BYTE> data(size);
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245 + 12345;
        data[i] = (i / 32) % 2 ? BYTE(seed >> 24) : BYTE(i / 5);
    }
    return data;
}

inline std::vector<BYTE> Text(std::string_view text)
{
    return {text.begin(), text.end()};
}

class CPackTest : public ::testing::Test
{
protected:
    CPackTest() { std::filesystem::create_directory("pack"); }

    // Writes "pack/<name>.vix/.vpk".
    void Write(const packmaker::CPackBuilder& c_rBuilder, const std::string& name)
    {
        std::string error;
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(c_rBuilder.Write("pack/" + name, &error)) << error;
    }

    void Add(packmaker::CPackBuilder& rBuilder, const std::string& name, const std::vector<BYTE>& data, BYTE type)
    {
        std::string error;
        ASSERT_TRUE(rBuilder.AddFile(name, data, type, &error)) << error;
    }

    // The delivered bytes, or nothing when the read fails.
    std::optional<std::vector<BYTE>> Read(const char* c_szName)
    {
        CMappedFile file;
        const void* pvData = nullptr;
        if (!m_manager.Get(file, c_szName, &pvData))
            return std::nullopt;
        EXPECT_EQ(pvData, file.GetCurrentSeekPoint());
        const BYTE* pb = static_cast<const BYTE*>(pvData);
        // Copied out because the mapping ends with the local file object.
        return std::vector<BYTE>(pb, pb + file.Size());
    }

    // Must stay first: the capture opens its log in the current folder, and the fixture's
    // constructor then makes "pack" there. Destruction runs backwards, so the folder goes last.
    testsupport::TempDir m_dir;
    testsupport::SyserrCapture m_syserr;
    CLZO m_lzo;
    CVeskPackManager m_manager;
};
} // namespace packtest
