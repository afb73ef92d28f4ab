/*
 * Checks what effect elements have in common: tables of values over time, the position list read
 * from a script, and the start delay of an instance. The table lookups are tested first on tables
 * built by hand, then through CPlainElement, whose Load parses script text into an element. An
 * instance only points at its element's data, so the last test loads the element, hands it over
 * with SetDataPointer and then alternates Update and Render.
 */
#include "effects/base/EffectElementBase.h"
#include "effects/base/EffectElementBaseInstance.h"
#include "tests/effects/ScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TTimeEventTableFloat Table(std::initializer_list<std::pair<float, float>> keys)
{
    TTimeEventTableFloat table;
    for (auto [t, v] : keys)
        table.push_back({t, v});
    return table;
}

float ValueAt(const TTimeEventTableFloat& table, float t)
{
    // A value no table here contains, so a lookup that writes nothing is noticed.
    float f = -999.0f;
    GetTimeEventValue(table, t, &f);
    return f;
}

TEST(TimeEventFloat, Lookups)
{
    const TTimeEventTableFloat two = Table({{1.0f, 10.0f}, {3.0f, 30.0f}});
    const TTimeEventTableFloat same = Table({{1.0f, 5.0f}, {1.0f, 7.0f}, {2.0f, 9.0f}});
    struct SCase
    {
        const char* c_szWhat;
        // A reference, so the tables must outlive the cases. The empty one is a temporary whose
        // life is extended to that of the variable "empty", which keeps its copy in the list
        // valid.
        const TTimeEventTableFloat& table;
        float t;
        float expected;
    } const empty{"empty", {}, 1.0f, 0.0f};
    const TTimeEventTableFloat one = Table({{2.0f, 4.0f}});
    // Between two records the value is interpolated: at 1.5, a quarter of the way from 1 to 3, 10
    // + 0.25 * 20 gives 15. Outside the table the nearest record's value holds. The results can be
    // represented exactly, so they are compared without a tolerance.
    const SCase cases[] = {
        empty,
        {"one record, before", one, 0.0f, 4.0f},
        {"one record, after", one, 9.0f, 4.0f},
        {"before the first", two, 0.5f, 10.0f},
        {"after the last", two, 4.0f, 30.0f},
        {"at a key", two, 3.0f, 30.0f},
        {"midpoint", two, 2.0f, 20.0f},
        {"quarter", two, 1.5f, 15.0f},
        {"first of two at the exact time", same, 1.0f, 5.0f},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ValueAt(c.table, c.t), c.expected) << c.c_szWhat;
}

TEST(TimeEventFloat, UnsortedTablesStayInsideTheirValues)
{
    // Times that run backwards or repeat could give a negative or zero time span. All values lie
    // in 1 to 5, so a result outside that range means extrapolation, and one that is not finite a
    // division by zero.
    const TTimeEventTableFloat tables[] = {
        Table({{3.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}, {0.5f, 4.0f}, {4.0f, 5.0f}}),
        Table({{0.0f, 1.0f}, {2.0f, 2.0f}, {2.0f, 3.0f}, {1.0f, 4.0f}, {2.0f, 5.0f}}),
        Table({{1.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 3.0f}}),
    };
    for (const TTimeEventTableFloat& table : tables)
    {
        // 0.125 is exact in binary, so the steps land precisely on the record times as well as
        // between them.
        for (float t = -1.0f; t <= 5.0f; t += 0.125f)
        {
            const float f = ValueAt(table, t);
            EXPECT_TRUE(std::isfinite(f) && f >= 1.0f && f <= 5.0f) << t << " gives " << f;
        }
    }
}

// An element of no kind of its own: records whether its own keys were read.
class CPlainElement : public CEffectElementBase
{
public:
    bool m_bOwnKeysRead = false;

protected:
    void OnClear() override { m_bOwnKeysRead = false; }
    bool OnIsData() const override { return true; }
    bool OnLoadScript(CTextFileLoader&) override
    {
        // Reached only if the base class accepted the common keys; a bad position list returns
        // before this.
        m_bOwnKeysRead = true;
        return true;
    }
};

