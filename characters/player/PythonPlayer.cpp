#include "characters/player/PythonPlayer.h"
