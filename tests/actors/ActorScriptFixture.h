#pragma once
// Scripts written into the test's own folder and read from there, with the error log captured.
#include "foundation/text/TextFileLoader.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class ActorScriptFixture : public ::testing::Test
{
protected:
    static void WriteText(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path(name);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // Loads the text as a file and makes its first group current.
    void LoadFirstGroup(CTextFileLoader& rLoader, const std::string& text)
    {
        WriteText("records.txt", text);
        ASSERT_TRUE(rLoader.Load("records.txt"));
        rLoader.SetTopNode();
        ASSERT_TRUE(rLoader.SetChildNodeByIndex(0));
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::SyserrCapture> m_log = std::make_unique<testsupport::SyserrCapture>();
};
