#pragma once
// Registers the script module "safebox": read access to the safe box and the mall box.
bool initsafebox();
