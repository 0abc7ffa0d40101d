// The rights model as the workstation's application object uses it: opened from the rights file,
// asked whether the current user holds a right and for a right's name. Kept behind this seam so that
// the rights object of the rights library stands behind it without changes to the application.
#pragma once

#include <memory>
#include <string>

class WSRights {
public:
    virtual ~WSRights() = default;
    virtual bool HasRight(int right) = 0;
    // The name of the right's record in the current group's rights table; empty when none.
    virtual std::string GetRightName(int right) = 0;
};

// Opens the rights model of the file (full path): the model, or null with the error text set.
// A missing file gives the default database in memory, as the rights model does.
std::unique_ptr<WSRights> WSOpenRights(const std::string& path, std::string& error);
