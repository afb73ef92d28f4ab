/*
 * Checks the grpImage and grpText script modules, which give scripts numeric handles to pooled
 * image and text instances. A test creates an instance in script, resolves its handle to the C++
 * object and compares the two sides, then deletes it and checks that the handle no longer
 * resolves. The modules differ on bad input: grpImage raises, while grpText returns None. Drawing
 * is checked only by whether the device recorded any draw calls.
 */
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/state/StateManager.h"
#include "graphics/text/GraphicTextInstance.h"
#include "tests/ui/WidgetFixture.h"

namespace
{
class ScriptInstanceTest : public testsupport::FontWidgetTest
{
protected:
    void SetUp() override
    {
        FontWidgetTest::SetUp();
        WriteImage("a.bmp", 12, 7);
    }
    // Adds up the draw functions an instance may go through, so a test can ask whether anything
    // was drawn without fixing how.
    size_t DrawCount()
    {
        return Recorder().Count("DrawPrimitive") + Recorder().Count("DrawIndexedPrimitive") +
               Recorder().Count("DrawIndexedPrimitiveUP");
    }
    // Evaluates a script expression to a handle and looks it up under type T; the result is null
    // once the handle has been deleted.
    template <typename T>
    T* Resolve(const char* c_szExpression)
    {
        return python::ResolveScriptHandle<T>(DWORD(EvalLong(c_szExpression)));
    }
};

TEST_F(ScriptInstanceTest, ImagesAreMadeDrawnAndDeletedByHandle)
{
    // An empty name is no error here: it gives handle 0 instead of an exception.
    EXPECT_EQ(EvalLong("grpImage.Generate('')"), 0);
    Run("h = grpImage.Generate('a.bmp')\ngrpImage.SetPosition(h, 3.0, 4.0)\n"
        "grpImage.SetDiffuseColor(h, 1.0, 0.0, 0.0, 1.0)");
    EXPECT_EQ(EvalText("repr((grpImage.GetWidth(h), grpImage.GetHeight(h)))"), "(12, 7)");
    CGraphicImageInstance* pInstance = Resolve<CGraphicImageInstance>("h");
    ASSERT_NE(pInstance, nullptr);
    EXPECT_EQ(pInstance->GetPosition().y, 4.0f);

    STATEMANAGER.BeginScene();
    Recorder().Clear();
    Run("grpImage.Render(h)");
    EXPECT_GT(DrawCount(), 0u);
    STATEMANAGER.EndScene();

    WriteImage("b.bmp", 5, 5);
    // The handle stays the same and only the image behind it changes, so the width goes from 12 to
    // 5.
    Run("grpImage.SetFileName(h, 'b.bmp')");
    EXPECT_EQ(EvalLong("grpImage.GetWidth(h)"), 5);

    // A deleted handle names nothing: the call fails in the script.
    Run("grpImage.Delete(h)");
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.Render(h))").rfind("TypeError", 0), 0u);
    EXPECT_EQ(Resolve<CGraphicImageInstance>("h"), nullptr);
}

TEST_F(ScriptInstanceTest, ImageErrorsRaise)
{
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.Generate('a.txt'))"),
              "RuntimeError: Resource is not an image (filename: a.txt)");
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.Generate('none.bmp'))"),
              "RuntimeError: Cannot load image (filename: none.bmp)");
    // A zero handle, a wrong type, an unknown handle and a bad argument all end in the same
    // exception type, so a script cannot tell them apart by type.
    for (const char* c_szCall :
         {"grpImage.Render(0)", "grpImage.GetWidth('x')", "grpImage.SetPosition(1234567, 1.0, 1.0)",
          "grpImage.Generate(3)", "grpImage.GenerateFromHandle(99)"})
    {
        SCOPED_TRACE(c_szCall);
        EXPECT_EQ(EvalText((std::string("Raised(lambda: ") + c_szCall + ")").c_str()).rfind("TypeError", 0), 0u);
    }
    Run("h = grpImage.Generate('a.bmp')");
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.SetFileName(h, 'a.txt'))"),
              "RuntimeError: Resource is not an image (filename: a.txt)");
    // Scaling needs an expanded instance, and a handle from Generate names a plain one.
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.SetScale(h, 2.0, 2.0))").rfind("TypeError", 0), 0u);
    Run("grpImage.Delete(h)");
}

TEST_F(ScriptInstanceTest, FailedGenerateGivesItsInstanceBack)
{
    // Taking and returning an instance makes it the next one the pool hands out. The failed
    // Generate takes it; if it were not given back, the New below would return another pointer.
    CGraphicImageInstance* pFree = CGraphicImageInstance::New();
    CGraphicImageInstance::Delete(pFree);
    EXPECT_FALSE(launcher.RunLine("grpImage.Generate('none.bmp')"));
    CGraphicImageInstance* pNext = CGraphicImageInstance::New();
    EXPECT_EQ(pNext, pFree);
    CGraphicImageInstance::Delete(pNext);
}

