#pragma once

// flashory's main(), as the shipped binary runs it.
int FlashoryMain(int argc, char** argv);
