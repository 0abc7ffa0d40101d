// The fuzz driver: mutates the inputs of one target (starting from forms the program itself writes)
// and runs the target on each. In a build instrumented with -fsanitize-coverage=trace-pc
// (VESK_FUZZ_COVERAGE) an input that reaches a new edge joins the corpus; otherwise the mutations
// stack on the starting inputs alone. A crash, a sanitizer report, an escaping exception, a run
// longer than the time limit or an allocation beyond the memory limit writes the input to a finding
// file and ends the run with a non-zero status.
//
//   vesk_fuzz --list
//   vesk_fuzz <target> [--runs=N] [--seed=S] [--timeout=SEC] [--out=DIR] [--corpus=DIR] [--max-len=N]
//   vesk_fuzz <target> FILE...        runs the target once on each file (a finding's reproduction)
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "foundation/LCMem.h"
#include "fuzz/FuzzCoverage.h"
#include "fuzz/FuzzTarget.h"
#include "platform/MessageBox.h"

// The declaration is weak so that the program also links without a sanitizer runtime; the address
// is then null and InstallHandlers skips the call.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// ---- Findings ------------------------------------------------------------------------------

// The input of the current run and where a finding goes; read by the signal handlers.
const std::string* g_input = nullptr;
// Filled by main before the handlers are installed. A fixed array lets DumpInput build the file
// name without touching a std::string.
char g_findingBase[4096];
volatile sig_atomic_t g_dumped = 0;
// In bytes: 512 << 20 is 536870912. LimitedRealloc still grants a block of exactly this size.
size_t g_memLimit = size_t(512) << 20;

// write may take only a part of the bytes, so the loop goes on from where it stopped; an error
// ends it silently, since a handler has nobody to report it to.
void WriteAll(int fd, const char* p, size_t n)
{
    while (n) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void Say(const char* text) { WriteAll(2, text, std::strlen(text)); }

// Async-signal-safe: writes the current input to <base>-<kind>.bin once.
void DumpInput(const char* kind)
{
    // One finding can arrive here twice: FuzzFail dumps and then aborts, and SIGABRT leads to
    // OnSignal. The flag keeps the first, more exact kind. Outside a run g_input is null and no
    // file is written.
    if (g_dumped || !g_input)
        return;
    g_dumped = 1;
    // Large enough for the longest base: 4095 characters, a dash, a kind such as "exception" and
    // ".bin" make 4109.
    char path[4200];
    std::snprintf(path, sizeof path, "%s-%s.bin", g_findingBase, kind);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        WriteAll(fd, g_input->data(), g_input->size());
        ::close(fd);
    }
    Say("\n== vesk_fuzz: finding (");
    Say(kind);
    Say("), input written to ");
    Say(path);
    Say("\n");
}

// A timeout leaves with status 3, by _exit, so that no exit handlers or destructors run in the
// interrupted state. For the other signals the default action is restored and the signal raised
// again, so the process still dies of it and the caller sees the real cause.
void OnSignal(int sig)
{
    DumpInput(sig == SIGALRM ? "timeout" : "crash");
    if (sig == SIGALRM)
        ::_exit(3);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Called by the sanitizer runtime before it ends the process after a report.
void OnDeath() { DumpInput("crash"); }

// RunOne catches nothing, so an exception that leaves a target ends here, before g_input is reset;
// the input can still be written.
void OnTerminate()
{
    Say("== vesk_fuzz: an exception escaped the reader\n");
    DumpInput("exception");
    std::abort();
}

// Allocations of the memory blocks: one beyond the limit is a finding (a count taken from the input).
void* LimitedRealloc(void* p, size_t n)
{
    // The check comes before the allocation, so a huge size is reported even where the system
    // would have granted it.
    if (n > g_memLimit) {
        Say("== vesk_fuzz: memory block beyond the limit\n");
        DumpInput("memory");
        std::abort();
    }
    return std::realloc(p, n);
}

// Call once, after g_findingBase is filled and before the first run: the handlers use that name at
// once.
void InstallHandlers()
{
    // A stack overflow leaves no room for a handler on the normal stack, so the handlers get 65536
    // bytes of their own through SA_ONSTACK. The vector is static because the memory must stay
    // valid as long as a signal can arrive.
    static std::vector<char> altStack(1 << 16);
    stack_t ss{};
    ss.ss_sp = altStack.data();
    ss.ss_size = altStack.size();
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM})
        ::sigaction(sig, &sa, nullptr);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnDeath);
    std::set_terminate(OnTerminate);
    LCMemSetReallocHook(&LimitedRealloc);
}

