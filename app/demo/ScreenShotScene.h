#pragma once
// For the picture checks of the demo and the tour: with VESK_SCREENSHOT_SCENE=1 each drawn frame keeps what it holds
// in view, each thing with its box on the screen (graphics/screen/SceneThings.h, listed by the rooms that own the
// things), and each screenshot gets the last drawn frame's beside it, "<shot>.scene":
//   VESK scene 1
//   size <width> <height>
//   <kind> <name> box <left> <top> <right> <bottom> depth <0 to 1> [<key> <words>...]
// one line a thing; a name may hold spaces. Things are listed where the game holds them, not where their drawing put
// them: a character at its position (its box, feet, head and what it holds), an item at the place it was dropped at,
// so that a thing drawn elsewhere is missed in its box. After the depth some kinds say more: a character its race,
// whether the game has it in a walking or running motion, and the points of its feet and its head bone and its body's
// box without what it holds ("race <n> walking 0|1 feet <x> <y> head <x> <y> [hand <x> <y> hand_z <x> <y>] body <left>
// <top> <right> <bottom>": the hand bone's point and one a metre along its z axis where its model has the bone), then
// "lit <toward> <away>": the light the faces of its body's box turned to
// the eye take and those turned from it, in thousandths of their pictures' colour; "place <16 numbers>": the matrix
// from its body's model space to the screen, x and y in pixels and the depth each times the fourth, which divides
// them; "motion <animation> <time> <weight>...": the animations its body's pose is sampled from, the time in each and
// its weight in thousandths), an item on the ground ("item
// <vid>") its item number ("vnum <n>"), the minimap's arrow which way it should point ("way <x> <y>"), an effect the
// box of each of its particles' quads ("quads <left> <top> <right> <bottom>..."), then of each mesh it draws ("meshes
// ...") and of the reach of each of its lights ("lights ..."), those keys only when it has some in view; a flight's
// trail, "effect trail <id>", the box of each of its strips ("strips ..."). A frame of the world then has the fog
// the game set for it, from its environment and not from the device's states, and the ground seen through it:
//   fog <linear|density|off> colour <RRGGBB> start <s> end <e> density <d> far <far plane> ground <x> <y> <d>...
// each sample a pixel of the viewport and the distance from the eye to the ground the game's view sees there (found
// over the terrain's heights), from where the fog begins, and where on the map the ground shows:
//   places <x> <y> <world x> <world y> <world z>...
// the middle pixel of each 8 x 8 block of the viewport that shows the ground and the point of the world seen there.
// An effect's lights are also told by where they are and how far they reach ("reach <x> <y> <z> <range>..."). The
// last line is "end": a record without it was cut short.
// Without the variable nothing is kept or written.
#include "graphics/screen/SceneThings.h"

namespace demo
{
void RecordScreenShotSceneIfAsked();
// Whether frames are recorded: without the variable the world's view is not even built for it.
bool IsScreenShotSceneRecorded();
// At the end of the world's passes: the characters' bodies, the damage digits, the effects and the flights' trails, the
// items on the ground, the buildings, the trees, the water and the sky; where the names belong. Each is placed on the
// screen with the view the game chose (its camera and its own perspective), not with what the drawing was handed.
void CaptureWorldScene(const SSceneView& c_rView);
// At the end of a drawn frame: the names, chat bubbles and minimap drawn over the world; the frame's record is whole.
void CaptureFrameScene();
} // namespace demo
