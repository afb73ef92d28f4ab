#pragma once
// What the build knows about itself.

int GetBuildRevision();
// A box with the build's date and time and the compiler's version.
void ShowBuildTimestamp();
