// What a window that owns segment records offers them: the scheme whose objects show the segments.
#pragma once

class PCSchemeBase;

class PCSchemeOwner {
public:
    virtual ~PCSchemeOwner() = default;
    // Null while the window has no scheme.
    virtual PCSchemeBase* GetOwnerScheme() const = 0;
};
