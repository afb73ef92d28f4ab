#pragma once
// The window fixture with a headless device, a resource manager that makes images from the test's folder, and the
// script class W: a widget of any kind whose handler records every method the engine calls on it as "name.Method".
// Modules grpImage and grpText are there as well.
#include "foundation/codepage/CodePage.h"
#include "graphics/font/GraphicText.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/image/GraphicSubImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "platform/gdi/FixedMetricsRasterizer.h"
#include "platform/gdi/FontRasterizer.h"
#include "tests/graphics/DeviceFixture.h"
#include "tests/support/PictureFiles.h"
#include "tests/ui/WindowFixture.h"

#include <filesystem>
#include <memory>

namespace testsupport
{
inline constexpr const char* c_szWidgetScript = R"(
import grpImage, grpText

class W:
    def __init__(self, kind, name, layer='UI', x=0, y=0, w=0, h=0, parent=None, show=True):
        self.name = name
        self.hWnd = getattr(wndMgr, 'Register' + kind)(self, layer)
        wndMgr.SetName(self.hWnd, name)
        if parent:
            wndMgr.SetParent(self.hWnd, parent.hWnd)
        if w or h:
            wndMgr.SetWindowSize(self.hWnd, w, h)
        wndMgr.SetWindowPosition(self.hWnd, x, y)
        if show:
            wndMgr.Show(self.hWnd)

    def __getattr__(self, attr):
        if attr.startswith('_'):
            raise AttributeError(attr)
        return lambda *args: events.append('%s.%s' % (self.name, attr))

def Raised(f):
    try:
        f()
    except Exception as e:
        return type(e).__name__ + ': ' + str(e)
    return ''
)";

class WidgetTest : public WindowTest
{
protected:
    void SetUp() override
    {
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(true);
        GraphicBaseProbe::ResetFlags();
        ASSERT_EQ(m_device.Create(nullptr, 800, 600, true), UINT(CGraphicDevice::CREATE_OK));
        m_resources = std::make_unique<CResourceManager>();
        m_resources->RegisterResourceCreator("sub", [](const char* c_szName)
                                             { return std::make_unique<CGraphicSubImage>(c_szName); });
        m_resources->RegisterResourceCreator("bmp", [](const char* c_szName)
                                             { return std::make_unique<CGraphicImage>(c_szName); });
        if (!python::IsModuleRegistered("grpImage"))
            initgrpImage();
        if (!python::IsModuleRegistered("grpText"))
            initgrpText();
        WindowTest::SetUp();
        ASSERT_TRUE(launcher.RunLine(c_szWidgetScript));
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        m_resources.reset();
        m_device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
        GraphicBaseProbe::ResetFlags();
    }

    // A plain picture of that size in the test's folder.
    void WriteImage(const std::string& name, uint32_t width, uint32_t height, uint32_t argb = 0xff808080)
    {
        const Bytes bytes = MakeBmp(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
        const std::filesystem::path path = dir.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // A sub-image of the first width x height pixels of a picture beside it.
    void WriteSubImage(const std::string& name, const std::string& image, int width, int height)
    {
        const std::string text = "title subimage\nversion 2.0\nimage " + image + "\nleft 0\ntop 0\nright " +
                                 std::to_string(width) + "\nbottom " + std::to_string(height) + "\n";
        WriteFile(dir.Path() / name, text);
    }
    platform::d3d::CD3DRecorder& Recorder() { return platform::d3d::HeadlessMachine().recorder; }

    template <typename T>
    T* Widget(const char* c_szExpression)
    {
        return dynamic_cast<T*>(Window(c_szExpression));
    }

    CGraphicDevice m_device;
    std::unique_ptr<CResourceManager> m_resources;
};
// With fonts: every glyph is a box 8 pixels wide and as tall as the font size; code page 1252.
class FontWidgetTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        WidgetTest::SetUp();
        SetDefaultCodePage(1252);
        m_resources->RegisterResourceCreator("fnt", [](const char* c_szName)
                                             { return std::make_unique<CGraphicText>(c_szName); });
    }
    void TearDown() override
    {
        WidgetTest::TearDown();
        platform::gdi::SetFontRasterizer(nullptr);
    }

    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
};
} // namespace testsupport
