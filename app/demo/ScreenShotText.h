#pragma once
// For the picture checks of the demo and the tour: with VESK_SCREENSHOT_SCENE=1 each drawn frame keeps every text it
// drew (its string, font, pen and order) and the windows drawn after it, and each screenshot gets the last drawn
// frame's beside it, "<shot>.text", each text with the mask of what its glyphs cover when drawn as they should be
// (graphics/text/TextMask.h):
//   VESK text 1
//   size <width> <height>
//   text <kind> <owner> order <n> pen <x> <y> outline <0|1> font <size> says <UTF-8 as hex> glyphs <left,...>
//        mask <width> <height> <a 0 or 1 a pixel, the top row first> [at <x> <y> type <pc|npc|mob|other>
//        [slot <n> colour <rrggbb>]]                                                          one line
//   cover <order> box <left> <top> <right> <bottom>
//   slot <n> name <UTF-8 as hex> level <n>
//   end
// The kind is "name" and "bubble" (the owner a character's vid), "chat" (a line of the chat window) or "text" (the
// owner "-"); a name says the character's own name, a bubble the line its chat packet brought and a chat line the line
// the chat was given, whatever the text drawn holds, the others their own string without its tags. A slot is one of
// the account's characters as the login gave them, for each slot that holds one. A cover is a window drawn at that
// place of the order: what it draws may hide the texts drawn before it. A name says after its mask where the game
// puts it: "at" the pen it has over its character's own position (the pen drawn moved as far as the point its tail
// follows lies from that position), what kind of character the server made it and, once there is a main character to
// choose it against, the name colour slot the game chose for the character and that slot's colour.
#include <string>

namespace demo
{
void RecordScreenShotTextIfAsked(bool bAsked);
// Inside CaptureWorldScene, with the game's view: where each name shown belongs.
void CaptureNamePlaces();
// At the end of a drawn frame, while the names' and bubbles' texts are those drawn.
void CaptureFrameText();
void WriteScreenShotText(const std::string& c_rstrShotPath, unsigned uWidth, unsigned uHeight);
} // namespace demo
