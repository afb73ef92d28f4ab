#pragma once
// The resource of one attribute file (".tdatr"): collision shape records and height meshes of a placed object.
#include "graphics/attribute/AttributeDataFile.h"
#include "graphics/resource/Resource.h"

#include <memory>
#include <vector>

class CAttributeData : public CResource
{
public:
    using TCollisionDataVector = CStaticCollisionDataVector;
    using THeightDataVector = std::vector<SHeightData>;

    explicit CAttributeData(const char* c_szFileName);
    ~CAttributeData() override = default;

    static TType Type();

    bool OnLoad(int iSize, const void* c_pvBuf) override;

    // Appends a copy; the new number of records.
    size_t AddCollisionData(const SStaticCollisionRecord& c_rRecord);
    const TCollisionDataVector* GetCollisionDataVector() const { return &m_collisionDataVector; }
    DWORD GetHeightDataCount() const { return DWORD(m_heightDataVector.size()); }
    bool GetHeightDataPointer(DWORD dwIndex, const SHeightData** c_ppHeightData) const;
    // Not reset by clearing or reloading: it only grows.
    float GetMaximizeRadius() const { return m_fMaximizeRadius; }

protected:
    void OnClear() override;
    bool OnIsEmpty() const override;
    bool OnIsType(TType type) const override;
    // Never waits for deferred deletion: emptied at once.
    void OnSelfDestruct() override;

private:
    TCollisionDataVector m_collisionDataVector;
    THeightDataVector m_heightDataVector;
    float m_fMaximizeRadius = 0.0f;
};
