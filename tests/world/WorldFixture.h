#pragma once
// The image fixture (headless device, pack manager on the test's folder, resource manager making images, logs
// captured) with a non-image kind for ".wav" and the compressor the packs need.
#include "foundation/lzo/LZObject.h"
#include "graphics/image/GraphicImageInstance.h"
#include "tests/graphics/ImageFixture.h"

#include <memory>
#include <string>

namespace worldtest
{
using testsupport::Bytes;

// A resource that is not a picture.
class CSoundLikeResource : public CResource
{
public:
    using CResource::CResource;
    bool OnLoad(int, const void*) override { return true; }

protected:
    void OnClear() override {}
    bool OnIsEmpty() const override { return false; }
    bool OnIsType(TType type) const override { return type == GetCRC32OfString("CSoundLikeResource"); }
};

class WorldFixture : public ImageFixture
{
public:
    void SetUp() override
    {
        ImageFixture::SetUp();
        m_manager->RegisterResourceCreator("wav", [](const char* c_szName)
                                           { return std::make_unique<CSoundLikeResource>(c_szName); });
    }
    void TearDown() override
    {
        CGraphicImageInstance::DestroySystem();
        ImageFixture::TearDown();
    }

    std::string Log() const { return m_log->Text(); }
    bool Logged(const std::string& line) const { return m_log->Has(line); }

    CLZO m_lzo;
};

inline size_t CountOf(const std::string& c_rText, const std::string& c_rWhat)
{
    size_t n = 0;
    for (size_t at = c_rText.find(c_rWhat); at != std::string::npos; at = c_rText.find(c_rWhat, at + 1))
        ++n;
    return n;
}

inline void Put16(Bytes& rBytes, uint32_t v)
{
    rBytes.push_back(uint8_t(v));
    rBytes.push_back(uint8_t(v >> 8));
}
} // namespace worldtest
