// The thing instance's posing, drawing passes, materials, bounds, picking and heights.
#include "foundation/log/Debug.h"
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/image/GraphicImage.h"
#include "models/thing/GraphicThingInstance.h"

#include <cmath>

namespace
{
// Starting value for the box searches: the minimum begins at +100000 and the maximum at -100000,
// so the box is inside out and the first real point replaces both. It works only while coordinates
// stay within that range.
constexpr float c_fBoxStart = 100000.0f;
// Added to half the box diagonal, so the sphere reaches 50 units past the farthest corner.
constexpr float c_fSphereMargin = 50.0f;

// Gives the trace calls a printable string for a null image, since a null pointer must not reach a
// %s.
const char* ImageNameOf(const CGraphicImage* pImage)
{
    return pImage ? pImage->GetFileName() : "NULL";
}
} // namespace

// All three deform variants set m_bUpdated, which opens the object and shadow passes and picking.
// They pose the parts with m_worldMatrix as it stands, so the matrix has to be current before the
// call.
void CGraphicThingInstance::OnDeform()
{
    m_bUpdated = true;
    __ForEachPartWithInstance([this](CGrannyLODController& rPart) { rPart.Deform(&m_worldMatrix); });
}

void CGraphicThingInstance::DeformAll()
{
    m_bUpdated = true;
    __ForEachPartWithInstance([this](CGrannyLODController& rPart) { rPart.DeformAll(&m_worldMatrix); });
}

void CGraphicThingInstance::DeformNoSkin()
{
    m_bUpdated = true;
    __ForEachPartWithInstance([this](CGrannyLODController& rPart) { rPart.DeformNoSkin(&m_worldMatrix); });
}

void CGraphicThingInstance::RenderModelInstances()
{
    __ForEachPartWithInstance([](CGrannyLODController& rPart) { rPart.Render(); });
}

void CGraphicThingInstance::BlendRenderModelInstances()
{
    __ForEachPartWithInstance([](CGrannyLODController& rPart) { rPart.BlendRender(); });
}

// Until the first deform the parts hold no pose for this place: the object passes draw nothing.
void CGraphicThingInstance::OnRender()
{
    if (m_bUpdated)
        RenderModelInstances();
}

void CGraphicThingInstance::OnBlendRender()
{
    if (m_bUpdated)
        BlendRenderModelInstances();
}

void CGraphicThingInstance::OnRenderShadow()
{
    if (m_bUpdated)
        __ForEachPartWithInstance([](CGrannyLODController& rPart) { rPart.RenderWithoutTexture(); });
}

// This pass and the blocker pass do not test m_bUpdated, so they call Render on the parts even
// before the first deform.
void CGraphicThingInstance::OnRenderShadowReceiver()
{
    RenderModelInstances();
}

void CGraphicThingInstance::OnRenderPCBlocker()
{
    RenderModelInstances();
}

// Each record goes to AddCollision together with the current m_worldMatrix, so set the matrix
// first. A null list adds nothing.
void CGraphicThingInstance::OnUpdateCollisionData(const CStaticCollisionDataVector* pscdVector)
{
    if (!pscdVector)
        return;
    for (const SStaticCollisionRecord& c_rRecord : *pscdVector)
        AddCollision(c_rRecord, &m_worldMatrix);
}

// Keeps only the pointer, which the height and pick queries below use later, so the object must
// outlive that use. Passing null makes both queries return false.
void CGraphicThingInstance::OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance)
{
    m_pHeightAttributeInstance = pAttributeInstance;
}

// Without a height instance the result is false and *pfHeight is left untouched, so callers must
// test the result first.
bool CGraphicThingInstance::OnGetObjectHeight(float fx, float fy, float* pfHeight)
{
    return m_pHeightAttributeInstance && m_pHeightAttributeInstance->GetHeight(fx, fy, pfHeight);
}

bool CGraphicThingInstance::PickHeightInstance(const D3DXVECTOR3& c_rv3Origin, const D3DXVECTOR3& c_rv3Direction,
                                               float* pfx, float* pfy) const
{
    return m_pHeightAttributeInstance && m_pHeightAttributeInstance->PickRay(c_rv3Origin, c_rv3Direction, pfx, pfy);
}

