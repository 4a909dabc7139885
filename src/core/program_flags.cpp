/*
 * Holds the one flag set, constructed on the first call.
 */
#include "core/program_flags.h"

namespace zem {

TProgramFlags& ProgramFlags() {
  static TProgramFlags flags;
  return flags;
}

}  // namespace zem
