#pragma once
// Registers the script module "messenger": the friend list and the messenger window's handler.
bool initmessenger();