TEST_F(ScriptInstanceTest, ExpandedImagesAndImagesFromResourceHandles)
{
    Run("e = grpImage.GenerateExpanded('a.bmp')\ngrpImage.SetOrigin(e, 6.0, 3.0)\ngrpImage.SetRotation(e, 45.0)\n"
        "grpImage.SetScale(e, 2.0, 2.0)\ngrpImage.SetRenderingRect(e, 0.0, 0.0, 1.0, 0.0)");
    // Expanded instances are registered under the plain image type, so the handle is resolved as
    // that and then cast down. The cast is valid only because GenerateExpanded made this instance.
    auto* pExpanded = static_cast<CGraphicExpandedImageInstance*>(Resolve<CGraphicImageInstance>("e"));
    ASSERT_NE(pExpanded, nullptr);
    EXPECT_EQ(pExpanded->GetOrigin().x, 6.0f);
    // The right edge is a fraction of the image width: 12 * 1.0 = 12.
    EXPECT_EQ(pExpanded->GetRenderingRect().right, 12);
    // Delete sends an expanded instance back to its own pool.
    Run("grpImage.Delete(e)");
    CGraphicExpandedImageInstance* pNext = CGraphicExpandedImageInstance::New();
    EXPECT_EQ(pNext, pExpanded);
    CGraphicExpandedImageInstance::Delete(pNext);

    // Another module hands out an image resource by handle.
    CResource* pResource = m_resources->GetResourcePointer("a.bmp");
    CResource* pEmpty = m_resources->GetResourcePointer("none.bmp");
    const DWORD dwImage = python::RegisterScriptHandle<CGraphicImage>(static_cast<CGraphicImage*>(pResource));
    // Even a resource whose file is missing can be registered and turned into an instance; the
    // error appears only when its size is asked for.
    const DWORD dwEmpty = python::RegisterScriptHandle<CGraphicImage>(static_cast<CGraphicImage*>(pEmpty));
    Run(("f = grpImage.GenerateFromHandle(" + std::to_string(dwImage) + ")\ng = grpImage.GenerateFromHandle(" +
         std::to_string(dwEmpty) + ")")
            .c_str());
    EXPECT_EQ(EvalLong("grpImage.GetWidth(f)"), 12);
    EXPECT_EQ(EvalText("Raised(lambda: grpImage.GetHeight(g))"), "RuntimeError: Image is empty");
    Run("grpImage.Delete(f)\ngrpImage.Delete(g)");
    // The test registered these two handles itself, so deleting the instances does not release
    // them.
    python::ReleaseScriptHandle(dwImage);
    python::ReleaseScriptHandle(dwEmpty);
}

TEST_F(ScriptInstanceTest, TextsAreMadeLaidOutAndDestroyedByHandle)
{
    Run("t = grpText.Generate()\ngrpText.SetFontName(t, 'arial:12')\ngrpText.SetText(t, 'abc')\n"
        "grpText.SetPosition(t, 10, 20)\ngrpText.Update(t)");
    EXPECT_EQ(EvalText("grpText.GetText(t)"), "abc");
    EXPECT_EQ(EvalText("repr(grpText.GetSize(t))"), "(24, 12)");
    CGraphicTextInstance* pText = Resolve<CGraphicTextInstance>("t");
    ASSERT_NE(pText, nullptr);

    Run("grpText.SetFontColor(t, 1.0, 0.5, 0.0)");
    // Green is masked out because 0.5 * 255 = 127.5 may round either way; it is checked with a
    // tolerance of 1 instead. Three floats give a full alpha.
    EXPECT_EQ(pText->GetColor() & 0xffff00ffu, 0xffff0000u);
    EXPECT_NEAR(double((pText->GetColor() >> 8) & 0xff), 127.5, 1.0);
    // A single integer is taken as the whole packed colour, alpha included. Two or four floats
    // match neither form and leave the colour unchanged.
    Run("grpText.SetFontColor(t, 0x11223344)");
    EXPECT_EQ(pText->GetColor(), 0x11223344u);
    ExpectNone({"grpText.SetFontColor(t, 1.0, 0.5)", "grpText.SetFontColor(t, 1.0, 0.5, 0.0, 1.0)"});
    EXPECT_EQ(pText->GetColor(), 0x11223344u);

    // Screen pixels, as the interface draws: text out of the view is not drawn at all.
    CGraphicBase::SetOrtho2D(800.0f, 600.0f, 400.0f);
    STATEMANAGER.BeginScene();
    Recorder().Clear();
    Run("grpText.Render(t)");
    EXPECT_GT(DrawCount(), 0u);
    STATEMANAGER.EndScene();

    EXPECT_EQ(EvalLong("grpText.PixelPositionToCharacterPosition(t, 0)"), 0);
    // The calls run in the order listed, so Destroy has to stay last for the others to reach a
    // live text.
    ExpectNone({"grpText.SetOutLineColor(t, 1.0, 1.0, 1.0, 1.0)", "grpText.SetSecret(t, 1)", "grpText.SetOutline(t, 1)",
                "grpText.ShowCursor(t)", "grpText.HideCursor(t)", "grpText.SetHorizontalAlign(t, 2)",
                "grpText.SetVerticalAlign(t, 32)", "grpText.SetMax(t, 10)", "grpText.Destroy(t)"});
    EXPECT_EQ(Resolve<CGraphicTextInstance>("t"), nullptr);
    // Bad handles and arguments are silent.
    ExpectNone({"grpText.SetText(t, 'x')", "grpText.GetText(0)", "grpText.Update()", "grpText.SetText(12345, 'x')",
                "grpText.GetSplitingTextLine('abc')", "grpText.Destroy(t)"});
}

TEST_F(ScriptInstanceTest, SplitingFunctions)
{
    // Four characters fit on a line, so the text splits into 'abcd' and 'ef'. Line numbers count
    // from 0, and one past the end gives an empty string.
    EXPECT_EQ(EvalLong("grpText.GetSplitingTextLineCount('abcdef', 4)"), 2);
    EXPECT_EQ(EvalText("grpText.GetSplitingTextLine('abcdef', 4, 1)"), "ef");
    EXPECT_EQ(EvalText("grpText.GetSplitingTextLine('abcdef', 4, 5)"), "");
    // A leading '|' does not add an empty line of its own.
    EXPECT_EQ(EvalLong("grpText.GetSplitingTextLineCount('|ab', 10)"), 1);
}
} // namespace
