/*
 * Loads and resets the start time and the position table that effect elements share, and hands
 * each step on to the derived class through its On... methods. The script gives the positions as
 * one flat token list, which is cut into records here and looked up by time in GetPosition. Clear
 * belongs before a repeated LoadScript, because a script without positions leaves the table as it
 * is.
 */
#include "effects/base/EffectElementBase.h"

#include "foundation/log/Debug.h"
#include "foundation/text/TextFileLoader.h"

namespace
{
constexpr std::string_view c_strDirect = "MOVING_TYPE_DIRECT";
constexpr std::string_view c_strBezierCurve = "MOVING_TYPE_BEZIER_CURVE";

// Reads three tokens from uAt on without a bounds check, so the caller must first make sure they
// are there.
D3DXVECTOR3 ReadVector(const CTokenVector& c_rTokens, size_t uAt)
{
    return {ReadScriptFloat(c_rTokens[uAt]), ReadScriptFloat(c_rTokens[uAt + 1]), ReadScriptFloat(c_rTokens[uAt + 2])};
}

enum class EPositionRead
{
    Complete,
    Cut,         // the list ends inside a record
    UnknownType, // a word other than the two moving types
};

// Appends the records of a "timeeventposition" list in file order.
EPositionRead ReadPositionTable(const CTokenVector& c_rTokens, TTimeEventTablePosition* pTable)
{
    size_t uAt = 0;
    while (uAt < c_rTokens.size())
    {
        // A record is a time, a type word and then 3 or 6 numbers, 5 or 8 tokens in all. The
        // subtraction cannot wrap, as uAt never passes the size.
        if (c_rTokens.size() - uAt < 2)
            return EPositionRead::Cut;
        TEffectPosition position;
        position.m_fTime = ReadScriptFloat(c_rTokens[uAt]);
        const std::string& c_rstrType = c_rTokens[uAt + 1];
        uAt += 2;
        size_t uNumbers = 0;
        if (c_rstrType == c_strDirect)
        {
            position.m_iMovingType = MOVING_TYPE_DIRECT;
            uNumbers = 3;
        }
        else if (c_rstrType == c_strBezierCurve)
        {
            position.m_iMovingType = MOVING_TYPE_BEZIER_CURVE;
            uNumbers = 6;
        }
        else
            return EPositionRead::UnknownType;
        // Checked before any number is read, so a cut record is never appended: a curve record
        // with only four of its six numbers left ends the reading here.
        if (c_rTokens.size() - uAt < uNumbers)
            return EPositionRead::Cut;
        position.m_vecPosition = ReadVector(c_rTokens, uAt);
        // The control point follows the position. A direct record keeps the zero offset it was
        // constructed with.
        if (uNumbers == 6)
            position.m_vecControlPoint = ReadVector(c_rTokens, uAt + 3);
        uAt += uNumbers;
        pTable->push_back(position);
    }
    return EPositionRead::Complete;
}
} // namespace

void CEffectElementBase::Clear()
{
    m_fStartTime = 0.0f;
    // A pooled element loaded again from a script without positions would otherwise move along the last one's.
    m_TimeEventTablePosition.clear();
    OnClear();
}

bool CEffectElementBase::LoadScript(CTextFileLoader& rTextFileLoader)
{
    if (!rTextFileLoader.GetTokenFloat("starttime", &m_fStartTime))
        m_fStartTime = 0.0f;

    const CTokenVector* pTokens = nullptr;
    if (rTextFileLoader.GetTokenVector("timeeventposition", &pTokens))
    {
        m_TimeEventTablePosition.clear();
        switch (ReadPositionTable(*pTokens, &m_TimeEventTablePosition))
        {
        // An unknown word ends the load before OnLoadScript runs, so the element's own keys stay
        // unread. The records before it remain in the table.
        case EPositionRead::UnknownType:
            return false;
        case EPositionRead::Cut:
            // The complete records stay; the element goes on loading.
            TraceError("CEffectElementBase::LoadScript - timeeventposition ends inside a record: %s",
                       rTextFileLoader.GetFileName());
            break;
        case EPositionRead::Complete:
            break;
        }
    }
    return OnLoadScript(rTextFileLoader);
}

void CEffectElementBase::GetPosition(float fTime, D3DXVECTOR3& rPosition) const
{
    GetTimeEventPosition(m_TimeEventTablePosition, fTime, &rPosition);
}
