#pragma once
// Registers the script module "player": the local player's game window, input, status, items, skills, quick slots
// and party, questions about other characters, the item rules of the item windows, and their constants.
bool initplayer();
