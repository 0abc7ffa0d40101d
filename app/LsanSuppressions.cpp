// Under LeakSanitizer: libdbus keeps what it allocated for the session bus connection (reached
// through Qt's platform services) for the life of the process; no frame of the program is in it.
// Without this every normal close of the sanitized program ends with exit status 1.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus\n";
}
