#pragma once
// Registers the script module "background": maps, environments, the per-frame passes, view distance, shadows,
// visible parts and seasonal decorations of the application's background.
bool initbackground();
