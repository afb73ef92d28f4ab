#pragma once
// The opening the test server plays by default on each connection of its role.
#include "tools/testserver/TestServer.h"

namespace testserver
{
// Game role: phase 1, the handshake, the key agreement, then the login phase once the cipher is on. Account role:
// the same opening, ending in the auth phase (10).
void PlayOpening(CServerConnection& rkConnection);
} // namespace testserver
