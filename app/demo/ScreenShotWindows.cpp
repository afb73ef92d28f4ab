#include "app/demo/ScreenShotWindows.h"

#include "foundation/log/Debug.h"
#include "ui/graphic/ScreenShotScene.h"
#include "ui/window/Window.h"
#include "ui/window/WindowManager.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace demo
{
namespace
{
// A name as one word: its spaces and percent signs escaped, "-" for none.
std::string WindowRecordName(const std::string& c_rstrName)
{
    if (c_rstrName.empty())
        return "-";
    std::string strWord;
    for (const char c : c_rstrName)
    {
        if (c == ' ' || c == '%' || c == '\t' || c == '\n' || c == '\r')
        {
            char szEscaped[4];
            std::snprintf(szEscaped, sizeof(szEscaped), "%%%02X", unsigned(static_cast<unsigned char>(c)));
            strWord += szEscaped;
        }
        else
            strWord += c;
    }
    return strWord;
}

void WriteShownWindows(FILE* fp, const UI::CWindow& c_rRoot)
{
    // Each shown window numbered as it is reached, with its parent's number; a hidden one hides its subtree.
    std::vector<std::pair<const UI::CWindow*, int>> kToVisit = {{&c_rRoot, -1}};
    int iNumber = 0;
    while (!kToVisit.empty())
    {
        const auto [c_pWindow, iParent] = kToVisit.back();
        kToVisit.pop_back();
        if (!c_pWindow->IsShow())
            continue;
        const RECT& c_rRect = c_pWindow->GetRect();
        const int iOwn = iNumber++;
        if (iParent < 0)
            std::fprintf(fp, "window %d parent -", iOwn);
        else
            std::fprintf(fp, "window %d parent %d", iOwn, iParent);
        std::fprintf(fp, " box %d %d %d %d flags %x name %s\n", int(c_rRect.left), int(c_rRect.top), int(c_rRect.right),
                     int(c_rRect.bottom), unsigned(c_pWindow->GetFlag()),
                     WindowRecordName(c_pWindow->GetName()).c_str());
        const UI::CWindow::TWindowContainer& c_rChildren = c_pWindow->GetChildren();
        // Reversed onto the stack, so the children come out in their own order.
        for (auto it = c_rChildren.rbegin(); it != c_rChildren.rend(); ++it)
            kToVisit.emplace_back(*it, iOwn);
    }
}
} // namespace

void WriteScreenShotWindows(const std::string& c_rstrShotPath, unsigned uWidth, unsigned uHeight)
{
    const UI::CWindowManager* c_pManager = UI::CWindowManager::InstancePtr();
    const std::string strPath = GetBesideScreenShotPath(c_rstrShotPath, ".windows");
    FILE* fp = std::fopen(strPath.c_str(), "w");
    if (!fp)
    {
        TraceError("Cannot write the screenshot's windows: %s", strPath.c_str());
        return;
    }
    std::fprintf(fp, "VESK windows 1\nsize %u %u\n", uWidth, uHeight);
    if (c_pManager && c_pManager->GetRootWindow())
        WriteShownWindows(fp, *c_pManager->GetRootWindow());
    // A record without its end line was cut short.
    std::fputs("end\n", fp);
    if (std::fclose(fp) != 0)
        TraceError("Cannot write the screenshot's windows: %s", strPath.c_str());
}
} // namespace demo
