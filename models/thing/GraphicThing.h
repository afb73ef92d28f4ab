#pragma once
// The resource of one model file (".gr2"): every model of the file made drawable and every animation, by index.
#include "graphics/resource/Resource.h"
#include "models/model/GrannyModel.h"
#include "models/model/GrannyMotion.h"

#include <memory>
#include <vector>

class CGraphicThing : public CResource
{
public:
    static TType Type();

    explicit CGraphicThing(const char* c_szFileName);
    ~CGraphicThing() override;

    int GetModelCount() const;
    // Null past the count, and for a model a failed load left unbuilt.
    CGrannyModel* GetModelPointer(int iModel);
    int GetMotionCount() const;
    bool CheckMotionIndex(int iMotion) const;
    // Null past the count.
    CGrannyMotion* GetMotionPointer(int iMotion);

    bool CreateDeviceObjects() override;
    void DestroyDeviceObjects() override;
    bool OnLoad(int iSize, const void* c_pvBuf) override;

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;

private:
    bool LoadModels();
    bool LoadMotions();

    granny_file* m_pgrnFile = nullptr;
    granny_file_info* m_pgrnFileInfo = nullptr;
    std::vector<std::unique_ptr<CGrannyModel>> m_models; // unbuilt ones are null
    std::vector<std::unique_ptr<CGrannyMotion>> m_motions;
};
