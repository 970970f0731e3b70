#pragma once

#include "logfile.h"

#include <cstddef>
#include <string>

namespace kx {

// The log file on disk, kept within a bound whatever is written: before a record would take the file past
// its size, the file becomes name.1, name.1 becomes name.2 and so on up to the kept count, the oldest
// dropped, and the records go on in a new file. Only the file itself is ever opened (see sys::LogFile); the
// numbered ones are only renamed. Not locked: its owner serialises the calls.
class RotatingLogFile {
public:
    static constexpr std::size_t defaultMaxBytes = 16 * 1024 * 1024;
    static constexpr int defaultKeptFiles = 4;

    RotatingLogFile() = default;
    ~RotatingLogFile();
    RotatingLogFile(const RotatingLogFile&) = delete;
    RotatingLogFile& operator=(const RotatingLogFile&) = delete;

    // False with the reason when the file is refused or cannot be opened; nothing is open then.
    bool open(const std::string& name, std::string& why);
    void close();
    bool isOpen() const { return file.isOpen(); }
    // A size under one record's worth is raised to it; kept files from 0 (the file only starts again).
    void setLimit(std::size_t maxBytes, int keptFiles);

    // One whole line; a line longer than the size is cut to it. False when it could not go to the file; the
    // file stays open for the next line.
    bool write(const std::string& line);

private:
    void rotate();
    // Whether the name still stands for the file this writes: only then is it moved aside.
    bool holdsName() const;
    // Moves each older file one number up and the file to name.1; false when the file stays where it is.
    bool shiftOlderFiles();
    std::string numbered(int number) const;
    bool writeAll(const char* data, std::size_t length);

    std::string path;
    sys::LogFile file;
    std::size_t size = 0;
    int writesSinceSizeRead = 0;
    std::size_t maxBytes = defaultMaxBytes;
    int keptFiles = defaultKeptFiles;
    bool writesFailing = false;
};

} // namespace kx
