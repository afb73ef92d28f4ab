/*
 * Turns the bytes of a model file into drawable models and motions. OnLoad reads the file, takes
 * its info block and builds one wrapper per model and per animation; the wrappers keep pointing
 * into the file's memory, so file, models and motions live and die together. Counts come from the
 * info block, while pointers come from the vectors.
 */
#include "models/thing/GraphicThing.h"

CResource::TType CGraphicThing::Type()
{
    // The hash of the class name is computed on the first call and kept, so later type checks are
    // integer comparisons.
    static const TType s_type = GetCRC32OfString("CGraphicThing");
    return s_type;
}

CGraphicThing::CGraphicThing(const char* c_szFileName) : CResource(c_szFileName)
{
}

CGraphicThing::~CGraphicThing()
{
    // The override must be called here: once this destructor has ended, a base destructor can no
    // longer reach it.
    OnClear();
}

bool CGraphicThing::OnIsEmpty() const
{
    return !m_pgrnFile;
}

bool CGraphicThing::OnIsType(TType type) const
{
    return type == Type() || CResource::IsTypeOfResource(type);
}

int CGraphicThing::GetModelCount() const
{
    return m_pgrnFileInfo ? m_pgrnFileInfo->ModelCount : 0;
}

CGrannyModel* CGraphicThing::GetModelPointer(int iModel)
{
    if (iModel < 0 || size_t(iModel) >= m_models.size())
        return nullptr;
    return m_models[size_t(iModel)].get();
}

int CGraphicThing::GetMotionCount() const
{
    return m_pgrnFileInfo ? m_pgrnFileInfo->AnimationCount : 0;
}

bool CGraphicThing::CheckMotionIndex(int iMotion) const
{
    // False until a file is loaded, so callers can use it as the one test before GetMotionPointer.
    return m_pgrnFile && iMotion >= 0 && iMotion < GetMotionCount();
}

CGrannyMotion* CGraphicThing::GetMotionPointer(int iMotion)
{
    if (iMotion < 0 || size_t(iMotion) >= m_motions.size())
        return nullptr;
    return m_motions[size_t(iMotion)].get();
}

bool CGraphicThing::CreateDeviceObjects()
{
    for (auto& pModel : m_models)
        if (pModel)
            pModel->CreateDeviceObjects();
    return true;
}

void CGraphicThing::DestroyDeviceObjects()
{
    for (auto& pModel : m_models)
        if (pModel)
            pModel->DestroyDeviceObjects();
}

bool CGraphicThing::OnLoad(int iSize, const void* c_pvBuf)
{
    if (!c_pvBuf)
        return false;
    m_pgrnFile = GrannyReadEntireFileFromMemory(iSize, c_pvBuf);
    if (!m_pgrnFile)
        return false;
    m_pgrnFileInfo = GrannyGetFileInfo(m_pgrnFile);
    if (!m_pgrnFileInfo)
        return false;
    LoadModels();
    LoadMotions();
    return true;
}

bool CGraphicThing::LoadModels()
{
    if (m_pgrnFileInfo->ModelCount <= 0)
        return false;
    // Texture names of the file's materials are taken inside its folder, unless it names a drive.
    const std::string& name = GetFileNameString();
    if (name.size() > 2 && name[1] != ':')
    {
        const size_t uSeparator = name.find_last_of('\\');
        // Shared by all things, so it is set before the models are built. For example "a\b\c.gr2"
        // gives "a\b\", with the separator kept; a name without one gives an empty folder.
        GrannyTextureFolder() = uSeparator == std::string::npos ? std::string() : name.substr(0, uSeparator + 1);
    }
    m_models.resize(size_t(m_pgrnFileInfo->ModelCount));
    for (size_t m = 0; m < m_models.size(); ++m)
    {
        auto pModel = std::make_unique<CGrannyModel>();
        if (!pModel->CreateFromGrannyModelPointer(m_pgrnFileInfo->Models[m]))
            return false;
        m_models[m] = std::move(pModel);
    }
    // The device buffers hold what the model build needed of these sections.
    for (int section : {1, 2, 4, 5})
        GrannyFreeFileSection(m_pgrnFile, section);
    return true;
}

bool CGraphicThing::LoadMotions()
{
    if (m_pgrnFileInfo->AnimationCount <= 0)
        return false;
    m_motions.resize(size_t(m_pgrnFileInfo->AnimationCount));
    for (size_t a = 0; a < m_motions.size(); ++a)
    {
        m_motions[a] = std::make_unique<CGrannyMotion>();
        m_motions[a]->BindGrannyAnimation(m_pgrnFileInfo->Animations[a]);
    }
    return true;
}

void CGraphicThing::OnClear()
{
    // Motions and models point into the file, so they go before it is freed. Nulling both pointers
    // afterwards makes the counts 0 and the resource empty again.
    m_motions.clear();
    m_models.clear();
    GrannyFreeFile(m_pgrnFile);
    m_pgrnFile = nullptr;
    m_pgrnFileInfo = nullptr;
}
