#pragma once

#include <QtGlobal>

#include <optional>

// PRIMARY outlives the selection that made it (the user clicks elsewhere and it stays). Where
// the desktop cannot say which application owns it, PRIMARY is taken only when it has had a new
// owner since the previous capture began, and only while it is still that one.
class PrimaryFreshness
{
public:
    // At a capture's start (the omnibar opening), with the selection's owner changes so far and
    // whether it holds our own data: true when it is new since the previous start.
    bool begin(quint64 ownerChanges, bool ownData)
    {
        const bool fresh = ownerChanges != seen && !ownData;
        seen = ownerChanges;
        begun = fresh ? std::optional<quint64>(ownerChanges) : std::nullopt;
        return fresh;
    }

    // At the read: the selection is still the one that was new when the capture began (a later
    // one may be our own window's).
    bool mayRead(quint64 ownerChanges) const { return begun && *begun == ownerChanges; }

private:
    // Changes before the first capture are what was selected before the app came: stale.
    quint64 seen = 0;
    std::optional<quint64> begun;
};
