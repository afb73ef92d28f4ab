#include "characters/modules/PlayerEmotionIcons.h"

#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/TypedResource.h"

CPlayerEmotionIcons& CPlayerEmotionIcons::Instance()
{
    static CPlayerEmotionIcons s_icons;
    return s_icons;
}

void CPlayerEmotionIcons::Register(int iIndex, const std::string& c_rstrFileName)
{
    if (m_icons.contains(iIndex))
        return;
    CGraphicImage* pImage = GetTypedResource<CGraphicImage>(c_rstrFileName);
    if (!pImage)
        return;
    const DWORD dwHandle = python::RegisterScriptHandle<CGraphicImage>(pImage);
    if (!dwHandle)
        return;
    // The manager hands resources out unreferenced and empties one a while after its last release: this reference
    // keeps the icon loaded for as long as it is filed.
    pImage->AddReference();
    m_icons.emplace(iIndex, SIcon{pImage, dwHandle});
}

DWORD CPlayerEmotionIcons::GetImageHandle(int iIndex) const
{
    const auto it = m_icons.find(iIndex);
    return it == m_icons.end() ? 0 : it->second.dwHandle;
}

void CPlayerEmotionIcons::Clear()
{
    for (const auto& [iIndex, c_rkIcon] : m_icons)
    {
        python::ReleaseScriptHandle(c_rkIcon.dwHandle);
        c_rkIcon.pImage->Release();
    }
    m_icons.clear();
}
