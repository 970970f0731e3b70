// The log library's records in its file, in plain C++: this suite runs on Linux and, built by the cross
// compiler, under Wine, where the file's open, its rotation and the local time take the Win32 halves.
#include "kxlog2.h"
#include "plaintest.h"

#include <regex>

using plaintest::PrivateFolder;
namespace fs = std::filesystem;

namespace {

void record(int level, const std::string& text) {
    kx::LogMessage("src/pay.cpp", 42, level, "show").stream() << text;
}

std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::string all = plaintest::contents(path);
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

// One line a record, escaped, under a folder and a name in Chinese.
void recordsGoToTheFileOneLineEach() {
    PrivateFolder temp;
    fs::create_directory(temp.below("日志"));
    const fs::path path = temp.below("日志/付费留言.log");
    PT_CHECK(kx::setLogFile(PrivateFolder::name(path)));
    record(kx::LoglevelInfo, "付费 留言\nsecond line");
    record(kx::LoglevelError, "tab\there");
    PT_CHECK(kx::setLogFile(""));
    const std::vector<std::string> lines = linesOf(path);
    PT_CHECK(lines.size() == 2);
    const std::string stamp = R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    PT_CHECK(std::regex_search(lines[0], std::regex(stamp + R"(\[INFO\] src/pay\.cpp:42 show - )")));
    PT_CHECK(lines[0].substr(lines[0].find(" - ")) == " - 付费 留言\\nsecond line");
    PT_CHECK(std::regex_search(lines[1], std::regex(stamp + R"(\[ERROR\] .* - tab\\there$)")));
}

// Rotation renames the open file and makes a new one: the file and its kept ones stay within the size.
void fileRotatesIntoItsKeptNumbers() {
    PrivateFolder temp;
    const fs::path path = temp.below("记录.log");
    kx::setLogFileLimit(1024, 2);
    PT_CHECK(kx::setLogFile(PrivateFolder::name(path)));
    for (int i = 0; i < 100; ++i)
        record(kx::LoglevelInfo, "record " + std::to_string(i) + std::string(40, 'x'));
    PT_CHECK(kx::setLogFile(""));
    kx::setLogFileLimit(16 * 1024 * 1024, 4);
    for (const char* suffix : {"", ".1", ".2"}) {
        plaintest::row(suffix);
        const fs::path one = temp.below(std::string("记录.log") + suffix);
        PT_CHECK(fs::exists(one) && fs::file_size(one) <= 1024 && fs::file_size(one) > 0);
    }
    PT_CHECK(!fs::exists(temp.below("记录.log.3")));
    PT_CHECK(linesOf(path).back().find("record 99") != std::string::npos);
}

void folderAtTheNameIsRefused() {
    PrivateFolder temp;
    PT_CHECK(!kx::setLogFile(PrivateFolder::name(temp.path)));
    PT_CHECK(kx::setLogFile(""));
}

} // namespace

int main() {
    return plaintest::runAll({
        {"recordsGoToTheFileOneLineEach", recordsGoToTheFileOneLineEach},
        {"fileRotatesIntoItsKeptNumbers", fileRotatesIntoItsKeptNumbers},
        {"folderAtTheNameIsRefused", folderAtTheNameIsRefused},
    });
}
