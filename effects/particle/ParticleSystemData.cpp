/*
 * Fills the emitter and particle properties of one element from a text script. OnLoadScript enters
 * each property group in turn, lets LoadEmitterKeys or LoadParticleKeys read it and steps back
 * out. An optional key that can't be read gets a fallback, while a required one ends the load with
 * false. Values read before such a failure stay in the properties; OnClear is what resets them.
 */
#include "effects/particle/ParticleSystemData.h"

#include "foundation/base/Path.h"
#include "foundation/text/TextFileLoader.h"

namespace
{
// A table that is absent holds the single key (0, 0).
void GetOptionalTable(const CTextFileLoader& c_rLoader, std::string_view c_strKey, TTimeEventTableFloat* pTable)
{
    // The key is written here, so what the table held before does not survive a missing token.
    if (!GetTokenTimeEventFloat(c_rLoader, c_strKey, pTable))
        *pTable = {{0.0f, 0.0f}};
}

// A constant ("gravity") becomes the single key (0, value); else the table form; else the table stays empty.
void GetConstantOrTable(const CTextFileLoader& c_rLoader, std::string_view c_strConstantKey,
                        std::string_view c_strTableKey, TTimeEventTableFloat* pTable)
{
    float fValue;
    // The constant wins when a script has both forms; the table key is then not looked at.
    if (c_rLoader.GetTokenFloat(c_strConstantKey, &fValue))
    {
        *pTable = {{0.0f, fValue}};
        return;
    }
    // Unlike GetOptionalTable this leaves no key at all, so an element without the setting can be
    // told from one with a value of 0.
    if (!GetTokenTimeEventFloat(c_rLoader, c_strTableKey, pTable))
        pTable->clear();
}
} // namespace

void CParticleSystemData::OnClear()
{
    m_EmitterProperty.Clear();
    m_ParticleProperty.Clear();
}

bool CParticleSystemData::OnLoadScript(CTextFileLoader& rTextFileLoader)
{
    // Each property group is read where it is; without one the keys are looked for in the current group. A
    // failing key leaves the loader one group up, like the end of a complete read.
    rTextFileLoader.SetChildNode("emitterproperty");
    if (!LoadEmitterKeys(rTextFileLoader))
    {
        rTextFileLoader.SetParentNode();
        return false;
    }
    rTextFileLoader.SetParentNode();

    // Read second, so a failure here leaves the emitter property already filled.
    rTextFileLoader.SetChildNode("particleproperty");
    if (!LoadParticleKeys(rTextFileLoader))
    {
        rTextFileLoader.SetParentNode();
        return false;
    }
    rTextFileLoader.SetParentNode();
    return true;
}

bool CParticleSystemData::LoadEmitterKeys(CTextFileLoader& rLoader)
{
    CEmitterProperty& e = m_EmitterProperty;
    // Required, like the emitter shape further down: without a particle limit there is no usable
    // default.
    if (!rLoader.GetTokenInteger("maxemissioncount", &e.m_iMaxEmissionCount))
        return false;
    // This fallback differs from the 0 that Clear leaves in the field.
    if (!rLoader.GetTokenFloat("cyclelength", &e.m_fCycleLength))
        e.m_fCycleLength = 0.05f;
    if (!rLoader.GetTokenInteger("cycleloopenable", &e.m_bCycleLoopEnable))
        e.m_bCycleLoopEnable = 0;
    if (!rLoader.GetTokenInteger("loopcount", &e.m_iLoopCount))
        e.m_iLoopCount = 0;
    // Stored as the raw byte; its meaning is the order of EEmitterShape.
    if (!rLoader.GetTokenByte("emittershape", &e.m_byEmitterShape))
        return false;
    if (!rLoader.GetTokenByte("emitteradvancedtype", &e.m_byEmitterAdvancedType))
        e.m_byEmitterAdvancedType = CEmitterProperty::EMITTER_ADVANCED_TYPE_FREE;
    if (!rLoader.GetTokenPosition("emittingsize", &e.m_v3EmittingSize))
        e.m_v3EmittingSize = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    if (!rLoader.GetTokenFloat("emittingradius", &e.m_fEmittingRadius))
        e.m_fEmittingRadius = 0.0f;
    if (!rLoader.GetTokenInteger("emitteremitfromedgeflag", &e.m_bEmitFromEdgeFlag))
        e.m_bEmitFromEdgeFlag = 0;
    if (!rLoader.GetTokenPosition("emittingdirection", &e.m_v3EmittingDirection))
        e.m_v3EmittingDirection = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    // These six may be missing and then read as a constant 0. They are filled before the required
    // tables, so they are set even when the return below gives false.
    GetOptionalTable(rLoader, "timeeventemittingsize", &e.m_TimeEventEmittingSize);
    GetOptionalTable(rLoader, "timeeventemittingangularvelocity", &e.m_TimeEventEmittingAngularVelocity);
    GetOptionalTable(rLoader, "timeeventemittingdirectionx", &e.m_TimeEventEmittingDirectionX);
    GetOptionalTable(rLoader, "timeeventemittingdirectiony", &e.m_TimeEventEmittingDirectionY);
    GetOptionalTable(rLoader, "timeeventemittingdirectionz", &e.m_TimeEventEmittingDirectionZ);
    GetOptionalTable(rLoader, "timeeventemittingvelocity", &e.m_TimeEventEmittingVelocity);
    // Stops at the first table that can't be read; the ones after it are not touched and keep what
    // they held.
    return GetTokenTimeEventFloat(rLoader, "timeeventemissioncountpersecond", &e.m_TimeEventEmissionCountPerSecond) &&
           GetTokenTimeEventFloat(rLoader, "timeeventlifetime", &e.m_TimeEventLifeTime) &&
           GetTokenTimeEventFloat(rLoader, "timeeventsizex", &e.m_TimeEventSizeX) &&
           GetTokenTimeEventFloat(rLoader, "timeeventsizey", &e.m_TimeEventSizeY);
}

