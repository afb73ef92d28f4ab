#pragma once
// The pack list: the file "Index" in the folder "pack". Its first line is "PACK" or "FILE"; then come pairs of a
// mount folder and a pack name. Without the folder "pack" the client runs from plain files.

// False only for a list whose first line is wrong; a missing list is reported and the client goes on without packs.
bool PackInitialize();
