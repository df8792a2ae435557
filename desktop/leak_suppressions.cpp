// Built into the sanitizer build of diskvigil only. On a real desktop session libdbus keeps one
// buffer until the process ends, and Qt keeps the meta-object it builds for the notification
// area's D-Bus interface (a StatusNotifierItem) in a cache it never frees; LeakSanitizer reports
// both as leaks and turns them into a failing exit code, though neither is this program's memory.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         // Named by its module: Qt is built without frame pointers, so the fast stack that
         // LeakSanitizer takes by default stops inside it, short of the function's name.
         "leak:libQt6DBus.so\n";
}
