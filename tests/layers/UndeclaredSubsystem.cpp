// The cameras do not stand on the level manager.
#include "game/cameras/SmoothFollow.h"
#include "game/mission/ScriptManager.h"
