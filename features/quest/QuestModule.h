#pragma once
// Registers the script module "quest": the running quests for the quest window.
bool initquest();