class ElementBaseTest : public ScriptFixture
{
protected:
    bool Load(CPlainElement& element, const std::string& body)
    {
        CTextFileLoader loader;
        LoadFirstGroup(loader, "Group particle\n{\n" + body + "}\n");
        // Clearing first makes a key missing from the new text show its default instead of the
        // value of the previous load.
        element.Clear();
        return element.LoadScript(loader);
    }
    static D3DXVECTOR3 At(const CPlainElement& element, float t)
    {
        // No expected position equals this start value, so a GetPosition that writes nothing is
        // noticed.
        D3DXVECTOR3 v(-1, -1, -1);
        element.GetPosition(t, v);
        return v;
    }
};

TEST_F(ElementBaseTest, FloatTableKeyDropsAnOddLastToken)
{
    CTextFileLoader loader;
    LoadFirstGroup(loader, "Group g\n{\nalpha 0 1 0.5 2 0.75\n}\n");
    // Starts with a record in it, so the size of 2 below proves that reading replaces the table
    // and does not append.
    TTimeEventTableFloat table = Table({{9.0f, 9.0f}});
    ASSERT_TRUE(GetTokenTimeEventFloat(loader, "alpha", &table));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].m_fTime, 0.5f);
    EXPECT_EQ(table[1].m_Value, 2.0f);
    // A missing key returns false and leaves the table as it was.
    EXPECT_FALSE(GetTokenTimeEventFloat(loader, "beta", &table));
    EXPECT_EQ(table.size(), 2u);
}

TEST_F(ElementBaseTest, PositionTable)
{
    CPlainElement element;
    ASSERT_TRUE(Load(element, "starttime 0.25\n"));
    EXPECT_EQ(element.GetStartTime(), 0.25f);
    EXPECT_EQ(At(element, 3.0f), D3DXVECTOR3(0, 0, 0)); // empty: the origin

    ASSERT_TRUE(Load(element, "TimeEventPosition 1 MOVING_TYPE_DIRECT 1 2 3\n"));
    EXPECT_EQ(element.GetStartTime(), 0.0f);
    // A single record holds for the times before, at and after its own.
    for (float t : {0.0f, 1.0f, 7.0f})
        EXPECT_EQ(At(element, t), D3DXVECTOR3(1, 2, 3)) << t;

    // The earlier record decides: a curve from 0 to 1, a straight line from 1 to 2; the last type is never used.
    ASSERT_TRUE(Load(element, "timeeventposition 0 MOVING_TYPE_BEZIER_CURVE 0 0 0 0 0 0 1 MOVING_TYPE_DIRECT 4 0 0 "
                              "2 MOVING_TYPE_BEZIER_CURVE 8 0 0 100 100 100\n"));
    // A curve record carries three more numbers than a straight one, its control point, so the
    // reader needs the type to know where the next record starts.
    EXPECT_EQ(At(element, 0.5f), D3DXVECTOR3(1, 0, 0)); // 0.75 P0 + 0.25 P1, not the midpoint 2
    // Halfway from 4 to 8 on the straight line.
    EXPECT_EQ(At(element, 1.5f), D3DXVECTOR3(6, 0, 0));
    EXPECT_EQ(At(element, 2.0f), D3DXVECTOR3(8, 0, 0));
    EXPECT_EQ(At(element, 9.0f), D3DXVECTOR3(8, 0, 0));

    // A control point bends the curve: P0 m^2 + (P0 + C) 2mg + P1 g^2.
    ASSERT_TRUE(Load(element, "timeeventposition 0 MOVING_TYPE_BEZIER_CURVE 0 0 0 0 4 0 1 MOVING_TYPE_DIRECT 4 0 0\n"));
    // The control point is an offset from P0. At the middle the weights are 0.25, 0.5 and 0.25, so
    // y is 0.5 * (0 + 4) = 2 and x is 0.25 * 4 = 1.
    EXPECT_EQ(At(element, 0.5f), D3DXVECTOR3(1, 2, 0));

    // Cleared (as the pool does before an element is used again), a script without positions puts it at the origin.
    ASSERT_TRUE(Load(element, "starttime 0\n"));
    EXPECT_EQ(At(element, 0.5f), D3DXVECTOR3(0, 0, 0));
}

