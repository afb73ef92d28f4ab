#pragma once
// A window of numbered slots that hold item images with counts, cool times and overlays: the scripts' inventories,
// equipment panels, quick-slot bars and skill books. Mouse events become slot events of its script object, and an
// icon carried on the cursor is dropped onto the slot under it.
//
// Script events may clear or rebuild the slots from inside any handler: no slot record is used after a script call
// without finding it again by number.
#include "graphics/image/GraphicImageInstance.h"
#include "ui/slot/SlotRecord.h"
#include "ui/widget/Button.h"
#include "ui/widget/ImageBox.h"
#include "ui/widget/NumberLine.h"
#include "ui/window/Window.h"

#include <deque>
#include <list>
#include <memory>
#include <vector>

class CGraphicImage;

namespace UI
{
class CSlotWindow : public CWindow
{
public:
    class CSlotButton;
    class CCoverButton;
    class CCoolTimeFinishEffect;

    struct SImageInstanceDelete
    {
        void operator()(CGraphicImageInstance* pInstance) const { CGraphicImageInstance::Delete(pInstance); }
    };
    using TImageInstancePtr = std::unique_ptr<CGraphicImageInstance, SImageInstanceDelete>;

    struct TSlot : SSlotData
    {
        TImageInstancePtr pInstance;
        // Owned by the slot; drawn by the window, not in its children list.
        std::unique_ptr<CNumberLine> pNumberLine;
        std::unique_ptr<CCoolTimeFinishEffect> pFinishCoolTimeEffect;
        // Children of the window, owned and destroyed by the window manager.
        CCoverButton* pCoverButton = nullptr;
        CSlotButton* pSlotButton = nullptr;
        CImageBox* pSignImage = nullptr;
    };
    using TSlotList = std::list<TSlot>;

    static DWORD Type();

    explicit CSlotWindow(PyObject* ppyObject);
    ~CSlotWindow() override;

    // Slot set-up; an operation on a number no slot has does nothing.
    void SetSlotType(DWORD dwType) { m_dwSlotType = dwType; }
    DWORD GetSlotType() const { return m_dwSlotType; }
    void SetSlotStyle(DWORD dwStyle) { m_dwSlotStyle = dwStyle; }
    DWORD GetSlotStyle() const { return m_dwSlotStyle; }
    // Numbers are not tested for duplicates: the first slot of a number is the one found.
    void AppendSlot(int32_t iSlotNumber, int32_t ixPosition, int32_t iyPosition, int32_t ixCellSize,
                    int32_t iyCellSize);
    void ClearSlot(int32_t iSlotNumber);
    virtual void ClearAllSlot();
    bool HasSlot(int32_t iSlotNumber);
    size_t GetSlotCount() const { return m_SlotList.size(); }
    const TSlotList& GetSlotList() const { return m_SlotList; }
    // A null image leaves the slot without an image.
    void SetSlot(int32_t iSlotNumber, DWORD dwItemIndex, BYTE byWidth, BYTE byHeight, CGraphicImage* pImage,
                 const D3DXCOLOR& c_rDiffuseColor);
    // Count 0 removes the label.
    void SetSlotCount(int32_t iSlotNumber, int iCount);
    // Kind 0 the count, 1 "m" and the count, 2 "g" and the count, 3 "p"; any other kind shows no text.
    void SetSlotCountNew(int32_t iSlotNumber, int iKind, int iCount);
    void SetSlotCoolTime(int32_t iSlotNumber, float fCoolTime, float fElapsedTime);
    void ActivateSlot(int32_t iSlotNumber);
    void DeactivateSlot(int32_t iSlotNumber);
    void ActivateAcceSlot(int32_t iSlotNumber);
    void DeactivateAcceSlot(int32_t iSlotNumber);
    void EnableSlot(int32_t iSlotNumber);
    void DisableSlot(int32_t iSlotNumber);
    void LockSlot(int32_t iSlotNumber);
    void UnlockSlot(int32_t iSlotNumber);
    void ShowSlotBaseImage(int32_t iSlotNumber);
    void HideSlotBaseImage(int32_t iSlotNumber);
    // A file that is not an image leaves the base image empty.
    void SetSlotBaseImage(const char* c_szFileName, float fr, float fg, float fb, float fa);
    void SetCoverButton(int32_t iSlotNumber, const char* c_szUpImageName, const char* c_szOverImageName,
                        const char* c_szDownImageName, const char* c_szDisableImageName, bool bLeftButtonEnable,
                        bool bRightButtonEnable);
    void EnableCoverButton(int32_t iSlotNumber);
    void DisableCoverButton(int32_t iSlotNumber);
    // Whether the cover button is enabled; false without slot or cover button.
    bool IsDisableCoverButton(int32_t iSlotNumber);
    void SetAlwaysRenderCoverButton(int32_t iSlotNumber, bool bAlwaysRender);
    void AppendSlotButton(const char* c_szUpImageName, const char* c_szOverImageName, const char* c_szDownImageName);
    void ShowSlotButton(int32_t iSlotNumber);
    void HideAllSlotButton();
    void AppendRequirementSignImage(const char* c_szImageName);
    void ShowRequirementSign(int32_t iSlotNumber);
    void HideRequirementSign(int32_t iSlotNumber);
    void SetUseMode(bool bFlag) { m_isUseMode = bFlag; }
    void SetUsableItem(bool bFlag) { m_isUsableItem = bFlag; }
    // Recomputes the layout and, while shown, refreshes the scripts' tooltip of the slot under the mouse.
    void RefreshSlot();

