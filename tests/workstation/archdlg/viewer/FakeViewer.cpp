// A stand-in for the text viewer: appends its arguments (one a line) to the file named by its first
// argument, then waits until it is ended.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (FILE* f = std::fopen(argv[1], "a")) {
        for (int i = 2; i < argc; ++i)
            std::fprintf(f, "%s\n", argv[i]);
        std::fclose(f);
    }
    for (;;)
        pause();
}
