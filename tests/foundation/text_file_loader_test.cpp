/*
 * Writes small text files, loads them with CTextFileLoader or LoadMultipleTextData, and compares
 * the result with expected text. Loaded keys are kept as CRCs, so NameOf maps them back to names
 * and Dump prints a node as one line. DumpLoader builds the same text through the public walking
 * calls, which move a current node inside the loader; tests must therefore keep track of where
 * they stand. Cached loaders and recycled nodes are static and outlive a single loader.
 */
#include "foundation/base/Crc32.h"
#include "foundation/text/MultipleTextData.h"
#include "foundation/text/TextFileLoader.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace
{
// The names the tests use, to show keys (stored as CRCs) by name.
const char* const c_knownNames[] = {"scripttype", "position", "textures", "a",    "b", "k",
                                    "x",          "y",        "solo",     "name", "l", ""};

std::string NameOf(DWORD dwKey)
{
    // A CRC cannot be reversed, so the known names are hashed until one matches. A new key used in
    // a test must be added to the list, or DumpLoader will miss it.
    for (const char* name : c_knownNames)
        if (GetCRC32(name) == dwKey)
            return name;
    // An unknown key needs 10 bytes: '#', eight hex digits and the end mark.
    char buf[16];
    std::snprintf(buf, sizeof(buf), "#%08x", dwKey);
    return buf;
}

// "key=v1,v2 ... child{...}", keys in name order.
std::string Dump(const CTextFileLoader::SGroupNode& node)
{
    // Sorting by name gives a stable order, which the CRC keys of the node would not give.
    std::map<std::string, CTokenVector> keys;
    for (const auto& [dwKey, values] : node.LocalTokenVectorMap)
        keys[NameOf(dwKey)] = values;
    std::string s;
    for (const auto& [name, values] : keys)
    {
        s += s.empty() ? "" : " ";
        s += name + "=";
        for (size_t i = 0; i < values.size(); ++i)
            s += (i ? "," : "") + values[i];
    }
    // Children keep the order in which they are stored, so a change in file order shows up.
    for (const auto* pChild : node.ChildNodeVector)
    {
        s += s.empty() ? "" : " ";
        s += pChild->strGroupName + "{" + Dump(*pChild) + "}";
    }
    return s;
}

// The tree as seen through the walking interface, from the root.
std::string DumpLoader(CTextFileLoader& loader)
{
    // The walk starts at the root wherever the loader stood before. Only the root and its direct
    // children are shown; deeper groups do not appear in the text.
    loader.SetTopNode();
    CTextFileLoader::SGroupNode root;
    for (const char* name : c_knownNames)
    {
        const CTokenVector* pValues = nullptr;
        // The values are copied into a scratch node so that Dump can print the root as well as
        // each child.
        if (loader.GetTokenVector(name, &pValues))
            root.LocalTokenVectorMap[GetCRC32(name)] = *pValues;
    }
    std::string s = Dump(root);
    for (DWORD i = 0; i < loader.GetChildNodeCount(); ++i)
    {
        loader.SetChildNodeByIndex(i);
        std::string name;
        loader.GetCurrentNodeName(&name);
        CTextFileLoader::SGroupNode child;
        for (const char* key : c_knownNames)
        {
            const CTokenVector* pValues = nullptr;
            if (loader.GetTokenVector(key, &pValues))
                child.LocalTokenVectorMap[GetCRC32(key)] = *pValues;
        }
        s += (s.empty() ? "" : " ") + name + "{" + Dump(child) + "}";
        // Without this step back, the next index would be looked up among the children of this
        // child.
        loader.SetParentNode();
    }
    return s;
}

struct SLoaded
{
    bool ok;
    std::string tree;
    std::string log;
};

SLoaded LoadText(const std::string& text)
{
    testsupport::WriteFile("t.txt", text);
    CTextFileLoader loader;
    testing::internal::CaptureStderr();
    // The tree is dumped whether or not the load worked, so failing cases can also check what was
    // kept. The fixed file name appears in the expected log messages.
    const bool ok = loader.Load("t.txt");
    std::string log = testing::internal::GetCapturedStderr();
    return {ok, DumpLoader(loader), std::move(log)};
}

class TextFileLoaderTest : public ::testing::Test
{
protected:
    // Frees the static cache and node pool, so a loader cached by one test cannot answer for
    // another.
    void TearDown() override { CTextFileLoader::DestroySystem(); }
    testsupport::TempDir m_dir;
};
} // namespace