    // Selection.
    void SelectSlot(int32_t iSlotNumber);
    void ClearSelected() { m_dwSelectedSlotIndexList.clear(); }
    size_t GetSelectedSlotCount() const { return m_dwSelectedSlotIndexList.size(); }
    int32_t GetSelectedSlotNumber(size_t uIndex) const;
    bool IsSelectedSlot(int32_t iSlotNumber) const;

    // Slot events of the script object.
    void OnSelectEmptySlot(int32_t iSlotNumber);
    void OnSelectItemSlot(int32_t iSlotNumber);
    void OnUnselectEmptySlot(int32_t iSlotNumber);
    void OnUnselectItemSlot(int32_t iSlotNumber);
    void OnUseSlot();
    bool OnOverInItem(int32_t iSlotNumber);
    void OnOverOutItem();
    int32_t GetOverInSlotNumber() const { return m_iOverInSlotNumber; }
    // Button type 0 (slot button): the script's "OnPressedSlotButton"; type 1 (cover button) with a flag: a press.
    void OnPressedSlotButton(DWORD dwType, int32_t iSlotNumber, bool isLeft);

    CAniImageBox* GetActiveSlotEffect() const { return m_pSlotActiveEffect.get(); }
    CAniImageBox* GetAccessorySlotEffect() const { return m_pSlotAccessoryEffect.get(); }
    // Asked by a finish effect after its last frame; removed at the next update.
    void ReserveDestroyCoolTimeFinishEffect(int32_t iSlotNumber);

    TSlot* GetSlotPointer(int32_t iSlotNumber);

    void OnRender() override;
    void OnUpdate() override;
    void OnMouseOverOut() override;
    void OnMouseHover() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseLeftButtonDoubleClick() override;
    bool OnMouseRightButtonDown() override;
    bool IsType(DWORD dwType) override;

protected:
    virtual void RenderPickedSlotHighlight();
    virtual void RenderSelectedSlotHighlight();
    // The slot the mouse is over, enlarged to held items.
    virtual TSlot* FindSlotUnderMouse();
    virtual void RefreshSlotLayout() {}
    // Destroys the buttons and signs it made before the manager takes the window.
    void OnDestroy() override;

