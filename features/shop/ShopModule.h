#pragma once
// Registers the script module "shop": the open shop's tabs and slots, and the private-shop stock.
bool initshop();