// ---- Coverage ------------------------------------------------------------------------------

unsigned char g_virgin[kFuzzEdgeCount];

// Turns a hit count into one bit, so that a loop run 5 times instead of 4 is not new but 8 times
// is: 1, 2 and 3 give bits 1, 2 and 4, 4 to 7 give 8, 8 to 15 give 16, and 128 or more gives 128.
// The count must not be 0, as the shift would be negative; NewCoverage skips zeros first.
unsigned char Bucket(unsigned char n)
{
    if (n <= 3)
        return static_cast<unsigned char>(1u << (n - 1));
    return n < 8 ? 8 : n < 16 ? 16 : n < 32 ? 32 : n < 128 ? 64 : 128;
}

// Folds the run's counters into the seen buckets; true when a bucket was new. Clears the counters.
bool NewCoverage(size_t& edges)
{
    bool fresh = false;
    // Most of the work is skipping untouched counters, so the 65536 bytes are tested as 8192 words
    // of eight. The edge count must stay a multiple of 8.
    const uint64_t* words = reinterpret_cast<const uint64_t*>(g_FuzzEdges);
    for (size_t w = 0; w < kFuzzEdgeCount / 8; ++w) {
        if (!words[w])
            continue;
        for (size_t i = w * 8; i < w * 8 + 8; ++i) {
            if (!g_FuzzEdges[i])
                continue;
            const unsigned char b = Bucket(g_FuzzEdges[i]);
            if (!(g_virgin[i] & b)) {
                // An edge counts once, when its first bucket is seen; a further bucket of the same
                // edge makes the input new but leaves the number of edges alone.
                if (!g_virgin[i])
                    ++edges;
                g_virgin[i] |= b;
                fresh = true;
            }
        }
    }
    std::memset(g_FuzzEdges, 0, sizeof g_FuzzEdges);
    return fresh;
}

// ---- Mutations -----------------------------------------------------------------------------

using Rng = std::mt19937_64;

const uint32_t kInteresting32[] = {0u,          1u,          2u,          3u,          4u,          8u,
                                   0x10u,       0x7Fu,       0x80u,       0xFFu,       0x100u,      0x1000u,
                                   0x7FFFu,     0x8000u,     0xFFFFu,     0x10000u,    0x7FFFFFFFu, 0x80000000u,
                                   0xFFFFFFFEu, 0xFFFFFFFFu, 0x00100000u, 0x7FFFFFF0u, 0x40000000u};
// The cell type codes of the table engine, with and without the inherited bit.
const uint8_t kTypeCodes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x41, 0x42,
                              0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x3F, 0x7F};

// A number from 0 to n - 1, or 0 when n is 0, which spares the modulo by zero. The 0 is no valid
// index into something empty: callers check that themselves.
size_t Below(Rng& rng, size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; }

// Writes little-endian and stops at the end of the string, never growing it: 0x100 put two bytes
// before the end writes 00 01 and drops the upper half.
void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (size_t k = 0; k < 4 && at + k < s.size(); ++k)
        s[at + k] = static_cast<char>(v >> (8 * k));
}

// The counterpart of PutU32: bytes past the end read as zero.
uint32_t GetU32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4 && at + k < s.size(); ++k)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + k])) << (8 * k);
    return v;
}

