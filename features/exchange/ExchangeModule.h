#pragma once
// Registers the script module "exchange": read access to the trade window's two sides.
bool initexchange();
