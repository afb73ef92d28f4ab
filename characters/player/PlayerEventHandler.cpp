#include "characters/player/PlayerEventHandler.h"