// Applies one of fifteen equally likely changes. An empty input is changed only by inserting or
// splicing; the other cases leave it as it is. The corpus must not be empty, because the splice
// picks an entry without a check; Fuzz ensures that.
void MutateOnce(std::string& s, Rng& rng, const std::vector<std::string>& corpus, size_t maxLen)
{
    const size_t n = s.size();
    switch (Below(rng, 15)) {
    case 0:  // flip a bit
        if (n)
            s[Below(rng, n)] ^= static_cast<char>(1u << Below(rng, 8));
        break;
    case 1:  // a random byte
        if (n)
            s[Below(rng, n)] = static_cast<char>(rng());
        break;
    case 2:  // a byte of an edge value
        if (n)
            s[Below(rng, n)] = static_cast<char>("\x00\x01\x7F\x80\xFF"[Below(rng, 5)]);
        break;
    case 3:  // a word of an edge value
        if (n)
            PutU32(s, Below(rng, n), kInteresting32[Below(rng, std::size(kInteresting32))]);
        break;
    case 4: {  // a word moved by a little, or set to a size the input itself has
        if (!n)
            break;
        const size_t at = Below(rng, n);
        const uint32_t v = GetU32(s, at);
        const int32_t d = static_cast<int32_t>(Below(rng, 33)) - 16;
        // One time in four the word becomes the number of bytes from its own start to the end,
        // give or take 16. With n = 100 and at = 40 that is 44 to 76, which includes 56, the bytes
        // that follow the word: a plausible length field that is right or slightly off.
        PutU32(s, at, Below(rng, 4) == 0 ? static_cast<uint32_t>(n - at + d) : v + static_cast<uint32_t>(d));
        break;
    }
    case 5:  // a byte moved by a little
        if (n)
            s[Below(rng, n)] += static_cast<char>(static_cast<int>(Below(rng, 9)) - 4);
        break;
    case 6: {  // another cell type in a type word (the flags byte after it kept)
        if (!n)
            break;
        const size_t at = Below(rng, n);
        // The top bit of the old byte stays and the code replaces the lower seven, so the change
        // of type does not also change that flag, which the next case flips on its own.
        s[at] = static_cast<char>((static_cast<uint8_t>(s[at]) & 0x80) | (kTypeCodes[Below(rng, std::size(kTypeCodes))] & 0x7F));
        break;
    }
    case 7:  // a flag of a type word: variable size, inherited, value, name
        if (n) {
            const size_t at = Below(rng, n);
            const unsigned bit = static_cast<unsigned>(Below(rng, 4));
            if (bit < 2)
                s[at] ^= static_cast<char>(bit ? 0x80 : 0x40);
            else if (at + 1 < n)
                s[at + 1] ^= static_cast<char>(bit == 2 ? 0x01 : 0x02);
        }
        break;
    case 8:  // cut the end
        if (n)
            s.resize(Below(rng, n));
        break;
    case 9: {  // delete a range
        if (n < 2)
            break;
        const size_t at = Below(rng, n);
        // Removes 1 to 64 bytes and never reaches past the end.
        s.erase(at, 1 + Below(rng, std::min<size_t>(n - at, 64)));
        break;
    }
    case 10: {  // insert bytes
        const size_t at = Below(rng, n + 1);
        std::string ins(1 + Below(rng, 16), '\0');
        const bool random = Below(rng, 2);
        for (char& c : ins)
            c = random ? static_cast<char>(rng()) : ins[0];
        s.insert(at, ins);
        break;
    }
    case 11: {  // copy a range of the input over another place
        if (n < 2)
            break;
        const size_t from = Below(rng, n), to = Below(rng, n);
        // Limited by the distance of both places to the end, so the replacement keeps the length
        // of the input.
        const size_t len = 1 + Below(rng, std::min<size_t>({n - from, n - to, 64}));
        // substr makes a copy first, so the two ranges may overlap.
        s.replace(to, len, s.substr(from, len));
        break;
    }
    case 12: {  // duplicate a range
        if (!n)
            break;
        const size_t from = Below(rng, n);
        const size_t len = 1 + Below(rng, std::min<size_t>(n - from, 64));
        s.insert(Below(rng, n + 1), s.substr(from, len));
        break;
    }
    case 13: {  // splice with another input of the corpus
        const std::string& other = corpus[Below(rng, corpus.size())];
        if (other.empty())
            break;
        // The cut lies within both inputs, since substr throws for a start beyond the end. The
        // result has the length of the other input: its first cut bytes are replaced by those of
        // this one.
        const size_t cut = Below(rng, std::min(n, other.size()) + 1);
        s = s.substr(0, cut) + other.substr(cut);
        break;
    }
    default: {  // swap two bytes
        if (n < 2)
            break;
        std::swap(s[Below(rng, n)], s[Below(rng, n)]);
        break;
    }
    }
    // Inserting, duplicating and splicing can lengthen the input; without this limit stacked
    // mutations would let the corpus grow ever longer.
    if (s.size() > maxLen)
        s.resize(maxLen);
}

// ---- The run -------------------------------------------------------------------------------

