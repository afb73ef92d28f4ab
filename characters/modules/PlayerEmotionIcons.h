#pragma once
// The emotion icons the scripts file for the emotion slots: an image per emotion index, each holding a reference so
// it stays loaded however often the slots that show it let go, and each handed to the scripts as an image handle of
// the handle registry (the kind grpImage and the slot windows resolve).
#include "platform/Types.h"

#include <map>
#include <string>

class CGraphicImage;

class CPlayerEmotionIcons
{
public:
    // The module's one table.
    static CPlayerEmotionIcons& Instance();

    CPlayerEmotionIcons() = default;
    ~CPlayerEmotionIcons() = default;
    CPlayerEmotionIcons(const CPlayerEmotionIcons&) = delete;
    CPlayerEmotionIcons& operator=(const CPlayerEmotionIcons&) = delete;

    // Files the file's image under the index; an index already filed keeps its first image, and a file that is not
    // an image (or no resource manager) files nothing.
    void Register(int iIndex, const std::string& c_rstrFileName);
    // The filed image's handle; 0 when the index is not filed.
    DWORD GetImageHandle(int iIndex) const;
    // Lets go of every image and handle; called while the resource manager still lives (its shut-down, a test).
    void Clear();

private:
    struct SIcon
    {
        CGraphicImage* pImage = nullptr;
        DWORD dwHandle = 0;
    };
    std::map<int, SIcon> m_icons;
};
