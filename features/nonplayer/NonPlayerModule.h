#pragma once
// Registers the script module "nonplayer": read access to the monster table.
bool initnonplayer();