struct Options {
    unsigned long long runs = 100000;
    // Used only with seedGiven set; otherwise main takes the clock. The flag is what makes
    // --seed=0 a valid choice.
    unsigned long long seed = 0;
    bool seedGiven = false;
    // Seconds for each run; 0 switches the limit off.
    unsigned timeout = 20;
    std::string out = ".";
    std::string corpusDir;
    // 0 lets Fuzz derive the limit from the starting inputs.
    size_t maxLen = 0;
    std::vector<std::string> files;
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<long>(bytes.size()));
}

// The input must stay alive and unchanged during the run, because the handlers read it through
// g_input. Clearing the alarm and the pointer afterwards keeps the driver's own work from being
// timed or taken for a finding.
void RunOne(const FuzzTarget& target, const std::string& input, unsigned timeout)
{
    g_input = &input;
    if (timeout)
        ::alarm(timeout);
    target.run(input);
    if (timeout)
        ::alarm(0);
    g_input = nullptr;
}

long PeakRssMb()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes. It is a peak and never falls.
    return u.ru_maxrss / 1024;
}

// Runs the starting inputs, then mutated copies of corpus entries. Returns 0 when all runs are
// done and 4 when the process grew too large; a finding ends the process before it can return.
int Fuzz(const FuzzTarget& target, Options& opt)
{
    std::vector<std::string> corpus = target.seeds();
    if (!opt.corpusDir.empty() && std::filesystem::is_directory(opt.corpusDir))
        for (const auto& e : std::filesystem::directory_iterator(opt.corpusDir))
            corpus.push_back(ReadFile(e.path().string()));
    // A target without seeds starts from one empty input, as the random choice below needs at
    // least one entry.
    if (corpus.empty())
        corpus.emplace_back();
    size_t longest = 0;
    for (const std::string& s : corpus)
        longest = std::max(longest, s.size());
    // Twice the longest input leaves room to grow: 1000 bytes give 4096, 3000 give 6000.
    if (!opt.maxLen)
        opt.maxLen = std::max<size_t>(4096, 2 * longest);

    // The seed fixes the random choices; a run repeats only with the same starting inputs in the
    // same order too.
    Rng rng(opt.seed);
    size_t edges = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto report = [&](const char* what, unsigned long long done) {
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "%s %s: runs %llu, corpus %zu, edges %zu, %.0f runs/s, peak rss %ld MB\n", target.name,
                     what, done, corpus.size(), edges, secs > 0 ? static_cast<double>(done) / secs : 0.0, PeakRssMb());
    };
    std::fprintf(stderr, "%s: seed %llu, %zu starting inputs, max length %zu\n", target.name, opt.seed, corpus.size(),
                 opt.maxLen);

    // The starting inputs first, as they are.
    const size_t starting = corpus.size();
    // Records what the unchanged inputs reach, so that a mutation joins the corpus only for
    // something beyond that. The counters are cleared before each run because instrumented code
    // outside it, such as the making of the seeds, counts as well.
    for (size_t i = 0; i < starting; ++i) {
        std::memset(g_FuzzEdges, 0, sizeof g_FuzzEdges);
        RunOne(target, corpus[i], opt.timeout);
        NewCoverage(edges);
    }
    // Known only now: the flag is set by instrumented code that has run.
    std::fprintf(stderr, "%s: coverage %s\n", target.name, g_FuzzCoverageSeen ? "guided" : "off (mutation only)");

    // Reports come at 1024, 2048, 4096 and so on, and the memory check below happens only at those
    // runs.
    unsigned long long nextReport = 1024;
    std::string input;
    for (unsigned long long run = 1; run <= opt.runs; ++run) {
        input = corpus[Below(rng, corpus.size())];
        // Half of the time one or two changes, otherwise one to eight: small steps mostly keep the
        // form readable, larger stacks get further away from it.
        const size_t stack = 1 + Below(rng, Below(rng, 2) ? 2 : 8);
        for (size_t k = 0; k < stack; ++k)
            MutateOnce(input, rng, corpus, opt.maxLen);
        std::memset(g_FuzzEdges, 0, sizeof g_FuzzEdges);
        RunOne(target, input, opt.timeout);
        // NewCoverage stands before the size check so that new buckets are still recorded once the
        // corpus is full.
        if (g_FuzzCoverageSeen && NewCoverage(edges) && corpus.size() < 50000) {
            corpus.push_back(input);
            if (!opt.corpusDir.empty()) {
                char name[64];
                // Numbered by the corpus size after the addition: with three starting inputs the
                // first file is 00000004.bin. A later run with the same seeds that loads these
                // files goes on after the last number.
                std::snprintf(name, sizeof name, "/%08zu.bin", corpus.size());
                WriteFile(opt.corpusDir + name, input);
            }
        }
        if (run == nextReport) {
            report("progress", run);
            nextReport *= 2;
            if (PeakRssMb() > 4096) {
                Say("== vesk_fuzz: the process outgrew 4 GB\n");
                return 4;
            }
        }
    }
    report("done", opt.runs);
    std::fprintf(stderr, "%s: no finding in %llu runs\n", target.name, opt.runs);
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "vesk_fuzz --list\n"
                 "vesk_fuzz <target> [--runs=N] [--seed=S] [--timeout=SEC] [--out=DIR] [--corpus=DIR] [--max-len=N]\n"
                 "vesk_fuzz <target> FILE...\n");
    return 2;
}

}  // namespace

