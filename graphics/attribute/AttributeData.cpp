/*
 * Keeps the collision and height records of one attribute file as a resource and hands them out by
 * vector or index. Loading parses into a local record first and moves it into the members only on
 * success, so a refused file leaves the earlier contents in place.
 */
#include "graphics/attribute/AttributeData.h"

#include <algorithm>

CAttributeData::CAttributeData(const char* c_szFileName) : CResource(c_szFileName)
{
}

CResource::TType CAttributeData::Type()
{
    static const TType s_type = GetCRC32OfString("CAttributeData");
    return s_type;
}

bool CAttributeData::OnLoad(int iSize, const void* c_pvBuf)
{
    // A missing file loads as nothing; a file that is there but empty has no magic.
    if (!c_pvBuf)
        return true;

    SAttributeDataFile file;
    if (!ReadAttributeDataFile({static_cast<const BYTE*>(c_pvBuf), size_t(iSize > 0 ? iSize : 0)}, &file))
        return false;
    m_collisionDataVector = std::move(file.collisionRecords);
    m_heightDataVector = std::move(file.heightRecords);
    // Keeps the larger radius: 350 followed by a file reaching 200 stays 350.
    m_fMaximizeRadius = std::max(m_fMaximizeRadius, file.fMaximizeRadius);
    return true;
}

size_t CAttributeData::AddCollisionData(const SStaticCollisionRecord& c_rRecord)
{
    // Growing the vector may move its records, so pointers to single records do not survive this
    // call.
    m_collisionDataVector.push_back(c_rRecord);
    return m_collisionDataVector.size();
}

bool CAttributeData::GetHeightDataPointer(DWORD dwIndex, const SHeightData** c_ppHeightData) const
{
    // An index past the end leaves the caller's pointer unchanged.
    if (dwIndex >= m_heightDataVector.size())
        return false;
    *c_ppHeightData = &m_heightDataVector[dwIndex];
    return true;
}

void CAttributeData::OnClear()
{
    m_collisionDataVector.clear();
    m_heightDataVector.clear();
}

bool CAttributeData::OnIsEmpty() const
{
    return m_collisionDataVector.empty() && m_heightDataVector.empty();
}

bool CAttributeData::OnIsType(TType type) const
{
    return type == Type() || CResource::IsTypeOfResource(type);
}

void CAttributeData::OnSelfDestruct()
{
    Clear();
}
