#pragma once
// The circular minimap of the interface (the terrain pictures of the 3 x 3 blocks round the player cut to a circle,
// coloured dots for the characters nearby, blinking party marks, the player's arrow, the camera's direction and
// pins for server targets) and the atlas of the whole current map (its picture, NPC and warp marks, waypoints and
// guild areas). Module miniMap drives it; the protocol feeds it party positions, targets, atlas marks and areas.
//
// Positions: "world" positions here are map-local pixel positions (100 units to a cell, 25,600 to a block); the
// minimap and atlas positions are screen and picture pixels.
#include "characters/player/PlayerGroundItems.h"
#include "features/event/EventMiniMap.h"
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonWeakRef.h"
#include "graphics/buffer/GraphicIndexBuffer.h"
#include "graphics/buffer/GraphicVertexBuffer.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicImageInstance.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"
#include "platform/d3d/ComPtr.h"
#include "world/background/BackgroundMiniMap.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class CInstanceBase;

class CPythonMiniMap : public CScreen,
                       public CSingleton<CPythonMiniMap>,
                       public IBackgroundMiniMap,
                       public IPlayerGuildArea,
                       public IEventMiniMap
{
public:
    using CSingleton<CPythonMiniMap>::Instance;
    using CSingleton<CPythonMiniMap>::InstancePtr;

    // Mark types of the mark file and the minimap; 13 is a server target.
    enum EType
    {
        TYPE_OPC,
        TYPE_OPCPVP,
        TYPE_OPCPVPSELF,
        TYPE_NPC,
        TYPE_MONSTER,
        TYPE_WARP,
        TYPE_WAYPOINT,
        TYPE_PARTY,
        TYPE_EMPIRE,
        TYPE_TARGET = 13,
    };

    // The dot lists Update rebuilds.
    enum EMarkList
    {
        MARK_PARTY,
        MARK_OTHER_PC,
        MARK_NPC,
        MARK_MONSTER,
        MARK_WARP,
        MARK_LIST_NUM,
    };

    static constexpr float c_fMinScale = 0.5f;
    static constexpr float c_fMaxScale = 4.0f;
    static constexpr float c_fMaxRadius = 64.0f;
    // Server targets farther than this from the middle are pinned to the rim.
    static constexpr float c_fTargetRimRadius = 55.0f;
    static constexpr DWORD c_dwPositionMarkMoveTime = 1000;
    static constexpr DWORD c_dwFirstSignalID = 255;
    static constexpr DWORD c_dwNoGuildArea = 0xFFFFFFFF;
    static constexpr int c_iBlockSize = 25600;
    static constexpr UINT c_uCellCount = 9;
    static constexpr UINT c_uVertexCount = c_uCellCount * 4;
    static constexpr UINT c_uIndexCount = c_uCellCount * 6;
    static constexpr UINT c_uMiniWayPointCount = 12;
    static constexpr UINT c_uWayPointCount = 15;
    static constexpr UINT c_uTargetMarkCount = 2;

    struct SMarkPosition
    {
        float m_fX = 0.0f;
        float m_fY = 0.0f;
        UINT m_eNameColor = 0;
    };
    using TMarkPositionVector = std::vector<SMarkPosition>;

    struct SPositionMark
    {
        float m_fCurX = 0.0f, m_fCurY = 0.0f;
        float m_fOldX = 0.0f, m_fOldY = 0.0f;
        float m_fNewX = 0.0f, m_fNewY = 0.0f;
        DWORD m_dwStartTime = 0;
        DWORD m_dwEndTime = 0;
    };

    struct SAtlasMarkInfo
    {
        BYTE m_byType = 0;
        DWORD m_dwID = 0;
        float m_fX = 0.0f, m_fY = 0.0f;
        // On the picture.
        float m_fScreenX = 0.0f, m_fScreenY = 0.0f;
        // The minimap pin of a server target; 0 until placed.
        float m_fMiniMapX = 0.0f, m_fMiniMapY = 0.0f;
        DWORD m_dwChrVID = 0;
        std::string m_strText;
    };
    using TAtlasMarkInfoVector = std::vector<SAtlasMarkInfo>;

    struct SGuildAreaInfo
    {
        DWORD dwGuildID = 0;
        int32_t lx = 0, ly = 0, lwidth = 0, lheight = 0;
        // The area on the picture.
        float fsxRender = 0.0f, fsyRender = 0.0f, fexRender = 0.0f, feyRender = 0.0f;
    };
    using TGuildAreaInfoVector = std::vector<SGuildAreaInfo>;

    struct SSignalPoint
    {
        float fX = 0.0f, fY = 0.0f;
        DWORD dwID = 0;
    };

    CPythonMiniMap();
    ~CPythonMiniMap() override;

    // The minimap.
    bool Create();
    void Destroy();
    void SetMiniMapSize(float fWidth, float fHeight);
    void SetScale(float fScale);
    void ScaleUp();
    void ScaleDown();
    float GetScale() const { return m_fScale; }
    float GetVisibleRadius() const { return m_fMiniMapRadius; }
    void SetCenterPosition(float fCenterX, float fCenterY);
    void Update(float fCenterX, float fCenterY);
    void Render(float fScreenX, float fScreenY);
    // The disc where Render draws the map while the game shows it, for the picture checks beside a screenshot (its
    // line holds the cells' and the dots' words). With the disc, the player's arrow at its middle and the way the
    // character faces ("arrow minimap ... way <x> <y>", a hundredth of the way a step, the screen's y down).
    void ListSceneThings(TSceneThings& rThings) const;
    // The scene record's words of the cells drawn with a picture: " cell <file> <left> <top> <right> <bottom>" each
    // (the rectangle the whole picture covers on the screen), after " filter <file>".
    std::string CellsSceneWords() const;
    // The scene record's words of the dots drawn, in the order drawn: " dot <kind> <left> <top> <right> <bottom>"
    // each (the mark's rectangle on the screen), the kind one of monster, player, party, npc, warp. The arrow is
    // drawn over them; the picture checks leave their pixels out of the arrow and the map.
    std::string DotsSceneWords() const;
    SSceneThing PlayerMarkSceneThing(CInstanceBase& rMainInstance) const;
    void Show() { m_bShow = true; }
    void Hide() { m_bShow = false; }
    bool isShow() const { return m_bShow; }
    // The character under a minimap point: name, position and packed name colour.
    bool GetInfo(float fScreenX, float fScreenY, std::string& rstrName, float* pfPosX, float* pfPosY,
                 DWORD* pdwTextColor);
    const TMarkPositionVector& GetMarkList(EMarkList eList) const { return m_akMarkList[eList]; }
    // The player mark's turn for a character's rotation (its picture points the other way round).
    static float PlayerMarkRotation(float fCharacterRotation);

    void RegisterPositionMark(DWORD dwID, float fX, float fY);
    void MovePositionMark(float fX, float fY, DWORD dwID);
    void UnregisterPositionMark(DWORD dwID);

    // The atlas.
    bool LoadAtlas() override;
    void UpdateAtlas();
    void RenderAtlas(float fScreenX, float fScreenY);
    void ShowAtlas() { m_bAtlasShow = true; }
    void HideAtlas() { m_bAtlasShow = false; }
    bool isShowAtlas() const { return m_bAtlasShow; }
    bool IsAtlas() const { return m_bAtlas; }
    bool GetAtlasSize(float* pfWidth, float* pfHeight) const;
    bool GetAtlasInfo(float fScreenX, float fScreenY, std::string& rstrName, float* pfPosX, float* pfPosY,
                      DWORD* pdwTextColor, DWORD* pdwGuildID);

    void ClearAtlasMarkInfo();
    void RegisterAtlasMarkInfo(BYTE byType, const std::string& c_rstrName, int32_t lx, int32_t ly);
    const TAtlasMarkInfoVector& GetAtlasNPCMarks() const { return m_AtlasNPCInfoVector; }
    const TAtlasMarkInfoVector& GetAtlasWarpMarks() const { return m_AtlasWarpInfoVector; }

    void AddWayPoint(BYTE byType, DWORD dwID, float fX, float fY, const std::string& c_rstrText, DWORD dwChrVID = 0);
    void RemoveWayPoint(DWORD dwID);
    const TAtlasMarkInfoVector& GetWayPoints() const { return m_AtlasWayPointInfoVector; }

    void CreateTarget(DWORD dwID, const std::string& c_rstrName);
    void CreateCharacterTarget(DWORD dwID, const std::string& c_rstrName, DWORD dwVID);
    void UpdateTarget(DWORD dwID, int32_t lx, int32_t ly);
    void DeleteTarget(DWORD dwID);

    void AddSignalPoint(float fX, float fY) override;
    void ClearAllSignalPoint() override;
    const std::vector<SSignalPoint>& GetSignalPoints() const { return m_SignalPointVector; }

    void ClearGuildArea();
    void RegisterGuildArea(DWORD dwGuildID, int32_t lx, int32_t ly, int32_t lwidth, int32_t lheight);
    const TGuildAreaInfoVector& GetGuildAreas() const { return m_GuildAreaInfoVector; }
    // IPlayerGuildArea: the guild of the first area holding the position; c_dwNoGuildArea when none.
    DWORD GetGuildAreaID(ULONG ulx, ULONG uly) override;

    // The script window told to show itself and to centre; held weakly.
    void RegisterAtlasWindow(PyObject* poHandler);
    void UnregisterAtlasWindow();
    void ShowAtlasWindow() override;
    void SetAtlasCenterPosition(int x, int y) override;

private:
    void __Initialize();
    void __UpdateTransform();
    bool __LoadImages();
    bool __CreateCellBuffers();
    void __RenderCells();
    // Zoomed out, only the NPCs and warps are marked.
    bool __IsMarkListDrawn(EMarkList eList) const;
    void __RenderDot(const SMarkPosition& c_rMark, const D3DXCOLOR& c_rColor);
    void __RenderDots(const TMarkPositionVector& c_rList, const D3DXCOLOR& c_rColor);
    void __RenderTargetMark(float fx, float fy);
    // The dot position of a world position; false when it falls outside the circle.
    bool __PlaceDot(float fx, float fy, float* pfDotX, float* pfDotY) const;
    void __AddCharacterDot(CInstanceBase& rInstance, const CInstanceBase* c_pMainInstance);
    void __UpdateTargetPin(SAtlasMarkInfo& rInfo);
    void __UpdateWayPoint(SAtlasMarkInfo& rInfo, float fX, float fY);
    void __PositionToAtlasPosition(float fX, float fY, float* pfAtlasX, float* pfAtlasY) const;
    void __PlaceGuildArea(SGuildAreaInfo& rArea) const;
    void __LoadAtlasMarkInfo();
    void __RenderWayPoint(const SAtlasMarkInfo& c_rInfo, bool bMini);
    SAtlasMarkInfo* __FindWayPoint(DWORD dwID);
    // The mark found with the atlas pick test.
    static const SAtlasMarkInfo* __PickMark(const TAtlasMarkInfoVector& c_rMarks, float fwx, float fwy, float fe,
                                            float fh, bool bOnPictureOnly);

    // Minimap.
    float m_fWidth = 0.0f, m_fHeight = 0.0f;
    float m_fScale = 0.0f;
    float m_fCenterX = 0.0f, m_fCenterY = 0.0f;
    float m_fCenterCellX = 0.0f, m_fCenterCellY = 0.0f;
    float m_fScreenX = 0.0f, m_fScreenY = 0.0f;
    float m_fMiniMapRadius = 0.0f;
    bool m_bShow = false;

    // Held so a map that drops its terrains leaves nothing dangling here.
    std::array<ComPtr<IDirect3DTexture8>, c_uCellCount> m_lpMiniMapTexture;
    std::array<std::string, c_uCellCount> m_astrMiniMapFileName;
    CGraphicImageInstance m_MiniMapFilterGraphicImageInstance;
    CGraphicExpandedImageInstance m_MiniMapCameraraphicImageInstance;
    CGraphicExpandedImageInstance m_PlayerMark;
    CGraphicImageInstance m_WhiteMark;
    std::array<CGraphicExpandedImageInstance, c_uMiniWayPointCount> m_MiniWayPointGraphicImageInstances;
    std::array<CGraphicExpandedImageInstance, c_uWayPointCount> m_WayPointGraphicImageInstances;
    std::array<CGraphicExpandedImageInstance, c_uTargetMarkCount> m_TargetMarkGraphicImageInstances;
    CGraphicImageInstance m_GuildAreaFlagImageInstance;

    CGraphicVertexBuffer m_VertexBuffer;
    CGraphicIndexBuffer m_IndexBuffer;
    D3DXMATRIX m_matWorld;
    D3DXMATRIX m_matMiniMapCover;

    std::array<TMarkPositionVector, MARK_LIST_NUM> m_akMarkList;
    std::map<DWORD, SPositionMark> m_PositionMarkMap;

    // Atlas.
    CGraphicImageInstance m_AtlasImageInstance;
    CGraphicExpandedImageInstance m_AtlasPlayerMark;
    bool m_bAtlas = false;
    bool m_bAtlasShow = false;
    float m_fAtlasScreenX = 0.0f, m_fAtlasScreenY = 0.0f;
    DWORD m_dwAtlasBaseX = 0, m_dwAtlasBaseY = 0;
    float m_fAtlasMaxX = 0.0f, m_fAtlasMaxY = 0.0f;
    float m_fAtlasImageSizeX = 0.0f, m_fAtlasImageSizeY = 0.0f;
    TAtlasMarkInfoVector m_AtlasNPCInfoVector;
    TAtlasMarkInfoVector m_AtlasWarpInfoVector;
    TAtlasMarkInfoVector m_AtlasWayPointInfoVector;
    TGuildAreaInfoVector m_GuildAreaInfoVector;
    std::vector<SSignalPoint> m_SignalPointVector;
    DWORD m_dwNextSignalID = c_dwFirstSignalID;
    CPythonWeakRef m_poAtlasWindow;
};
