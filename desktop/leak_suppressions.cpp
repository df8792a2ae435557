// Built into the sanitizer build of diskvigil only. On a real desktop session libdbus keeps one
// buffer until the process ends, which LeakSanitizer reports as a leak and turns into a failing
// exit code; the report is not about this program's memory.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
