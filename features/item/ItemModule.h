#pragma once
// Registers the script module "item": the selected item's data, item icons, the item sounds and the ground items.
bool inititem();
