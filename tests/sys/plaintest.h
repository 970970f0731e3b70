#pragma once

// A small runner for the suites in plain C++: they test what is built without Qt, so that the same suites
// run on Linux and, built by the cross compiler, under Wine. Named cases, rows of data, a private folder
// per case, and the closing line "N passed, N failed".
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plaintest {

struct Failure {
    std::string what;
};

inline std::string& currentRow() {
    static std::string row;
    return row;
}

#define PT_CHECK(condition)                                                                                  \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            throw plaintest::Failure{                                                                        \
                std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": " + #condition +                 \
                (plaintest::currentRow().empty() ? "" : " [" + plaintest::currentRow() + "]")};              \
    } while (0)

// A row of a table: its name shows in a failure.
inline void row(const std::string& name) {
    currentRow() = name;
}

// A folder of the test's own under the system's temporary folder, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("coinnote-plain-" + std::to_string(random()));
        std::filesystem::create_directory(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // A path below the folder, from UTF-8 parts.
    std::filesystem::path below(const std::string& utf8) const {
        return path / std::filesystem::u8path(utf8);
    }
    // The path as the layer takes names: the system's bytes on POSIX, UTF-8 on Windows.
    static std::string name(const std::filesystem::path& path) { return path.u8string(); }

    std::filesystem::path path;
};

inline std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().u8string());
    return names;
}

// A symbolic link; the C++ runtime of MinGW makes none, so Windows gets one from CreateSymbolicLinkW.
inline bool link(const std::filesystem::path& target, const std::filesystem::path& at, std::string& why) {
#ifdef _WIN32
    const DWORD kind = std::filesystem::is_directory(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (::CreateSymbolicLinkW(at.c_str(), target.c_str(),
                              kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return true;
    why = "system error " + std::to_string(::GetLastError());
    return false;
#else
    std::error_code error;
    std::filesystem::create_symlink(target, at, error);
    why = error.message();
    return !error;
#endif
}

// Whether the system shows a link as a link (a reparse point on Windows). Wine 8 follows a link to a file
// even where a call asks for the link itself, so a check against such links can only be made elsewhere.
inline bool linkShowsAsLink(const std::filesystem::path& at) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(at.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    return std::filesystem::is_symlink(at);
#endif
}

struct Case {
    const char* name;
    std::function<void()> run;
};

inline int runAll(const std::vector<Case>& cases) {
    int passed = 0;
    int failed = 0;
    for (const Case& one : cases) {
        currentRow().clear();
        try {
            one.run();
            ++passed;
            std::printf("PASS   : %s\n", one.name);
        } catch (const Failure& failure) {
            ++failed;
            std::printf("FAIL!  : %s: %s\n", one.name, failure.what.c_str());
        } catch (const std::exception& error) {
            ++failed;
            std::printf("FAIL!  : %s: %s [%s]\n", one.name, error.what(), currentRow().c_str());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

} // namespace plaintest
