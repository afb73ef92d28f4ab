// The end of a run as scripts leave it: windows of every kind and script image and text instances still alive,
// and the interface layout the script's handler gives, saved at the end and read back by the next start.
#include "app/startup/Startup.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/support/RepoPath.h"

#include <gtest/gtest.h>

namespace
{
namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// A few frames, then the end; nothing the script made is destroyed.
constexpr const char* c_szLeaveEverythingAlive = R"(import app, wndMgr, grpImage, grpText, systemSetting

class Handler:
    def OnSaveInterfaceStatus(self):
        systemSetting.SaveWindowStatus(systemSetting.WINDOW_INVENTORY, 1, -2, 300, 4, 5)
        systemSetting.SaveWindowStatus(systemSetting.WINDOW_CHAT, 9, 8, 7, 6, -2147483648)

class ShutdownGame:
    frames = 0
    def Update(self, x, y):
        self.frames += 1
        if self.frames == 3:
            app.Exit()
    def Render(self):
        pass

class Window:
    pass

handler = Handler()
systemSetting.SetInterfaceHandler(handler)
game = ShutdownGame()
app.SetMouseHandler(game)
app.Create("vesk", 800, 600, 1)
wndMgr.SetScreenSize(800, 600)

owners = []
def Make(kind):
    owner = Window()
    owners.append(owner)
    h = getattr(wndMgr, 'Register' + kind)(owner, 'UI')
    wndMgr.SetWindowSize(h, 64, 32)
    wndMgr.Show(h)
    return h

Make('')
Make('NumberLine')
line = Make('TextLine')
wndMgr.SetFontName(line, 'arial:12')
wndMgr.SetText(line, 'left alive')
for kind in ('ImageBox', 'ExpandedImageBox'):
    wndMgr.LoadImage(Make(kind), 'ui/field.tga')
ani = Make('AniImageBox')
wndMgr.AppendImage(ani, 'ui/button_up.tga')
wndMgr.AppendImage(ani, 'ui/button_over.tga')
for kind in ('Button', 'RadioButton', 'ToggleButton', 'DragButton'):
    b = Make(kind)
    wndMgr.SetUpVisual(b, 'ui/button_up.tga')
    wndMgr.SetOverVisual(b, 'ui/button_over.tga')
    wndMgr.SetDownVisual(b, 'ui/button_down.tga')
for kind in ('SlotWindow', 'GridSlotWindow'):
    s = Make(kind)
    wndMgr.AppendSlot(s, 0, 0, 0, 32, 32)
    wndMgr.SetSlotBaseImage(s, 'ui/field.tga', 1.0, 1.0, 1.0, 1.0)
    wndMgr.SetCoverButton(s, 0, 'ui/button_up.tga', 'ui/button_over.tga', 'ui/button_down.tga',
                          'ui/button_up.tga', 1, 1)
    wndMgr.AppendSlotButton(s, 'ui/button_up.tga', 'ui/button_over.tga', 'ui/button_down.tga')
    wndMgr.AppendRequirementSignImage(s, 'ui/field.tga')
mark = Make('MarkBox')
wndMgr.MarkBox_SetImageFilename(mark, 'ui/field.tga')
for kind in ('Box', 'Bar', 'Line', 'Bar3D'):
    Make(kind)

images = [grpImage.Generate('ui/background.tga'), grpImage.GenerateExpanded('ui/field.tga')]
text = grpText.Generate()
grpText.SetFontName(text, 'arial:12')
grpText.SetText(text, 'also alive')
grpText.Update(text)

app.Loop()
)";

// The next start reports what it read back.
constexpr const char* c_szReportInterface = R"(import systemSetting
with open('seen.txt', 'w') as f:
    f.write('%d %r %r %r' % (systemSetting.isInterfaceConfig(),
                             systemSetting.GetWindowStatus(systemSetting.WINDOW_INVENTORY),
                             systemSetting.GetWindowStatus(systemSetting.WINDOW_CHAT),
                             systemSetting.GetWindowStatus(systemSetting.WINDOW_STATUS)))
)";

// Each test runs the whole program through WinMain in a prepared client folder and judges it by
// its return value and the files it leaves there. Two calls of WinMain in one test are two starts
// over the same folder.
class ClientShutdownTest : public testsupport::ClientRunTest
{
protected:
    // Prepares the folder for the first start. The copies go to paths relative to the working
    // directory, which is how the script names its images, such as ui/field.tga.
    void LayOutClient(const char* c_szMainScript)
    {
        MakeClientFolder(c_szMainScript);
        const fs::path ui = testsupport::DemoPackFolder("packs", "root") / "ui";
        // With overwrite_existing the copy replaces files already in place; without it, a file
        // that exists would be an error.
        fs::copy(ui, "ui", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // The ground items' drop effect, which window creation registers.
        fs::copy(testsupport::DemoPackFolder("packs", "effect") / "quor work", "quor work",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
};

TEST_F(ClientShutdownTest, WindowsAndInstancesLeftAliveEndCleanlyAndTheLayoutIsSavedForTheNextStart)
{
    LayOutClient(c_szLeaveEverythingAlive);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    // An empty log shows that tearing down the leftover windows, images and text produced no
    // complaint.
    EXPECT_EQ(Syserr(), "");
    EXPECT_TRUE(fs::exists("tesra2.cfg"));

    // Ten records of five little-endian integers; the handler filled records 1 and 9.
    const std::string saved = ReadFile("interface.cfg");
    ASSERT_EQ(saved.size(), 200u);
    // Record 1 starts at byte 20. In it -2 is FE FF FF FF and 300, or 0x12C, is 2C 01 00 00. The
    // length is given explicitly because the text holds zero bytes, and without it the string
    // would end after the first byte.
    EXPECT_EQ(saved.substr(20, 20), std::string("\1\0\0\0\xFE\xFF\xFF\xFF\x2C\1\0\0\4\0\0\0\5\0\0\0", 20));
    // The handler gave nothing for record 0; it is written as zeros, so the later records keep
    // their fixed places.
    EXPECT_EQ(saved.substr(0, 20), std::string(20, '\0'));

    // The folder is not laid out again, so interface.cfg is still the one the first run wrote.
    WriteFile("system.py", c_szReportInterface);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    // The leading 1 is isInterfaceConfig, set here because a saved layout was read. The smallest
    // 32-bit integer comes back unchanged, and the status window, which the handler did not save,
    // reads as zeros.
    EXPECT_EQ(ReadFile("seen.txt"), "1 (1, -2, 300, 4, 5) (9, 8, 7, 6, -2147483648) (0, 0, 0, 0, 0)");
}

TEST_F(ClientShutdownTest, WithoutAHandlerNoLayoutIsWritten)
{
    LayOutClient(c_szReportInterface);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    // With no file to read, windows give the same zeros as an unsaved record; the leading flag, 0
    // here, tells the two cases apart.
    EXPECT_EQ(ReadFile("seen.txt"), "0 (0, 0, 0, 0, 0) (0, 0, 0, 0, 0) (0, 0, 0, 0, 0)");
    // The script sets no interface handler, so there is no layout to ask for at the end, and no
    // file of zeros appears instead.
    EXPECT_FALSE(fs::exists("interface.cfg"));
}
} // namespace
