#pragma once
// Registers the script module "chr": the character manager's passes, instances by VID, the selected instance's
// parts, position, rotation and motions, render modes, and the motion, direction, type, part and affect constants.
bool initchr();
