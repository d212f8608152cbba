// The system's main is entered by the platform once it has taken its own
// options out of the command line, as SDL does with SDL_main.
#pragma once

#define main QUIRVAN_main
int QUIRVAN_main(int argc, char* argv[]);
