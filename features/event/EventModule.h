#pragma once
// Registers the script module "event": the dialogue text engine for the quest and scene windows.
bool initevent();
