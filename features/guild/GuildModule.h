#pragma once
// Registers the script module "guild": the player's guild for the guild window, and the guild marks' pages.
bool initguild();
