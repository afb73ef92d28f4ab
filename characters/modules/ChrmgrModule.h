#pragma once
// Registers the script module "chrmgr": the race table, the effect files characters show, name and title colours,
// and a few per-character actions.
bool initchrmgr();
