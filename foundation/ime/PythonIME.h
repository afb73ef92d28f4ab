#pragma once
// The program's one input-method object: the text line and at the same time its event sink, which hands every
// event to the application.
#include "foundation/base/Singleton.h"
#include "foundation/ime/IME.h"

class CPythonIME : public IIMEEventSink, public CIME, public CSingleton<CPythonIME>
{
public:
    CPythonIME();
    ~CPythonIME() override;

    bool Initialize(HWND hWnd);
    // The window given at initialisation; the script module switches the input method on for it.
    HWND GetWindow() const { return m_hWnd; }

    void MoveLeft() { CIME::MoveLeft(); }
    void MoveRight() { CIME::MoveRight(); }
    void MoveHome() { CIME::MoveHome(); }
    void MoveEnd() { CIME::MoveEnd(); }
    void SetCursorPosition(int iPosition) { CIME::SetCursorPosition(iPosition); }
    void Delete() { CIME::Delete(); }

    bool OnProcessKey(int iChar, LPARAM lKeyData) override;
    void OnUpdate() override;
    void OnChangeCodePage() override;
    void OnOpenCandidateList() override;
    void OnCloseCandidateList() override;
    void OnOpenReadingWnd() override;
    void OnCloseReadingWnd() override;
    virtual void OnTab();
    virtual void OnReturn();
    virtual void OnEscape();

private:
    HWND m_hWnd = nullptr;
};

// Registers the script module "ime".
bool initime();
