/*
 * Two adapters let the player's code put its questions through the IPlayerApplication and
 * IPlayerSkillTable interfaces instead of depending on the concrete classes. Each holds nothing
 * but a reference received at construction and forwards calls when they are made. The application
 * and the skill table must therefore outlive the bindings made on them.
 */
#pragma once
// The local player's views of the application, the window manager and the skill table, bound at start-up.
#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerSkillTable.h"

// Forward declarations are enough because the bindings store references; the full definitions are
// needed only where the calls are implemented.
class CPythonApplication;
class CPythonSkill;

class CPlayerApplicationBinding : public IPlayerApplication
{
public:
    explicit CPlayerApplicationBinding(CPythonApplication& rApp) : m_rApp(rApp) {}

    bool IsQUILLAR() override;
    int GetSkillPower(unsigned int uLevel) override;
    void GetCenterPosition(D3DXVECTOR3* pv3Position) override;
    void GetMousePosition(long* plx, long* ply) override;
    long GetScreenWidth() override;
    long GetScreenHeight() override;
    int GetCursorMode() override;
    void SetCursorNum(int iCursorNum) override;
    void SetCursorVisible(bool bFlag, bool bLiarCursorOn) override;
    bool IsMapReady() override;

private:
    CPythonApplication& m_rApp;
};

class CPlayerSkillTableBinding : public IPlayerSkillTable
{
public:
    explicit CPlayerSkillTableBinding(CPythonSkill& rSkill) : m_rSkill(rSkill) {}

    // Writes *pProperties only when it returns true.
    bool GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties) override;
    // The questions from here on have no failure result: an unknown skill answers false or 0.
    bool CanUseWeaponType(DWORD dwSkillIndex, DWORD dwWeaponSubType) override;
    int GetNeedSP(DWORD dwSkillIndex, float fRatio) override;
    DWORD GetTargetCount(DWORD dwSkillIndex, float fRatio) override;
    DWORD GetMotionLoopCount(DWORD dwSkillIndex, float fRatio) override;
    DWORD GetSkillCoolTime(DWORD dwSkillIndex, float fRatio) override;
    WORD GetSkillMotionIndex(DWORD dwSkillIndex, int iGrade) override;

private:
    CPythonSkill& m_rSkill;
};
