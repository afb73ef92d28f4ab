/*
 * Runs resource tests on simulated time: the platform clock returns m_now, which Advance moves, so
 * time-dependent steps need no real waiting. The loader thread and the delete-immediately flag are
 * shared between tests, so TearDown puts both back.
 */
#pragma once
// A fresh folder that the pack manager reads from disk, a running clock the test moves, a resource manager and the
// logs captured.
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/FileLoaderThread.h"
#include "graphics/resource/ResourceManager.h"
#include "platform/Clock.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class ResourceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        // Installed before the timer starts, so the timer begins at m_now. The lambda reads the
        // member through this and must be removed before the fixture is destroyed.
        platform::SetTimeSource([this] { return m_now; });
        StartRunningTimer();
        m_packManager = std::make_unique<CVeskPackManager>();
        m_manager = std::make_unique<CResourceManager>();
        CResource::SetDeleteImmediately(false);
    }
    void TearDown() override
    {
        m_manager.reset();
        // Stopped while the pack manager still exists, so the thread cannot outlive what it reads
        // through.
        GetFileLoaderThread().Destroy();
        CResource::SetDeleteImmediately(false);
        m_packManager.reset();
        platform::SetTimeSource({});
        m_log.reset();
        m_dir.reset();
    }

    void WriteData(const std::string& name, std::string_view data)
    {
        const std::filesystem::path path = m_dir->Path() / name;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFile(path, data);
    }
    template <typename Bytes>
    void WriteBytes(const std::string& name, const Bytes& bytes)
    {
        // size() is taken as a byte count, so the container must hold one-byte elements in
        // contiguous memory.
        WriteData(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void Advance(DWORD ms) { m_now += ms; }

    DWORD m_now = 1000;
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::SyserrCapture> m_log;
    std::unique_ptr<CVeskPackManager> m_packManager;
    std::unique_ptr<CResourceManager> m_manager;
};

inline size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes one character further on, so overlapping matches count: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
