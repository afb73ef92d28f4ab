#pragma once
// Registers the script module "miniMap": the minimap and the atlas of the interface.
bool initminiMap();
