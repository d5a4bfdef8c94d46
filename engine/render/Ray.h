#pragma once
// The ray type is shared with the core (cameras) and physics (queries).
#include "engine/core/Ray.h"