TEST_F(TextFileLoaderTest, WorkedExample)
{
    // A list is stored as a key with many values, not as a child group, so textures appears beside
    // position inside effect00.
    const SLoaded r = LoadText("scripttype Effect\r\n"
                               "group effect00\r\n"
                               "{\r\n"
                               "\tposition 0 0 100\r\n"
                               "\tlist textures\r\n"
                               "\t{\r\n"
                               "\t\ta.dds b.dds\r\n"
                               "\t}\r\n"
                               "}\r\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.tree, "scripttype=Effect effect00{position=0,0,100 textures=a.dds,b.dds}");
    EXPECT_EQ(r.log, "");
}

TEST_F(TextFileLoaderTest, FormatEdgeCases)
{
    struct
    {
        const char* what;
        std::string text;
        bool ok;
        // Values are joined by commas, so "name=a b,,c" means three values with an empty one in
        // the middle, and "=v" is a value under an empty key.
        std::string tree;
        std::string log;
    } const cases[] = {
        {"group with two names at the top: its braces are the root's own and its '}' ends the parse",
         "k 1\ngroup a b\n{\nx 1\n}\ny 2\n", true, "k=1 x=1", ""},
        {"group with two names inside a group: its '}' fails the load", "group g\n{\ngroup a b\n{\nx 1\n}\ny 2\n}\n",
         false, "g{x=1}", ""},
        {"stray '}' at the top", "a 1\n}\nb 2\n", false, "a=1", ""},
        {"unclosed quote: the line is skipped", "a \"x y\nb 2\n", true, "b=2", "cannot find \" in t.txt:0"},
        {"key without a value at the top ends the parse", "a 1\nsolo\nb 2\n", true, "a=1",
         "CTextFileLoader::LoadGroup : must have a value (filename: t.txt line: 1 key: solo)"},
        {"key without a value inside a group fails", "group g\n{\nsolo\n}\n", false, "g{}",
         "must have a value (filename: t.txt line: 2 key: solo)"},
        {"a repeated key keeps the first", "a 1\na 2\nl 1\nlist l\n{\n2\n}\n", true, "a=1 l=1", ""},
        {"quoted values keep spaces, lose quotes", "name \"a b\" \"\" c\n", true, "name=a b,,c", ""},
        {"first token lower-cased, others kept", "X Up\nGROUP B\n{\nA Low\n}\n", true, "x=Up B{a=Low}", ""},
        {"list: brace lines skipped, a broken line skipped, '}' ends it",
         "list L\n{\n{ ignored\na \"b c\"\n\"open\n  d\n}\nx 1\n", true, "l=a,b c,d x=1", ""},
        {"group and list lines with a wrong token count are ignored", "group\nlist a b\ngroup\nx 1\n", true, "x=1", ""},
        {"a group at the end without braces", "x 1\ngroup a", true, "x=1 a{}", ""},
        {"a group without braces takes the following keys", "group a\nx 1\n}\n", false, "a{x=1}", ""},
        {"unclosed group at the end fails", "group a\n{\nx 1\n", false, "a{x=1}", ""},
        {"blank lines and lines of blanks are skipped", "\n \t \na 1\r\n\r\n", true, "a=1", ""},
        {"empty quoted key", "\"\" v\n", true, "=v", ""},
    };
    for (const auto& c : cases)
    {
        const SLoaded r = LoadText(c.text);
        // The result and the tree are checked separately, because a failed load still keeps the
        // keys read before the error.
        EXPECT_EQ(r.ok, c.ok) << c.what;
        EXPECT_EQ(r.tree, c.tree) << c.what;
        if (c.log.empty())
            EXPECT_EQ(r.log, "") << c.what;
        else
            EXPECT_THAT(r.log, testing::HasSubstr(c.log)) << c.what;
    }
}

TEST_F(TextFileLoaderTest, DeepNestingFailsCleanly)
{
    std::string text;
    // None of the groups is closed, so the load would fail anyway at the end of the text. The log
    // check below proves that the depth limit stopped it first.
    for (int i = 0; i < 5000; ++i)
        text += "group a\n{\n";
    const SLoaded r = LoadText(text);
    EXPECT_FALSE(r.ok);
    EXPECT_THAT(r.log, testing::HasSubstr("groups nested deeper than"));
}

TEST_F(TextFileLoaderTest, TypedGetters)
{
    // The values are chosen to sit on or beyond the limits of the types they are read as, since
    // the file itself holds only text.
    testsupport::WriteFile("t.txt", "dw 4294967295\n"
                                    "neg -1\n"
                                    "big 99999999999999999999\n"
                                    "w 65537\n"
                                    "b -255\n"
                                    "i \" +12abc\"\n"
                                    "hex 0x10\n"
                                    "f 1.5e1\n"
                                    "Speed 5\n"
                                    "v2 1 2\n"
                                    "v4 1 2 3 4\n"
                                    "empty \"\"\n");
    CTextFileLoader loader;
    ASSERT_TRUE(loader.Load("t.txt"));

    DWORD dw = 0;
    EXPECT_TRUE(loader.GetTokenDoubleWord("dw", &dw));
    EXPECT_EQ(dw, 0xFFFFFFFFu);
    // Cleared so that the next check cannot pass on the value left by the previous one.
    dw = 0;
    // -1 wraps to the largest unsigned value instead of being refused.
    EXPECT_TRUE(loader.GetTokenDoubleWord("neg", &dw));
    EXPECT_EQ(dw, 0xFFFFFFFFu);
    int i = 0;
    EXPECT_TRUE(loader.GetTokenInteger("neg", &i));
    EXPECT_EQ(i, -1);
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is not a digit.
    EXPECT_TRUE(loader.GetTokenInteger("i", &i));
    EXPECT_EQ(i, 12);
    // Numbers are decimal only: reading "0x10" stops at the x and leaves 0, yet the call succeeds.
    EXPECT_TRUE(loader.GetTokenInteger("hex", &i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(loader.GetTokenDoubleWord("big", &dw)); // beyond 64 bits: saturated, then cut
    EXPECT_EQ(dw, 0xFFFFFFFFu);
    WORD w = 0;
    // 65537 is 0x10001, and the low 16 bits are 1.
    EXPECT_TRUE(loader.GetTokenWord("w", &w));
    EXPECT_EQ(w, 1);
    BYTE by = 0;
    // -255 is 0xFFFFFF01 in 32 bits, and the low byte is 1.
    EXPECT_TRUE(loader.GetTokenByte("b", &by));
    EXPECT_EQ(by, 1);
    float f = 0;
    EXPECT_TRUE(loader.GetTokenFloat("f", &f));
    EXPECT_EQ(f, 15.0f);

    EXPECT_TRUE(loader.GetTokenInteger("speed", &i));
    EXPECT_EQ(i, 5);
    // Keys are lower-cased when the file is read, but the name passed to a getter is not, so
    // callers must ask in lower case.
    EXPECT_FALSE(loader.GetTokenInteger("Speed", &i));
    std::string s = "unchanged";
    // A missing key returns false and leaves the output alone, so a caller can put a default there
    // first.
    EXPECT_FALSE(loader.GetTokenString("missing", &s));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(loader.GetTokenString("empty", &s));
    EXPECT_EQ(s, "");

    struct
    {
        float x = -1, y = -1, z = -1, w = -1;
    } v;
    // The number of values must match exactly: four are too many here and two are too few below. A
    // refused call writes nothing, which the x check confirms.
    EXPECT_FALSE(loader.GetTokenVector3("v4", &v));
    EXPECT_EQ(v.x, -1);
    EXPECT_FALSE(loader.GetTokenVector3("v2", &v));
    EXPECT_TRUE(loader.GetTokenVector2("v2", &v));
    EXPECT_EQ(v.y, 2);
    EXPECT_TRUE(loader.GetTokenVector4("v4", &v));
    EXPECT_EQ(v.w, 4);
    struct
    {
        float r, g, b, a;
    } colour{};
    // The vector getters fill consecutive floats in whatever struct they are given, so a colour
    // works as well as a vector.
    EXPECT_TRUE(loader.GetTokenVector4("v4", &colour));
    EXPECT_EQ(colour.a, 4);
    EXPECT_FALSE(loader.GetTokenPosition("v4", &v));
}

TEST_F(TextFileLoaderTest, WalkingTheTree)
{
    testsupport::WriteFile("t.txt", "group effect00\n{\nx 0\n}\n"
                                    "group effect03\n{\nx 3\ngroup inner\n{\ny 1\n}\n}\n"
                                    "group effect03\n{\nx 33\n}\n");
    CTextFileLoader loader;
    std::string name = "none";
    EXPECT_TRUE(loader.IsEmpty());
    ASSERT_TRUE(loader.Load("t.txt"));
    EXPECT_STREQ(loader.GetFileName(), "t.txt");
    // The root has no name, so the call fails and the string keeps its old text.
    EXPECT_FALSE(loader.GetCurrentNodeName(&name));
    EXPECT_EQ(name, "none");
    // Moving up from the root is refused and the position stays where it was.
    EXPECT_FALSE(loader.SetParentNode());
    EXPECT_EQ(loader.GetChildNodeCount(), 3u);

    // The number is written with two digits, so "effect" and 3 look for effect03.
    ASSERT_TRUE(loader.SetNumberedChildNode("effect", 3)); // the first of the two
    int x = 0;
    EXPECT_TRUE(loader.GetTokenInteger("x", &x));
    EXPECT_EQ(x, 3);
    {
        ASSERT_TRUE(loader.SetChildNode("inner"));
        // The scope steps back to the parent when it ends, so it is created only after the move
        // down has succeeded. Otherwise leaving the block would climb one level too far.
        CTextFileLoaderGroupScope scope(loader);
        EXPECT_TRUE(loader.GetCurrentNodeName(&name));
        EXPECT_EQ(name, "inner");
        EXPECT_FALSE(loader.GetTokenInteger("x", &x)); // keys are not inherited
    }
    EXPECT_TRUE(loader.GetCurrentNodeName(&name));
    EXPECT_EQ(name, "effect03");
    EXPECT_FALSE(loader.SetChildNode("effect00")); // children of the current node only
    // The current node, effect03, has a single child, so index 1 is past its end although the root
    // has three.
    EXPECT_FALSE(loader.SetChildNodeByIndex(1));

    // Searches start from the current node, so the walk must return to the root before looking for
    // its children.
    loader.SetTopNode();
    EXPECT_FALSE(loader.SetNumberedChildNode("effect", 1));
    // The second effect03 can be reached only by index, as the search by name stops at the first.
    ASSERT_TRUE(loader.SetChildNodeByIndex(2));
    EXPECT_TRUE(loader.GetTokenInteger("x", &x));
    EXPECT_EQ(x, 33);
    EXPECT_FALSE(loader.SetChildNodeByIndex(3));
}

TEST_F(TextFileLoaderTest, FailedLoadLeavesTheLoaderEmptyAndASecondLoadAdds)
{
    CTextFileLoader loader;
    EXPECT_FALSE(loader.Load("missing.txt"));
    EXPECT_TRUE(loader.IsEmpty());

    testsupport::WriteFile("a.txt", "a 1\nx 1\n");
    testsupport::WriteFile("b.txt", "b 2\nx 2\n");
    ASSERT_TRUE(loader.Load("a.txt"));
    // The second file is merged into the same root. Its b is added, but x stays 1 because the
    // first value of a repeated key wins.
    ASSERT_TRUE(loader.Load("b.txt"));
    EXPECT_EQ(DumpLoader(loader), "a=1 b=2 x=1");
}

TEST_F(TextFileLoaderTest, Cache)
{
    testsupport::WriteFile("c.txt", "a 1\n");
    // The test does not delete the returned loader; it belongs to the static cache that
    // DestroySystem clears in TearDown.
    CTextFileLoader* pFirst = CTextFileLoader::Cache("c.txt");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(DumpLoader(*pFirst), "a=1");

    // Cache mode off: the file is read again into a new loader.
    testsupport::WriteFile("c.txt", "a 2\n");
    CTextFileLoader* pSecond = CTextFileLoader::Cache("c.txt");
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(DumpLoader(*pSecond), "a=2");

    // A missing file is cached as an empty loader.
    CTextFileLoader* pMissing = CTextFileLoader::Cache("missing.txt");
    ASSERT_NE(pMissing, nullptr);
    EXPECT_TRUE(pMissing->IsEmpty());

    // From here on a name already in the cache returns its existing loader without reading the
    // file, so the new "a 3" goes unseen.
    CTextFileLoader::SetCacheMode();
    testsupport::WriteFile("c.txt", "a 3\n");
    pSecond->SetChildNodeByIndex(0);
    CTextFileLoader* pThird = CTextFileLoader::Cache("c.txt");
    EXPECT_EQ(pThird, pSecond);
    EXPECT_EQ(DumpLoader(*pThird), "a=2");
    // The name is hashed unchanged: another spelling is another entry.
    EXPECT_NE(CTextFileLoader::Cache("C.txt"), pThird);
}

TEST_F(TextFileLoaderTest, NodesAreRecycled)
{
    // Trees of 1 to 20 nodes, one loader after another.
    size_t largest = 0;
    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        // The size climbs from 1 to 20 and starts again, so small trees follow large ones and must
        // reuse their nodes.
        const int groups = cycle % 20 + 1;
        std::string text;
        for (int g = 0; g < groups; ++g)
            text += "group g" + std::to_string(g) + "\n{\nx " + std::to_string(g) + "\n}\n";
        testsupport::WriteFile("t.txt", text);
        // The loader dies at the end of each round, which gives its nodes back to the pool.
        CTextFileLoader loader;
        ASSERT_TRUE(loader.Load("t.txt"));
        ASSERT_EQ(loader.GetChildNodeCount(), DWORD(groups));
        largest = std::max(largest, size_t(groups));
        // The limit counts groups only, not the root. If nodes were not reused, the second round
        // would already break it: 1 + 2 = 3 nodes against a largest tree of 2.
        ASSERT_LE(CTextFileLoader::GetNodePoolCapacity(), largest);
    }
    CTextFileLoader::DestroySystem();
    EXPECT_EQ(CTextFileLoader::GetNodePoolCapacity(), 0u);
}

TEST_F(TextFileLoaderTest, MultipleTextData)
{
    // Lines between start and end are joined into one list under the block's name, with the first
    // word of each line lower-cased, so "Line one" gives line and one. A start without a name
    // drops its block, hence no hidden key. The last block has no end line and is closed by the
    // end of the file.
    testsupport::WriteFile("m.txt", "Title Hello World\n"
                                    "start Body\n"
                                    "Line one\n"
                                    "\n"
                                    "  two \"x y\"\n"
                                    "END\n"
                                    "title again\n"
                                    "solo\n"
                                    "start\n"
                                    "hidden 1\n"
                                    "end\n"
                                    "after 1\n"
                                    "start tail\n"
                                    "t 1\n");
    CTokenVectorMap map;
    ASSERT_TRUE(LoadMultipleTextData("m.txt", map));
    // The second title line is ignored because the first one wins. A key without values is kept
    // with an empty list, whereas CTextFileLoader stops at such a line.
    const CTokenVectorMap expected = {
        {"title", {"Hello", "World"}}, {"body", {"line", "one", "two", "x y"}}, {"solo", {}}, {"after", {"1"}},
        {"tail", {"t", "1"}},
    };
    EXPECT_EQ(map, expected);
    EXPECT_FALSE(LoadMultipleTextData("missing.txt", map));
}
