#pragma once
// Registers the script module "fly": the flying manager's update and drawing.
bool initfly();
