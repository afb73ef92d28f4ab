#pragma once
// Registers the script module "eventMgr": the centre of the game events.
bool initeventMgr();
