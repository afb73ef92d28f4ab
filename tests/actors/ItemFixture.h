/*
 * Lets a test turn item-table text and icon names into files in a temporary folder and then look
 * items up in an item manager. The text becomes records, the records become table bytes, and these
 * are written under the fixed name item_proto and loaded from there. A lookup therefore needs a
 * successful load first.
 */
#pragma once
// An item manager over a folder of its own: the pack manager reads the folder, the resource manager makes images
// and model files (not loaded: nothing references them), both logs are captured. Item tables are written with the
// item-table writer.
#include "actors/item/ItemManager.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/support/SyserrCapture.h"
#include "tests/support/TempDir.h"
#include "tools/itemproto/ItemProto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class ItemFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        m_resources.RegisterResourceCreator("tga", [](const char* c_szName)
                                            { return std::make_unique<CGraphicImage>(c_szName); });
        m_resources.RegisterResourceCreator("gr2", [](const char* c_szName)
                                            { return std::make_unique<CGraphicThing>(c_szName); });
    }
    void TearDown() override
    {
        // Destroyed before the capture goes, so whatever this logs is still caught.
        m_items.Destroy();
        m_log.reset();
    }

    void WriteFile(const std::string& name, std::string_view bytes)
    {
        const std::filesystem::path path = m_dir.Path() / name;
        // A name may hold folders, as icon/item/ does; opening a file for writing does not create
        // them.
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFile(path, bytes);
    }
    void WriteFile(const std::string& name, const std::vector<BYTE>& bytes)
    {
        // The size is passed along, so zero bytes inside a table do not cut it short.
        WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // An icon file that exists (its content is never read here).
    void WriteIcon(DWORD dwVnum)
    {
        char szName[32];
        // Vnum 19 gives icon/item/00019.tga; a ten-digit vnum takes 25 bytes with the terminator
        // and still fits.
        std::snprintf(szName, sizeof(szName), "icon/item/%05u.tga", dwVnum);
        WriteFile(szName, std::string_view("tga"));
    }

    static std::vector<SItemTable> Records(std::string_view text)
    {
        std::vector<SItemTable> records;
        std::string error;
        // A parse error fails the test but does not stop it; the records are still returned.
        EXPECT_TRUE(itemproto::ParseRecords(text, &records, &error)) << error;
        return records;
    }
    static std::vector<BYTE> Table(std::string_view text, const itemproto::SOptions& c_rOptions = {})
    {
        std::vector<BYTE> file;
        std::string error;
        EXPECT_TRUE(itemproto::WriteItemProto(Records(text), c_rOptions, &file, &error)) << error;
        return file;
    }
    bool LoadTable(std::string_view text, const itemproto::SOptions& c_rOptions = {})
    {
        WriteFile("item_proto", Table(text, c_rOptions));
        return m_items.LoadItemTable("item_proto");
    }

    CItemData* Find(DWORD dwVnum)
    {
        CItemData* pItemData = nullptr;
        return m_items.GetItemDataPointer(dwVnum, &pItemData) ? pItemData : nullptr;
    }

    std::string Errors() const { return m_log->Text(); }
    std::string Notes() const { return m_log->LogText(); }

    // Declared first and so destroyed last: the folder outlives the capture and the managers.
    testsupport::TempDir m_dir;
    std::unique_ptr<testsupport::SyserrCapture> m_log;
    CVeskPackManager m_packs;
    CResourceManager m_resources;
    CItemManager m_items;
};
