// Under LeakSanitizer: fontconfig keeps a few bytes of its cache for the life of the process, which
// Qt's font code reaches through; that is not a leak of this program.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}
