// One whole game played through the player's input, from the opening logo to the result screen, with a
// picture of every screen on the way. Needs the program's window and OpenGL device (main.cpp makes them)
// and a working directory whose DATA/ it may write (the result screen rewrites the score file).
#pragma once
#include <string>

bool GameShots(const std::string& outDir);
