#pragma once

// The progress mirror on the program's launcher entry: a launcher-entry
// update signal on the session bus for "application://harrowmere.desktop".
// Without a session bus nothing happens.
class TTaskbarProgress {
public:
    TTaskbarProgress() = delete;

    // pProgress from 0 to 1; pVisible false clears the display.
    static void Update(double pProgress, bool pVisible);
    static const char* ApplicationUri();
};
