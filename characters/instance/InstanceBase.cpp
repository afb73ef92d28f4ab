#include "characters/instance/InstanceBase.h"

CDynamicPool<CInstanceBase> CInstanceBase::ms_kPool;
int CInstanceBase::ms_iUpdatedCount = 0;
int CInstanceBase::ms_iRenderedCount = 0;
int CInstanceBase::ms_iDeformedCount = 0;
std::array<CInstanceBase::SEffectContainer, CInstanceBase::EFFECT_NUM> CInstanceBase::ms_astEffect;
std::set<DWORD> CInstanceBase::ms_kSet_dwVictim;
std::set<DWORD> CInstanceBase::ms_kSet_dwPVPKey;
std::set<DWORD> CInstanceBase::ms_kSet_dwGVGKey;
std::set<DWORD> CInstanceBase::ms_kSet_dwDUELKey;
std::array<D3DXCOLOR, 41> CInstanceBase::ms_akNameColor;
std::array<D3DXCOLOR, 9> CInstanceBase::ms_akTitleColor;
std::map<int, std::string> CInstanceBase::ms_kMap_stTitle;

CInstanceBase::CInstanceBase() = default;

CInstanceBase::~CInstanceBase() = default;
