#pragma once
// Registers the script module "textTail": the per-frame steps of the text tails, their registration from scripts,
// positions, picking and the title switch.
bool inittextTail();
