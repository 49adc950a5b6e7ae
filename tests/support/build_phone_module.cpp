// Every test program finds this build's phone-number module, under CTest
// and run by hand alike: the module is looked for beside the running
// program, and a test program is not there. A path the environment names
// already (a missing one, to test the module's absence) is kept, and the
// programs a test starts inherit the name.

#include <cstdlib>

namespace {

// Before main(), while the program has one thread.
[[maybe_unused]] const bool kModuleNamed = ::setenv("LIAISON_PHONE_MODULE", LIAISON_PHONE_MODULE, 0) == 0;

} // namespace
