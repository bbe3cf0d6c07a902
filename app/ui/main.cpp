/*
 * Starts the program through runTarvix with empty start hooks.
 */
#include "app/ui/TarvixMain.h"

int main(int argc, char* argv[]) { return runTarvix(argc, argv); }
