// The program's own getenv, which has the web engine in this process allocate through malloc,
// whose free() wipes every block it takes back (core/src/sys/wiping_heap.cpp). The engine's own
// allocator hands freed blocks out again as they were, so the texts of the page's calls and of
// their answers (passwords, entries) would stay in memory long after use.
//
// The engine decides once, in a constructor of its library that runs before main, by asking
// getenv for its switch, which it only tests for being set. Setting the variable cannot come
// early enough: the C library, initialised after the executable's pre-init functions and before
// any other library, takes the environment back to the one the process started with. So the
// switch is answered here, for the engine's question alone, and never enters the environment:
// the engine's helper processes, whose memory this program's free() does not serve, keep their
// own allocator. A switch the user set is answered with the user's value, and passed on with the
// rest of the environment.
//
// An object linked straight into the program, so that the dynamic linker finds this getenv
// before the C library's for every library in the process.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kEngineSwitch[] = "Malloc";
char in_force[] = "1";

}  // namespace

extern "C" char* getenv(const char* name) noexcept {
  const std::size_t length = std::strlen(name);
  if (length == 0) return nullptr;
  if (environ != nullptr) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
        return *entry + length + 1;
    }
  }
  return std::strcmp(name, kEngineSwitch) == 0 ? in_force : nullptr;
}