TEST_F(ElementBaseTest, MalformedPositionLists)
{
    CPlainElement element;
    // A wrong word (case counts) fails at once, keeps the records read and skips the element's own keys.
    EXPECT_FALSE(Load(element, "timeeventposition 0 MOVING_TYPE_DIRECT 1 1 1 1 moving_type_direct 2 2 2\n"));
    EXPECT_FALSE(element.m_bOwnKeysRead);
    ASSERT_EQ(element.GetPositionTable().size(), 1u);
    EXPECT_EQ(At(element, 5.0f), D3DXVECTOR3(1, 1, 1));

    // A list ending inside a record keeps the complete ones, names the script and goes on.
    for (const char* c_szTail : {"1", "1 MOVING_TYPE_BEZIER_CURVE 2 2 2 0 0", "1 MOVING_TYPE_DIRECT 2 2"})
    {
        // The three tails stop after the time, one number short of a full control point, and one
        // number short of a position. In each case only the first record counts.
        EXPECT_TRUE(Load(element, std::string("timeeventposition 0 MOVING_TYPE_DIRECT 1 1 1 ") + c_szTail + "\n"))
            << c_szTail;
        EXPECT_TRUE(element.m_bOwnKeysRead);
        EXPECT_EQ(element.GetPositionTable().size(), 1u) << c_szTail;
    }
    EXPECT_TRUE(m_log->Has("timeeventposition ends inside a record: fx/test.tse"));
}

TEST(ElementBasePosition, UnsortedTablesGiveFinitePositions)
{
    TTimeEventTablePosition table(4);
    // Out of order, with time 2 twice. Record i has x = i, so x must stay within 0 to 3 whichever
    // pair of records is chosen.
    const float times[] = {2.0f, 0.0f, 2.0f, 1.0f};
    for (size_t i = 0; i < table.size(); ++i)
    {
        table[i].m_fTime = times[i];
        table[i].m_vecPosition = D3DXVECTOR3(float(i), 0, 0);
        // Types 0 and 1 alternate, so the walk over the table meets more than one kind of
        // movement.
        table[i].m_iMovingType = int(i % 2);
    }
    for (float t = -1.0f; t <= 3.0f; t += 0.125f)
    {
        D3DXVECTOR3 v;
        GetTimeEventPosition(table, t, &v);
        EXPECT_TRUE(std::isfinite(v.x) && v.x >= 0.0f && v.x <= 3.0f) << t << " gives " << v.x;
    }
}

// An element instance that counts its renders and stays alive.
class CCountingInstance : public CEffectElementBaseInstance
{
public:
    int m_iRenders = 0;

protected:
    void OnSetDataPointer(const CEffectElementBase*) override {}
    void OnInitialize() override { m_iRenders = 0; }
    void OnDestroy() override {}
    // True keeps the instance alive, so the Update results below depend on the base class alone.
    bool OnUpdate(float) override { return true; }
    void OnRender() override { ++m_iRenders; }
};

TEST_F(ElementBaseTest, InstanceWaitsOutTheStartTime)
{
    CPlainElement element;
    CCountingInstance instance;
    instance.Initialize();

    ASSERT_TRUE(Load(element, ""));
    instance.SetDataPointer(&element);
    EXPECT_TRUE(instance.isStarted()); // start time 0: started at once
    instance.Render();
    EXPECT_EQ(instance.m_iRenders, 1);

    ASSERT_TRUE(Load(element, "starttime 0.5\n"));
    // The one render counted so far must be forgotten: the loop expects 0 again, and OnInitialize
    // is what resets the counter.
    instance.Destroy();
    instance.SetDataPointer(&element);
    EXPECT_FALSE(instance.isStarted());
    // Five updates of 0.1 go into the delay of 0.5, and the sixth starts the element. Render is
    // called after each update but must reach OnRender only then.
    for (int iUpdate = 1; iUpdate <= 6; ++iUpdate)
    {
        EXPECT_TRUE(instance.Update(0.1f)) << "a waiting element is alive";
        instance.Render();
        EXPECT_EQ(instance.m_iRenders, iUpdate == 6 ? 1 : 0) << "update " << iUpdate;
    }
    EXPECT_EQ(instance.GetLocalTime(), 0.0f); // the update that ends the wait does not count
    instance.Update(0.1f);
    // From here on the elapsed time is passed on in full.
    EXPECT_EQ(instance.GetLocalTime(), 0.1f);
    EXPECT_EQ(instance.GetLastElapsedTime(), 0.1f);
}
} // namespace
