// A reader under the fuzz driver: the inputs it starts from (forms the program itself writes) and
// one run on an input. A run returns normally whatever the input holds: a reader's failure result is
// a normal end; a crash, an escaping exception, a hang or a huge allocation is a finding.
#pragma once

#include <string>
#include <vector>

struct FuzzTarget {
    const char* name;
    const char* about;
    std::vector<std::string> (*seeds)();
    void (*run)(const std::string& input);
};

// Every target, in a fixed order.
const std::vector<FuzzTarget>& FuzzTargets();
// Ends the run as a finding (a check of a target failed): the input is written out.
[[noreturn]] void FuzzFail(const char* what);
// A folder of the run's own for the files the targets write.
const std::string& FuzzWorkDir();