bool CParticleSystemData::LoadParticleKeys(CTextFileLoader& rLoader)
{
    CParticleProperty& p = m_ParticleProperty;
    // The three fallbacks repeat the values in CParticleProperty::Clear, so the two places have to
    // change together. Assigning them here also replaces what an earlier load left.
    if (!rLoader.GetTokenByte("srcblendtype", &p.m_bySrcBlendType))
        p.m_bySrcBlendType = 5;
    if (!rLoader.GetTokenByte("destblendtype", &p.m_byDestBlendType))
        p.m_byDestBlendType = 2;
    if (!rLoader.GetTokenByte("coloroperationtype", &p.m_byColorOperationType))
        p.m_byColorOperationType = 4;
    // From here on most keys are required, and the first one missing ends the load with the later
    // fields unread.
    if (!rLoader.GetTokenByte("billboardtype", &p.m_byBillboardType) ||
        !rLoader.GetTokenByte("rotationtype", &p.m_byRotationType) ||
        !rLoader.GetTokenFloat("rotationspeed", &p.m_fRotationSpeed) ||
        !rLoader.GetTokenWord("rotationrandomstartingbegin", &p.m_wRotationRandomStartingBegin) ||
        !rLoader.GetTokenWord("rotationrandomstartingend", &p.m_wRotationRandomStartingEnd))
        return false;
    // The attach flag may be missing, whereas the stretch flag next to it may not.
    if (!rLoader.GetTokenInteger("attachenable", &p.m_bAttachFlag))
        p.m_bAttachFlag = 0;
    if (!rLoader.GetTokenInteger("stretchenable", &p.m_bStretchFlag) ||
        !rLoader.GetTokenByte("texanitype", &p.m_byTexAniType) ||
        !rLoader.GetTokenFloat("texanidelay", &p.m_fTexAniDelay) ||
        !rLoader.GetTokenInteger("texanirandomstartframeenable", &p.m_bTexAniRandomStartFrameFlag))
        return false;

    // A script line giving gravity as 9.8 becomes the one key (0, 9.8). With neither form present
    // the table is empty and loading goes on.
    GetConstantOrTable(rLoader, "gravity", "timeeventgravity", &p.m_TimeEventGravity);
    GetConstantOrTable(rLoader, "airresistance", "timeeventairresistance", &p.m_TimeEventAirResistance);

    if (!GetTokenTimeEventFloat(rLoader, "timeeventscalex", &p.m_TimeEventScaleX) ||
        !GetTokenTimeEventFloat(rLoader, "timeeventscaley", &p.m_TimeEventScaleY))
        return false;

    // The channels are read into locals because only the merged table is kept. All four must be
    // present, even for a particle of constant colour, and the old colour table stays until the
    // last one has been read.
    TTimeEventTableFloat red, green, blue, alpha;
    if (!GetTokenTimeEventFloat(rLoader, "timeeventcolorred", &red) ||
        !GetTokenTimeEventFloat(rLoader, "timeeventcolorgreen", &green) ||
        !GetTokenTimeEventFloat(rLoader, "timeeventcolorblue", &blue) ||
        !GetTokenTimeEventFloat(rLoader, "timeeventalpha", &alpha))
        return false;
    MergeColorTables(red, green, blue, alpha, &p.m_TimeEventColor);

    if (!GetTokenTimeEventFloat(rLoader, "timeeventrotation", &p.m_TimeEventRotation))
        return false;

    const CTokenVector* pTextures = nullptr;
    // The key itself is required, but a listed file that is not an image does not fail the load.
    if (!rLoader.GetTokenVector("texturefiles", &pTextures))
        return false;
    // Relative names count from the script's own folder. The two strings are joined as they are,
    // so the folder has to end in its separator: effect/ and spark.dds give effect/spark.dds.
    const std::string strFolder = GetFileFolderStatic(rLoader.GetFileName());
    // The list order becomes the frame order. InsertTexture skips a name it can't use, which moves
    // later frames down by one and lowers the frame count. Images are appended, so loading again
    // without OnClear would add to the earlier ones.
    for (const std::string& c_rstrTexture : *pTextures)
    {
        if (IsAbsolutePath(c_rstrTexture.c_str()))
            p.InsertTexture(c_rstrTexture.c_str());
        else
            p.InsertTexture((strFolder + c_rstrTexture).c_str());
    }
    return true;
}

// Swaps the texture of an element that has at most one. True says that the swap was allowed, not
// that the image was found: a name InsertTexture can't use leaves the list empty.
bool CParticleSystemData::ChangeTexture(const char* c_szFileName)
{
    // Two or more images are the frames of an animation, which a single file can't replace; the
    // list is left as it was.
    if (m_ParticleProperty.m_ImageVector.size() >= 2)
        return false;
    m_ParticleProperty.m_ImageVector.clear();
    m_ParticleProperty.InsertTexture(c_szFileName);
    return true;
}
