// A folder of a benchmark's own under the temporary folder for its database files: removed when the
// program ends, also when it ends early (a return or exit before the last benchmark, or SIGINT,
// SIGTERM, SIGHUP, SIGABRT).
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

class BenchFolder {
public:
    // The folder, made on first use ("<temp>/<tag>XXXXXX").
    static BenchFolder& Get(const char* tag)
    {
        static BenchFolder folder(tag);
        return folder;
    }

    // A database file in the folder, removed first when it is there; it and its journals are
    // registered for removal on a signal.
    std::string Database(const std::string& name)
    {
        const std::string path = m_strDir + "/" + name;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            const std::string file = path + suffix;
            std::error_code ec;
            std::filesystem::remove(file, ec);
            Register(file);
        }
        return path;
    }

    const std::string& Dir() const { return m_strDir; }

private:
    static constexpr int kMaxFiles = 128;
    static constexpr size_t kMaxPath = 512;
    static inline char s_dir[kMaxPath];
    static inline char s_files[kMaxFiles][kMaxPath];
    static inline std::atomic<int> s_count{0};

    explicit BenchFolder(const char* tag)
    {
        std::string templ = std::filesystem::temp_directory_path().string() + "/" + tag + "XXXXXX";
        if (!mkdtemp(templ.data()) || templ.size() >= kMaxPath) {
            std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", templ.c_str(), std::strerror(errno));
            std::exit(1);
        }
        m_strDir = templ;
        std::memcpy(s_dir, templ.c_str(), templ.size() + 1);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGABRT})
            signal(sig, OnSignal);
    }
    ~BenchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
        s_dir[0] = '\0';
    }

    void Register(const std::string& file)
    {
        for (int i = 0; i < s_count.load(); ++i)
            if (file == s_files[i])
                return;
        const int at = s_count.load();
        if (at >= kMaxFiles || file.size() >= kMaxPath)
            return;  // the exit's removal still takes it
        std::memcpy(s_files[at], file.c_str(), file.size() + 1);
        s_count.store(at + 1);
    }

    // Only unlink and rmdir here: they are safe in a signal handler.
    static void OnSignal(int sig)
    {
        for (int i = 0; i < s_count.load(); ++i)
            unlink(s_files[i]);
        if (s_dir[0])
            rmdir(s_dir);
        signal(sig, SIG_DFL);
        raise(sig);
    }

    std::string m_strDir;
};
