#pragma once
// `walkto X Z [RADIUS [SECONDS]]`: the console walks the player somewhere with the movement stick,
// as a player would, so scripted playthroughs read as routes rather than timed key holds. What it
// does reaches the game as stick input only, so a recording keeps that input and its replay needs
// no walker.

namespace engine {
class Console;
}

namespace app {
void addPlayerWalker(engine::Console& console);
}
