#pragma once
// Effect scripts written into the test's folder and read from there, with pictures ("dds") and effect meshes
// ("tde") made by the resource manager.
#include "effects/mesh/EffectMesh.h"
#include "foundation/text/TextFileLoader.h"
#include "graphics/image/GraphicImage.h"
#include "tests/graphics/ResourceFixture.h"

#include <string>

class ScriptFixture : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        m_manager->RegisterResourceCreator("dds", [](const char* c_szName)
                                           { return std::make_unique<CGraphicImage>(c_szName); });
        m_manager->RegisterResourceCreator("tde", NewEffectMesh);
    }

    // Loads the text as the file of that name and makes its first group current.
    void LoadFirstGroup(CTextFileLoader& rLoader, const std::string& text, const std::string& name = "fx/test.tse")
    {
        WriteData(name, text);
        ASSERT_TRUE(rLoader.Load(name.c_str()));
        rLoader.SetTopNode();
        ASSERT_TRUE(rLoader.SetChildNodeByIndex(0));
    }

    static std::string CurrentGroup(const CTextFileLoader& c_rLoader)
    {
        std::string name;
        return c_rLoader.GetCurrentNodeName(&name) ? name : "(top)";
    }
};
