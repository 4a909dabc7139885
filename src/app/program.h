// The program entry: the command line, the single instance, start-up, the
// message loop and the end.
#pragma once

namespace zem {

int ProgramMain(int argc, char** argv);

}  // namespace zem
