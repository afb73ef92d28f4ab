/*
 * Compares the functions that module wndMgr offers to scripts with a fixed list of names, by
 * membership and by order. The script reads the module's dictionary, which keeps names in the
 * order they were added, and leaves out the constants by taking callable values only. The first
 * test then works on the two lists ROWS and registered, and the second checks the hyperlink getter
 * on its own.
 */
#include "tests/ui/SlotWindowFixture.h"

namespace
{
using WindowModuleRowsTest = testsupport::SlotWindowTest;

// The rows of module wndMgr in their fixed order.
constexpr const char* c_szRowOrderScript = R"(
ROWS = [
    'SetMouseHandler', 'SetScreenSize', 'GetScreenWidth', 'GetScreenHeight', 'AttachIcon', 'DeattachIcon',
    'SetAttachingFlag', 'GetAspect', 'GetHyperlink', 'OnceIgnoreMouseLeftButtonUpEvent', 'Register',
    'RegisterSlotWindow', 'RegisterGridSlotWindow', 'RegisterTextLine', 'RegisterMarkBox', 'RegisterImageBox',
    'RegisterExpandedImageBox', 'RegisterAniImageBox', 'RegisterButton', 'RegisterRadioButton',
    'RegisterToggleButton', 'RegisterDragButton', 'RegisterBox', 'RegisterBar', 'RegisterLine',
    'RegisterBar3D', 'RegisterNumberLine', 'Destroy', 'AddFlag', 'IsRTL', 'SetName', 'GetName', 'SetTop',
    'Show', 'Hide', 'IsShow', 'SetParent', 'SetPickAlways', 'IsFocus', 'SetFocus', 'KillFocus', 'Lock',
    'Unlock', 'SetWindowSize', 'SetWindowPosition', 'GetWindowWidth', 'GetWindowHeight',
    'GetWindowLocalPosition', 'GetWindowGlobalPosition', 'GetWindowRect', 'SetWindowHorizontalAlign',
    'SetWindowVerticalAlign', 'GetChildCount', 'IsPickedWindow', 'IsIn', 'GetMouseLocalPosition',
    'GetMousePosition', 'IsDragging', 'SetLimitBias', 'UpdateRect', 'AppendSlot', 'ArrangeSlot', 'ClearSlot',
    'ClearAllSlot', 'HasSlot', 'SetSlot', 'SetSlotCount', 'SetSlotCountNew', 'SetSlotCoolTime',
    'SetToggleSlot', 'ActivateAcceSlot', 'DeactivateAcceSlot', 'ActivateSlot', 'DeactivateSlot', 'EnableSlot',
    'DisableSlot', 'ShowSlotBaseImage', 'HideSlotBaseImage', 'SetSlotType', 'SetSlotStyle', 'SetSlotBaseImage',
    'SetCoverButton', 'EnableCoverButton', 'DisableCoverButton', 'IsDisableCoverButton',
    'SetAlwaysRenderCoverButton', 'AppendSlotButton', 'AppendRequirementSignImage', 'ShowSlotButton',
    'HideAllSlotButton', 'ShowRequirementSign', 'HideRequirementSign', 'RefreshSlot', 'SetUseMode',
    'SetUsableItem', 'SelectSlot', 'ClearSelected', 'GetSelectedSlotCount', 'GetSelectedSlotNumber',
    'IsSelectedSlot', 'GetSlotCount', 'LockSlot', 'UnlockSlot', 'SetColor', 'SetMax', 'SetHorizontalAlign',
    'SetVerticalAlign', 'SetSecret', 'SetOutline', 'SetFeather', 'SetMultiLine', 'SetText', 'SetFontName',
    'SetFontColor', 'SetLimitWidth', 'GetText', 'GetTextSize', 'ShowCursor', 'HideCursor', 'GetCursorPosition',
    'SetNumber', 'SetNumberHorizontalAlignCenter', 'SetNumberHorizontalAlignRight', 'SetPath',
    'MarkBox_SetImage', 'MarkBox_SetImageFilename', 'MarkBox_Load', 'MarkBox_SetIndex', 'MarkBox_SetScale',
    'MarkBox_SetDiffuseColor', 'LoadImage', 'SetDiffuseColor', 'GetWidth', 'GetHeight', 'SetScale',
    'SetOrigin', 'SetRotation', 'SetRenderingRect', 'SetRenderingMode', 'SetDelay', 'AppendImage',
    'SetUpVisual', 'SetOverVisual', 'SetDownVisual', 'SetDisableVisual', 'GetUpVisualFileName',
    'GetOverVisualFileName', 'GetDownVisualFileName', 'Flash', 'Enable', 'Disable', 'Down', 'SetUp', 'IsDown',
    'SetRestrictMovementArea', 'SetOutlineFlag', 'ShowOverInWindowName',
]
registered = [n for n, v in wndMgr.__dict__.items() if callable(v)]
)";

TEST_F(WindowModuleRowsTest, RowsStandInTheirFixedOrder)
{
    // This leaves ROWS and registered as script globals, which the expressions below depend on.
    Run(c_szRowOrderScript);
    // Pins the length of the list itself, so a name lost or added while editing it is noticed. A
    // new row needs both its name in the right place and a new count here.
    EXPECT_EQ(EvalLong("len(ROWS)"), 157);
    // A function missing from ROWS fails here and is printed by name.
    EXPECT_EQ(EvalText("repr([n for n in registered if n not in ROWS])"), "[]");
    // ROWS is reduced to the registered names before comparing, so this tests relative order and
    // not completeness: Register, Destroy, Show passes with other rows absent, while Show before
    // Destroy fails. Completeness is checked next for the slot rows alone, from AppendSlot up to
    // but not including SetColor.
    EXPECT_EQ(EvalLong("registered == [n for n in ROWS if n in registered]"), 1);
    // The rows of the slot windows and the hyperlink are all there.
    EXPECT_EQ(EvalText("repr([n for n in ROWS[ROWS.index('AppendSlot'):ROWS.index('SetColor')] + "
                       "['RegisterSlotWindow', 'RegisterGridSlotWindow', 'GetHyperlink'] if n not in registered])"),
              "[]");
}

TEST_F(WindowModuleRowsTest, HyperlinkIsEmptyWithoutOne)
{
    // No text with a link has been set up, and the getter answers with empty text instead of
    // failing.
    EXPECT_EQ(EvalText("wndMgr.GetHyperlink()"), "");
}
} // namespace
