#include "ui/widget/NumberLine.h"

#include "graphics/resource/ResourceManager.h"
#include "ui/widget/WidgetImage.h"

namespace UI
{
std::string GetNumberLineImageName(char c)
{
    if (c >= '0' && c <= '9')
        return std::string(1, c) + ".sub";
    switch (c)
    {
    case ':':
        return "colon.sub";
    case '?':
        return "questionmark.sub";
    case '/':
        return "slash.sub";
    case '%':
        return "percent.sub";
    case '+':
        return "plus.sub";
    case 'g':
    case 'm':
    case 'p':
        return std::string(1, c) + ".sub";
    default:
        return {};
    }
}

CNumberLine::CNumberLine(PyObject* ppyObject) : CWindow(ppyObject)
{
}

CNumberLine::CNumberLine(CWindow* pParent) : CWindow(nullptr)
{
    m_pParent = pParent;
}

CNumberLine::~CNumberLine()
{
    ClearNumber();
}

void CNumberLine::ClearNumber()
{
    for (CGraphicImageInstance* pInstance : m_ImageInstanceVector)
        CGraphicImageInstance::Delete(pInstance);
    m_ImageInstanceVector.clear();
    m_dwWidthSummary = 0;
    m_strNumber.clear();
}

void CNumberLine::SetNumber(const char* c_szNumber)
{
    const std::string strNumber = c_szNumber ? c_szNumber : "";
    if (strNumber == m_strNumber)
        return;
    ClearNumber();
    m_strNumber = strNumber;

    for (char c : strNumber)
    {
        const std::string strImageName = GetNumberLineImageName(c);
        if (strImageName.empty())
            continue;
        const std::string strFileName = m_strPath + strImageName;
        if (!ResourceCreateFileExists(strFileName.c_str()))
            continue;
        CGraphicImage* pImage = FindImageResource(strFileName.c_str());
        if (!pImage)
            continue;
        CGraphicImageInstance* pInstance = CGraphicImageInstance::New();
        pInstance->SetImagePointer(pImage);
        m_ImageInstanceVector.push_back(pInstance);
        m_dwWidthSummary += pInstance->GetWidth();
    }
}

void CNumberLine::OnRender()
{
    for (CGraphicImageInstance* pInstance : m_ImageInstanceVector)
        pInstance->Render();
}

void CNumberLine::OnPositionChanged()
{
    int x = m_pParent ? int(m_rect.left) : m_x;
    const int y = m_pParent ? int(m_rect.top) : m_y;
    if (m_iHorizontalAlign == HORIZONTAL_ALIGN_CENTER)
        x -= m_dwWidthSummary / 2;
    else if (m_iHorizontalAlign == HORIZONTAL_ALIGN_RIGHT)
        x -= m_dwWidthSummary;
    for (CGraphicImageInstance* pInstance : m_ImageInstanceVector)
    {
        pInstance->SetPosition(float(x), float(y));
        x += pInstance->GetWidth();
    }
}
} // namespace UI
