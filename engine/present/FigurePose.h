#pragma once
// The pose a Figure is drawn in this frame: its Animator's bones and IK goals while the animator
// runs, else the designer's still pose.
#include "engine/present/FigureBuilder.h"

namespace engine {

// The bones and the IK goals are the Animator's own, read in place: use the result within the frame.
FigurePoseInput figurePoseOf(const Figure& figure);

}  // namespace engine
