// The whole engine reaches no game header.
#include "engine/core/Object.h"
#include "game/mission/ScriptManager.h"