void CGraphicThingInstance::SetMaterialImagePointer(UINT ePart, const char* c_szImageName, CGraphicImage* pImage)
{
    const UINT uPartCount = UINT(m_LODControllerVector.size());
    // ePart is unsigned, so a caller's -1 arrives as a huge number and is caught by this one test.
    // It has to come before the vector is indexed.
    if (ePart >= uPartCount)
    {
        TraceError("CGraphicThingInstance::SetMaterialImagePointer(ePart(%d)<uPartCount(%d), c_szImageName=%s, "
                   "pImage=%s) - ePart OUT OF RANGE",
                   int(ePart), int(uPartCount), c_szImageName ? c_szImageName : "NULL", ImageNameOf(pImage));
        return;
    }
    CGrannyLODController* pkLOD = m_LODControllerVector[ePart].get();
    // An index within range can still name an empty slot, so the controller is tested separately
    // from the range.
    if (!pkLOD)
    {
        TraceError("CGraphicThingInstance::SetMaterialImagePointer(ePart(%d), c_szImageName=%s, pImage=%s) - ePart "
                   "Data is NULL",
                   int(ePart), c_szImageName ? c_szImageName : "NULL", ImageNameOf(pImage));
        return;
    }
    pkLOD->SetMaterialImagePointer(c_szImageName, pImage);
}

// Uses the same two guards as SetMaterialImagePointer: a bad index or an empty slot is logged and
// the call has no other effect.
void CGraphicThingInstance::SetMaterialData(UINT ePart, const char* c_szImageName,
                                            const SMaterialData& c_rkMaterialData)
{
    const UINT uPartCount = UINT(m_LODControllerVector.size());
    if (ePart >= uPartCount)
    {
        TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", int(ePart),
                   int(uPartCount));
        return;
    }
    CGrannyLODController* pkLOD = m_LODControllerVector[ePart].get();
    if (!pkLOD)
    {
        TraceError("CGraphicThingInstance::SetMaterialData(ePart(%d)) - ePart Data is NULL", int(ePart));
        return;
    }
    pkLOD->SetMaterialData(c_szImageName, c_rkMaterialData);
}

void CGraphicThingInstance::SetSpecularInfo(UINT ePart, const char* c_szMtrlName, bool bEnable, float fPower)
{
    const UINT uPartCount = UINT(m_LODControllerVector.size());
    if (ePart >= uPartCount)
    {
        TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)<uPartCount(%d)) - ePart OUT OF RANGE", int(ePart),
                   int(uPartCount));
        return;
    }
    CGrannyLODController* pkLOD = m_LODControllerVector[ePart].get();
    if (!pkLOD)
    {
        TraceError("CGraphicThingInstance::SetSpecularInfo(ePart(%d)) - ePart Data is NULL", int(ePart));
        return;
    }
    pkLOD->SetSpecularInfo(c_szMtrlName, bEnable, fPower);
}

// Merges the boxes of the parts that __ForEachPartWithInstance visits, without applying
// m_worldMatrix. Parts spanning z 0 to 100 and 80 to 180 give 0 to 180. If no part is visited, the
// result stays inside out, with the minimum above the maximum.
void CGraphicThingInstance::GetBoundBox(D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max)
{
    *pv3Min = D3DXVECTOR3(c_fBoxStart, c_fBoxStart, c_fBoxStart);
    *pv3Max = D3DXVECTOR3(-c_fBoxStart, -c_fBoxStart, -c_fBoxStart);
    __ForEachPartWithInstance(
        [=](CGrannyLODController& rPart)
        {
            // Each part is measured into its own inside-out box. A part that writes nothing then
            // changes nothing in the merge, because +100000 never lowers the minimum and -100000
            // never raises the maximum.
            D3DXVECTOR3 v3Min(c_fBoxStart, c_fBoxStart, c_fBoxStart), v3Max(-v3Min);
            rPart.GetBoundBox(&v3Min, &v3Max);
            D3DXVec3Minimize(pv3Min, pv3Min, &v3Min);
            D3DXVec3Maximize(pv3Max, pv3Max, &v3Max);
        });
}

const granny_model_instance* CGraphicThingInstance::GetGrannyModelInstance(int iModelInstance) const
{
    const CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstance);
    return pkInst ? pkInst->GetGrannyModelInstance() : nullptr;
}

// The outputs are reset before the instance is looked up, so on false they hold the inside-out box
// and not the caller's old values.
bool CGraphicThingInstance::GetModelInstanceBoundBox(int iModelInstance, D3DXVECTOR3* pv3Min, D3DXVECTOR3* pv3Max)
{
    *pv3Min = D3DXVECTOR3(c_fBoxStart, c_fBoxStart, c_fBoxStart);
    *pv3Max = D3DXVECTOR3(-c_fBoxStart, -c_fBoxStart, -c_fBoxStart);
    CGrannyModelInstance* pkInst = __GetModelInstance(iModelInstance);
    if (!pkInst)
        return false;
    pkInst->GetBoundBox(pv3Min, pv3Max);
    return true;
}

