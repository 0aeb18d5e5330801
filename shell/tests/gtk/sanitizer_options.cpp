// In the sanitizer build the leak check at exit stops every thread of the process; with the web
// engine's threads still winding down it now and then crashes the checker itself, failing a test
// that passed. The web engine also keeps process-wide caches it never frees. So this binary,
// whose own code holds its memory in standard containers and smart pointers, runs without the
// leak check; address and undefined-behaviour checks stay on.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}
