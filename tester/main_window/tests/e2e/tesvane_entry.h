#pragma once

// tesvane's main(), as the shipped binary runs it.
int TesvaneMain(int argc, char** argv);