// Refreshes the model box, carries its corners through m_worldMatrix and fits a new axis-aligned
// box around them. Moving just the two extremes would not do: turn a box of x 0 to 2, y 0 to 1 by
// 90 degrees about z and they land on (0,0) and (-1,2), so the old minimum now has the larger x.
void CGraphicThingInstance::UpdateBoundingBox()
{
    GetBoundBox(&m_v3BBoxMin, &m_v3BBoxMax);
    const D3DXVECTOR3& lo = m_v3BBoxMin;
    const D3DXVECTOR3& hi = m_v3BBoxMax;
    // The index bits choose the corner: bit 0 takes the high x, bit 1 the high y and bit 2 the
    // high z, so entry 5 is (hi.x, lo.y, hi.z). A w of 1 lets the matrix's translation apply.
    m_v4TBBox = {D3DXVECTOR4(lo.x, lo.y, lo.z, 1.0f), D3DXVECTOR4(hi.x, lo.y, lo.z, 1.0f),
                 D3DXVECTOR4(lo.x, hi.y, lo.z, 1.0f), D3DXVECTOR4(hi.x, hi.y, lo.z, 1.0f),
                 D3DXVECTOR4(lo.x, lo.y, hi.z, 1.0f), D3DXVECTOR4(hi.x, lo.y, hi.z, 1.0f),
                 D3DXVECTOR4(lo.x, hi.y, hi.z, 1.0f), D3DXVECTOR4(hi.x, hi.y, hi.z, 1.0f)};
    for (size_t i = 0; i < m_v4TBBox.size(); ++i)
    {
        D3DXVec4Transform(&m_v4TBBox[i], &m_v4TBBox[i], &m_worldMatrix);
        const D3DXVECTOR3 v3Corner(m_v4TBBox[i].x, m_v4TBBox[i].y, m_v4TBBox[i].z);
        // The first corner seeds both extremes, so nothing from the previous update leaks into the
        // new box.
        if (i == 0)
        {
            m_v3TBBoxMin = m_v3TBBoxMax = v3Corner;
            continue;
        }
        D3DXVec3Minimize(&m_v3TBBoxMin, &m_v3TBBoxMin, &v3Corner);
        D3DXVec3Maximize(&m_v3TBBoxMax, &m_v3TBBoxMax, &v3Corner);
    }
}

// Measures model instance 0 alone, unlike GetBoundBox, which merges the parts. m_v3Center is
// shared with CalculateBoundingSphere, which derives it by the same formula.
void CGraphicThingInstance::CalculateBoundingAABB()
{
    GetModelInstanceBoundBox(0, &m_v3Min, &m_v3Max);
    m_v3Center = (m_v3Min + m_v3Max) * 0.5f;
}

// The stored centre stays in model space, so the sphere query places it in the world exactly once.
bool CGraphicThingInstance::GetBoundingAABB(D3DXVECTOR3& v3Min, D3DXVECTOR3& v3Max)
{
    CalculateBoundingAABB();
    v3Min = m_v3Min;
    v3Max = m_v3Max;
    return true;
}

void CGraphicThingInstance::CalculateBoundingSphere()
{
    D3DXVECTOR3 v3Min, v3Max;
    GetModelInstanceBoundBox(0, &v3Min, &v3Max);
    m_v3Center = (v3Min + v3Max) * 0.5f;
    const D3DXVECTOR3 v3Diagonal = v3Max - v3Min;
    // A box of 20 by 30 by 60 has a diagonal of 70, so the radius becomes 35 + 50 = 85.
    m_fRadius = D3DXVec3Length(&v3Diagonal) * 0.5f + c_fSphereMargin;
}

bool CGraphicThingInstance::GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius)
{
    // The sphere is measured once and reused while m_fRadius stays positive. The negated test also
    // measures again if the radius is NaN. Only the centre follows m_worldMatrix on each call.
    if (!(m_fRadius > 0.0f))
        CalculateBoundingSphere();
    fRadius = m_fRadius;
    D3DXVec3TransformCoord(&v3Center, &m_v3Center, &m_worldMatrix);
    return true;
}

// Height is the z extent of model instance 0, without m_worldMatrix. The box starts at zero here,
// not inside out, so an instance that writes no box yields 0.
float CGraphicThingInstance::GetHeight()
{
    CGrannyModelInstance* pkInst = __GetModelInstance(0);
    if (!pkInst)
        return 0.0f;
    D3DXVECTOR3 v3Min(0.0f, 0.0f, 0.0f), v3Max(0.0f, 0.0f, 0.0f);
    pkInst->GetBoundBox(&v3Min, &v3Max);
    return std::fabs(v3Max.z - v3Min.z);
}

// Only the first part can be picked. Hidden or never deformed things miss at once, and the empty
// test has to precede the access to element 0.
bool CGraphicThingInstance::Intersect(float* pu, float* pv, float* pt)
{
    if (!IsShow() || !m_bUpdated || m_LODControllerVector.empty())
        return false;
    CGrannyLODController* pkLOD = m_LODControllerVector[0].get();
    return pkLOD && pkLOD->Intersect(&m_worldMatrix, pu, pv, pt);
}
