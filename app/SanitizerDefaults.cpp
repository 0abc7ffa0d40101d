// The program's own defaults under the sanitizers.
#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread checks: its thread pool synchronises through futexes they cannot
// see, so only what our own code does is checked (TSAN_OPTIONS may still add to this).
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#else
// Under LeakSanitizer: libdbus keeps what it allocated for the session bus connection (reached
// through Qt's platform services) for the life of the process; no frame of the program is in it.
// Without this every normal close of the sanitized program ends with exit status 1.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus\n";
}
#endif