    // The mouse position relative to the window's global top-left.
    void GetMouseSlotPosition(int32_t* pix, int32_t* piy) const;
    // The slot rectangle alone, no item size.
    TSlot* FindSlotUnderMousePlain();
    void RenderSlotBar(const SSlotData& c_rSlot, int32_t iWidth, int32_t iHeight, float fr, float fg, float fb,
                       float fa) const;
    void ResetSlot(TSlot& rSlot);
    TSlot& AppendSlotRecord(int32_t iSlotNumber, int32_t ixPosition, int32_t iyPosition, int32_t ixCellSize,
                            int32_t iyCellSize);

    bool IsUseMode() const { return m_isUseMode; }
    bool IsUsableItem() const { return m_isUsableItem; }

private:
    void __CallScript(const char* c_szMethod, int32_t iSlotNumber);
    // The first slot in list order whose rectangle (enlarged to its item, or not) holds the mouse.
    TSlot* __FindSlotAtMouse(bool isItemSize);
    void __RenderSlot(TSlot& rSlot, float fNow);
    void __SetSlotCountText(int32_t iSlotNumber, const char* c_szText);
    void __MakeActiveSlotEffect();
    void __MakeAccessorySlotEffect();
    void __MakeCoolTimeFinishEffect(TSlot& rSlot);
    // Creates a child the window manager owns, placed last among this window's children.
    template <typename T, typename... TArgs>
    T* __MakeChild(TArgs&&... args);

    DWORD m_dwSlotType = 0;
    DWORD m_dwSlotStyle = SLOT_STYLE_PICK_UP;
    std::vector<int32_t> m_dwSelectedSlotIndexList;
    TSlotList m_SlotList;
    int32_t m_iOverInSlotNumber = -1;
    bool m_isUseMode = false;
    bool m_isUsableItem = false;
    TImageInstancePtr m_pBaseImageInstance;
    std::unique_ptr<CAniImageBox> m_pSlotActiveEffect;
    std::unique_ptr<CAniImageBox> m_pSlotAccessoryEffect;
    std::deque<int32_t> m_ReserveDestroyEffectDeque;
};

class CSlotWindow::CSlotButton : public CButton
{
public:
    enum EType
    {
        SLOT_BUTTON_TYPE_SLOT,
        SLOT_BUTTON_TYPE_COVER,
    };

    CSlotButton(EType eType, int32_t iSlotNumber, CSlotWindow* pSlotWindow);

protected:
    // The owning window while this button is still its child; null once either was destroyed.
    CSlotWindow* GetOwner() const;

    void OnMouseOverIn() override;
    void OnMouseOverOut() override;
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;

    EType m_eSlotButtonType;
    int32_t m_iSlotNumber;
    CSlotWindow* m_pSlotWindow;
};

class CSlotWindow::CCoverButton : public CSlotButton
{
public:
    CCoverButton(int32_t iSlotNumber, CSlotWindow* pSlotWindow);

    void SetLeftButtonEnable(bool bEnable) { m_bLeftButtonEnable = bEnable; }
    void SetRightButtonEnable(bool bEnable) { m_bRightButtonEnable = bEnable; }
    // The button drawing; the slot window calls it where the slot is drawn.
    void RenderButton() { CButton::OnRender(); }

protected:
    void OnRender() override {}
    void OnUpdate() override {}
    bool OnMouseLeftButtonDown() override;
    bool OnMouseLeftButtonUp() override;
    bool OnMouseRightButtonDown() override;
    bool OnMouseRightButtonUp() override;

    bool m_bLeftButtonEnable = true;
    bool m_bRightButtonEnable = true;
};

class CSlotWindow::CCoolTimeFinishEffect : public CAniImageBox
{
public:
    CCoolTimeFinishEffect(CSlotWindow* pSlotWindow, int32_t iSlotNumber);
    void OnEndFrame() override;

private:
    CSlotWindow* m_pSlotWindow;
    int32_t m_iSlotNumber;
};
} // namespace UI
