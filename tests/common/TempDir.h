// A temporary folder of the test's own under /tmp, removed with everything in it when it goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class TestTempDir {
public:
    TestTempDir()
    {
        char templ[] = "/tmp/vesk_testXXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        m_root = templ;
    }
    ~TestTempDir() { std::filesystem::remove_all(m_root); }
    TestTempDir(const TestTempDir&) = delete;
    TestTempDir& operator=(const TestTempDir&) = delete;

    const std::string& Root() const { return m_root; }
    // A path below the folder, in the system's own form.
    std::string Path(const std::string& rel) const { return m_root + "/" + rel; }

private:
    std::string m_root;
};
