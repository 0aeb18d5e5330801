// Fontconfig and JavaScriptCore keep process-wide caches that they never free; the leak checker
// of the sanitizer build is told so, and still reports every other leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-6.0.so\n";
}
