// The log's file on this system's half of the layer: what it opens, what it refuses, and the calls the
// rotation makes.
#include "logfile.h"
#include "plaintest.h"

using plaintest::PrivateFolder;
namespace fs = std::filesystem;

namespace {

// Two LogFile objects open the same path. The first wrote 4 bytes before the other added its own,
// so its next write must go to the file's current end, not to offset 4, where it would overwrite
// "two".
void appendsToTheEndAfterAnotherWriter() {
    PrivateFolder temp;
    const fs::path path = temp.below("记录.log");
    sys::LogFile file;
    std::string why;
    PT_CHECK(file.openForAppend(PrivateFolder::name(path), why));
    PT_CHECK(file.writeAll("one\n", 4));
    {
        sys::LogFile other;
        PT_CHECK(other.openForAppend(PrivateFolder::name(path), why));
        PT_CHECK(other.writeAll("two\n", 4));
    }
    PT_CHECK(file.writeAll("three\n", 6));
    std::size_t size = 0;
    // 4 + 4 + 6 bytes, the other writer's included: the size is that of the file, not of what this
    // object wrote.
    PT_CHECK(file.readSize(size) && size == 14);
    PT_CHECK(plaintest::contents(path) == "one\ntwo\nthree\n");
    // && runs from left to right, so the size is read only after the truncation has succeeded.
    PT_CHECK(file.truncate() && file.readSize(size) && size == 0);
}

// Nothing but a plain file with one name is written into.
void whatIsNotAPlainFileOfOneNameIsRefused() {
    PrivateFolder temp;
    plaintest::put(temp.below("target.log"), "theirs");
    fs::create_directory(temp.below("folder"));
    // In the second row the parent folder is missing, so the open has to fail and not create the
    // folder.
    std::vector<std::pair<const char*, fs::path>> rows = {{"a folder", temp.below("folder")},
                                                          {"no such folder", temp.below("none/x.log")}};
    std::string linkError;
    // The link row is added only if the link could be made and the system reports it as one;
    // otherwise a line in the output says why it is missing.
    if (!plaintest::link(temp.below("target.log"), temp.below("link.log"), linkError))
        std::printf("       (no link: %s)\n", linkError.c_str());
    else if (!plaintest::linkShowsAsLink(temp.below("link.log")))
        std::printf("       (this system does not show a link to a file as a link: that row is left out)\n");
    else
        rows.emplace_back("a link", temp.below("link.log"));
    std::error_code error;
    // A hard link is no special kind of file: it is a second name for the same data, so only the
    // number of names can give it away. File systems without hard links report an error here, and
    // the row is left out.
    fs::create_hard_link(temp.below("target.log"), temp.below("second-name.log"), error);
    if (!error)
        rows.emplace_back("a hard link", temp.below("second-name.log"));
    else
        std::printf("       (no hard link: %s)\n", error.message().c_str());
    for (const auto& [name, path] : rows) {
        plaintest::row(name);
        sys::LogFile file;
        std::string why;
        PT_CHECK(!file.openForAppend(PrivateFolder::name(path), why));
        // A refusal has to give a reason and leave the object closed.
        PT_CHECK(!why.empty() && !file.isOpen());
    }
    // Both link rows lead to this file, so its unchanged content shows that no refused open
    // truncated or wrote to it.
    PT_CHECK(plaintest::contents(temp.below("target.log")) == "theirs");
}

void exclusiveCreateRefusesAnyExistingName() {
    PrivateFolder temp;
    plaintest::put(temp.below("taken.log"), "x");
    sys::LogFile file;
    std::string why;
    PT_CHECK(!file.createExclusively(PrivateFolder::name(temp.below("taken.log")), why));
    // The same object is used again after its refusal, so a failed create must leave it able to
    // open another file.
    PT_CHECK(file.createExclusively(PrivateFolder::name(temp.below("new.log")), why));
}

// The rotation's steps: the open file renamed over an older one, after which its name is not its own.
void renameReplacesWhileTheFileIsOpen() {
    PrivateFolder temp;
    const std::string path = PrivateFolder::name(temp.below("app.log"));
    const std::string older = PrivateFolder::name(temp.below("app.log.1"));
    // The older log exists already, so the rename has to replace it, which is what a second
    // rotation meets.
    plaintest::put(temp.below("app.log.1"), "oldest");
    sys::LogFile file;
    std::string why;
    PT_CHECK(file.openForAppend(path, why) && file.writeAll("current", 7));
    PT_CHECK(file.holdsName(path));
    PT_CHECK(sys::LogFile::rename(path, older));
    // The object still has its file open, but that file is now app.log.1 and nothing is at the old
    // path. holdsName therefore has to look at what the path names now, not at the path used for
    // opening.
    PT_CHECK(!file.holdsName(path));
    PT_CHECK(plaintest::contents(temp.below("app.log.1")) == "current");
    // An exclusive create can succeed only because the rename freed the name. It is called on the
    // object that still has the renamed file open, which then has to hold the new one.
    PT_CHECK(file.createExclusively(path, why) && file.holdsName(path));
}

// Only success is checked: the write reports true although the record is kept nowhere.
void nullDeviceTakesRecords() {
    sys::LogFile file;
    PT_CHECK(file.openNullDevice());
    PT_CHECK(file.writeAll("dropped\n", 8));
}

} // namespace

int main() {
    return plaintest::runAll({
        {"appendsToTheEndAfterAnotherWriter", appendsToTheEndAfterAnotherWriter},
        {"whatIsNotAPlainFileOfOneNameIsRefused", whatIsNotAPlainFileOfOneNameIsRefused},
        {"exclusiveCreateRefusesAnyExistingName", exclusiveCreateRefusesAnyExistingName},
        {"renameReplacesWhileTheFileIsOpen", renameReplacesWhileTheFileIsOpen},
        {"nullDeviceTakesRecords", nullDeviceTakesRecords},
    });
}
