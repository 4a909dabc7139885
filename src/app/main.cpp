/*
 * Hands the command line to ProgramMain and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char** argv) { return zem::ProgramMain(argc, argv); }
