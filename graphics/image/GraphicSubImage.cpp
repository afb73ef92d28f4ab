/*
 * Loads a small text description that names a parent image and a rectangle in it, and shows that
 * part without a texture of its own. OnLoad gathers key and value pairs, builds the parent's path,
 * takes the parent from the resource manager and sets the rectangle. The parent is held by a
 * counted reference, its texture is shared, and whether this image is empty depends on the parent.
 */
#include "graphics/image/GraphicSubImage.h"

#include "foundation/base/Utils.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/log/Debug.h"
#include "graphics/resource/ResourceManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
// Optional sign and leading digits; anything else reads as 0.
int ReadDecimal(const std::string& c_rstValue)
{
    const long lValue = std::strtol(c_rstValue.c_str(), nullptr, 10);
    // Where long is wider than int, the clamp stops a large number from wrapping in the cast.
    return int(std::clamp<long>(lValue, INT_MIN, INT_MAX));
}
} // namespace

CGraphicSubImage::TType CGraphicSubImage::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicSubImage");
    return s_type;
}

CGraphicSubImage::CGraphicSubImage(const char* c_szFileName) : CGraphicImage(c_szFileName, D3DX_FILTER_LINEAR)
{
}

CGraphicSubImage::~CGraphicSubImage()
{
    SetImagePointer(nullptr);
}

bool CGraphicSubImage::CreateDeviceObjects()
{
    // Shares the parent's texture again rather than making one; having no parent is not a failure.
    if (m_pParentImage)
        m_imageTexture.ShareTexture(m_pParentImage->GetTextureReference());
    return true;
}

bool CGraphicSubImage::SetImageFileName(const char* c_szFileName)
{
    CResourceManager* pManager = CResourceManager::InstancePtr();
    CResource* pResource = pManager ? pManager->GetResourcePointer(c_szFileName) : nullptr;
    // A parent still being loaded is a ".sub" that names itself, directly or round a cycle.
    if (!pResource || !pResource->IsType(CGraphicImage::Type()) || pResource->IsLoading())
        return false;
    SetImagePointer(static_cast<CGraphicImage*>(pResource));
    return true;
}

void CGraphicSubImage::SetImagePointer(CGraphicImage* pImage)
{
    // The reference is replaced first, so the texture shared next is the new parent's.
    ReplaceReference(m_pParentImage, pImage);
    if (m_pParentImage)
        CreateDeviceObjects();
}

bool CGraphicSubImage::OnLoad(int iSize, const void* c_pvBuf)
{
    if (!c_pvBuf)
        return false;
    CMemoryTextFileLoader loader;
    loader.Bind(size_t(iSize), c_pvBuf);
    std::map<std::string, std::string> values;
    CTokenVector tokens;
    for (DWORD i = 0; i < loader.GetLineCount(); ++i)
    {
        const int iResult = loader.SplitLine2(i, &tokens, " \t");
        // A result of -1 skips the line, while any other failure, or a line without exactly two
        // tokens, fails the whole load.
        if (iResult == -1)
            continue;
        if (iResult != 0 || tokens.size() != 2)
            return false;
        // Keys and values are both lowered, so the parent's path is in lower case too. A repeated
        // key keeps its last value.
        StringToLower(tokens[0]);
        StringToLower(tokens[1]);
        values[tokens[0]] = tokens[1];
    }
    const auto Value = [&values](const char* c_szKey) -> const std::string&
    {
        // Static, so the reference returned for a missing key stays valid after the call.
        static const std::string s_empty;
        const auto it = values.find(c_szKey);
        return it == values.end() ? s_empty : it->second;
    };
    if (Value("title") != "subimage")
        return false;

    std::string stParentPath;
    // Version 2.0 looks beside the description: "ui\a.sub" with image "b.dds" gives "ui\b.dds".
    // Other versions start from the fixed old root.
    if (Value("version") == "2.0")
    {
        const std::string& c_rstOwnName = GetFileNameString();
        const size_t uSlash = c_rstOwnName.rfind('\\');
        if (uSlash != std::string::npos)
            stParentPath = c_rstOwnName.substr(0, uSlash + 1);
        stParentPath += Value("image");
    }
    else
    {
        stParentPath = std::string(c_szOldUIRoot) + Value("image");
    }
    if (stParentPath.size() > c_uMaxParentPath)
    {
        TraceError("CGraphicSubImage::OnLoad: parent path too long in %s", GetFileName());
        return false;
    }
    SetImageFileName(stParentPath.c_str());
    // A missing edge reads as 0.
    SetRect(ReadDecimal(Value("left")), ReadDecimal(Value("top")), ReadDecimal(Value("right")),
            ReadDecimal(Value("bottom")));
    return true;
}

void CGraphicSubImage::OnClear()
{
    SetImagePointer(nullptr);
    m_rect = {};
}

bool CGraphicSubImage::OnIsEmpty() const
{
    return !m_pParentImage || m_pParentImage->IsEmpty();
}

bool CGraphicSubImage::OnIsType(TType type) const
{
    // Also answers to the base type, so one sub-image can be the parent of another.
    return type == Type() || CGraphicImage::OnIsType(type);
}
