#pragma once
// What a drawn frame holds in view, each thing with its box on the screen, for the picture checks that read it beside
// a screenshot (app/demo/ScreenShotScene.h). Each room lists its own things; only the checks ask for the list.
#include "platform/d3d/D3DX8Math.h"

#include <span>
#include <string>
#include <vector>

struct SSceneThing
{
    std::string strKind; // character, name, bubble, digit, effect, item, tree, object, water, sky, minimap
    std::string strName; // which one: a character's vid, an object's file
    float fLeft = 0.0f, fTop = 0.0f, fRight = 0.0f, fBottom = 0.0f; // pixels of the viewport
    // The depth buffer's value of its nearest point: 0 at the eye, 1 at the far plane; 0 for the interface.
    float fDepth = 0.0f;
    // More of the thing, written after its depth: " <key> <words>" each (a figure's head and feet on the screen).
    std::string strMore;
};
using TSceneThings = std::vector<SSceneThing>;

class CCamera;

// The view the game chose for the world: its camera's eye, target and up, and its own perspective on its screen. The
// record's boxes are projected with it, not with the matrices last handed to the device: a projection set wrong for
// the drawing moves what is drawn, never where the record says it should be.
struct SSceneView
{
    D3DXMATRIX matViewProjection{};
    float fWidth = 0.0f, fHeight = 0.0f; // the screen in pixels
    D3DXVECTOR3 v3Eye{0.0f, 0.0f, 0.0f};
    float fNear = 0.0f, fFar = 0.0f; // the near and the far plane's distance from the eye
};

// The fog the game set for a frame, from its environment: linear between fStart and fEnd from the eye, or by density
// (fDensity), in the colour dwColour (0xRRGGBB).
struct SSceneFog
{
    bool bEnable = false;
    bool bDensity = false;
    DWORD dwColour = 0;
    float fStart = 0.0f, fEnd = 0.0f, fDensity = 0.0f;
};
// A pixel of the viewport showing the ground fDistance from the eye.
struct SSceneFogSample
{
    int x = 0, y = 0;
    float fDistance = 0.0f;
};
// The point of the world v3At the ground shows at the pixel (x, y) of the viewport.
struct SSceneGroundPlace
{
    int x = 0, y = 0;
    D3DXVECTOR3 v3At{0.0f, 0.0f, 0.0f};
};
// fFieldOfView in degrees, fAspect the width over the height; the screen uWidth x uHeight pixels.
SSceneView MakeSceneView(const CCamera& c_rCamera, float fFieldOfView, float fAspect, float fNear, float fFar,
                         UINT uWidth, UINT uHeight);

// While one lives, the functions below project with its view; while none does, with the device's (a room's things
// listed alone).
class CSceneViewScope
{
public:
    explicit CSceneViewScope(const SSceneView& c_rView);
    ~CSceneViewScope();
    CSceneViewScope(const CSceneViewScope&) = delete;
    CSceneViewScope& operator=(const CSceneViewScope&) = delete;

private:
    const SSceneView* m_pPrevious;
};

// The screen box of a box (of the world, or of a model placed by its world matrix) with the scene's view, cut to the
// screen; false when a corner lies behind the eye or past the far plane, or the box's middle is out of the viewport.
bool ProjectSceneBox(const D3DXVECTOR3& c_rv3Min, const D3DXVECTOR3& c_rv3Max, SSceneThing* pThing,
                     const D3DXMATRIX* c_pmatWorld = nullptr);
// The same for any points of the world: the screen box round them all (a damage digit's quad).
bool ProjectScenePoints(std::span<const D3DXVECTOR3> c_kPoints, SSceneThing* pThing);
// A flat convex polygon of the world (a particle's quad, its corners in any order) cut to the part between the near and
// the far plane: the screen points (x, y in pixels of the viewport, z the depth) of that part's corners appended; none
// when it lies wholly beyond them.
void ClipScenePolygon(std::span<const D3DXVECTOR3> c_kCorners, std::vector<D3DXVECTOR3>* pScreenPoints);
// The screen box round points on the screen (x, y, depth), cut to the viewport; false when nothing of it shows.
bool BoxScreenPoints(std::span<const D3DXVECTOR3> c_kScreenPoints, SSceneThing* pThing);
// A point of the world on the screen with the scene's view: x, y in pixels (maybe beyond the screen's edges), z the
// depth (0 at the near plane, 1 at the far one).
D3DXVECTOR3 ProjectScenePoint(const D3DXVECTOR3& c_rv3Point);
// A point of the world appended to the thing's more as " <key> <x> <y>" in pixels of the viewport (it may lie beyond
// the viewport's edges); false, and nothing appended, when it lies behind the eye or past the far plane.
bool AddScenePoint(const char* c_szKey, const D3DXVECTOR3& c_rv3Point, SSceneThing* pThing);
// " <key> <16 numbers>" appended to the thing's more: the matrix (rows in order) from the space of c_rmatWorld to the
// screen, x and y in pixels of the viewport and z the depth, each times the fourth (w), which divides them.
void AddSceneMatrix(const char* c_szKey, const D3DXMATRIX& c_rmatWorld, SSceneThing* pThing);
// The screen the scene is seen on, in pixels: the view's while one is in scope, else the viewport's.
void GetSceneScreenSize(float* pfWidth, float* pfHeight);
// The box joined into the thing's (its edges and its depth), or taken as the thing's when *pAny is still false.
void JoinSceneBox(const SSceneThing& c_rBox, bool* pAny, SSceneThing* pThing);
// " <key> <left> <top> <right> <bottom>..." of the boxes appended to the thing's more, each grown to whole pixels.
void AppendSceneBoxes(const char* c_szKey, std::span<const SSceneThing> c_kBoxes, std::string* pMore);
