#pragma once
// Registers the script module "skill": the skill records for the skill windows and tooltips.
bool initskill();