// For a target whose own check fails. The abort raises SIGABRT, but the input is already written
// under "check" and is not written again.
void FuzzFail(const char* what)
{
    Say("== vesk_fuzz: ");
    Say(what);
    Say("\n");
    DumpInput("check");
    std::abort();
}

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt keeps references to the count and the array, so they must outlive the application object.
    // It gets a made-up command line and so cannot take any of the driver's options.
    static int qargc = 1;
    static char qname[] = "vesk_fuzz";
    static char* qargv[] = {qname, nullptr};
    QCoreApplication app(qargc, qargv);
    // Nobody is there to press a button: each message box is answered with its default, so a
    // reader that reports an error does not wait.
    SetMessageBoxSink([](const MessageBoxCall& call) { return MessageBoxDefaultAnswer(call.type); });

    if (argc < 2)
        return Usage();
    if (std::strcmp(argv[1], "--list") == 0) {
        for (const FuzzTarget& t : FuzzTargets())
            std::printf("%-12s %s\n", t.name, t.about);
        return 0;
    }
    const FuzzTarget* target = nullptr;
    for (const FuzzTarget& t : FuzzTargets())
        if (std::strcmp(t.name, argv[1]) == 0)
            target = &t;
    if (!target)
        return Usage();

    Options opt;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Gives the text after the key, or null when the argument does not begin with it:
        // "--runs=500" with "--runs=" gives "500".
        auto value = [&](const char* key) -> const char* {
            const size_t n = std::strlen(key);
            return a.compare(0, n, key) == 0 ? a.c_str() + n : nullptr;
        };
        if (const char* v = value("--runs="))
            opt.runs = std::strtoull(v, nullptr, 10);
        else if (const char* v = value("--seed="))
            opt.seed = std::strtoull(v, nullptr, 10), opt.seedGiven = true;
        else if (const char* v = value("--timeout="))
            opt.timeout = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        else if (const char* v = value("--out="))
            opt.out = v;
        else if (const char* v = value("--corpus="))
            opt.corpusDir = v;
        else if (const char* v = value("--max-len="))
            opt.maxLen = std::strtoull(v, nullptr, 10);
        else if (a.compare(0, 2, "--") == 0)
            return Usage();
        else
            opt.files.push_back(a);
    }
    if (!opt.seedGiven)
        opt.seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // With --out=found, target ras and seed 7 a crash goes to found/ras-7-crash.bin, so the name
    // tells which seed to repeat. The output folder must exist already; only the corpus folder is
    // created here.
    std::snprintf(g_findingBase, sizeof g_findingBase, "%s/%s-%llu", opt.out.c_str(), target->name, opt.seed);
    if (!opt.corpusDir.empty())
        std::filesystem::create_directories(opt.corpusDir);
    InstallHandlers();

    // Given files run unchanged, under the same handlers and time limit. The first finding ends
    // the process, so the files after it are not tried.
    if (!opt.files.empty()) {
        for (const std::string& f : opt.files) {
            const std::string input = ReadFile(f);
            RunOne(*target, input, opt.timeout);
            std::fprintf(stderr, "%s: %s ran through (%zu bytes)\n", target->name, f.c_str(), input.size());
        }
        return 0;
    }
    return Fuzz(*target, opt);
}
