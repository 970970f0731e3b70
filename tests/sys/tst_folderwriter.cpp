// The checked write into a folder, as the picture writer uses it, on this system's half of the layer.
#include "folderwriter.h"
#include "plaintest.h"

#include <algorithm>
#include <chrono>
#include <ctime>

using plaintest::PrivateFolder;
namespace fs = std::filesystem;

namespace {

// Never reset, so names stay different across all the cases in this process: the first call to
// temporaryName gives ".new.1", the next ".new.2".
int madeNames = 0;

std::string temporaryName() {
    return ".new." + std::to_string(++madeNames);
}

// Takes one fresh writer through the whole sequence: open the folder, create the temporary file,
// write, commit under the final name. The && chain stops at the first step that fails, so no step
// runs after a failed one, and the writer is gone when this returns.
bool writeWhole(const fs::path& folder, const std::string& name, const std::string& bytes, std::string& why) {
    sys::FolderWriter writer;
    return writer.openFolder(PrivateFolder::name(folder), why) && writer.create(temporaryName, why) &&
           writer.write(bytes.data(), bytes.size(), why) && writer.commit(name, temporaryName, why);
}

// ASCII and Chinese names: on Windows the second only survives as UTF-16 all the way.
void writtenFileReplacesTheNameAndLeavesNothingElse() {
    struct Row {
        const char* name;
        const char* folder;
        const char* file;
    };
    // Each row gets its own private folder, and its name shows in the message if a check fails.
    for (const Row& r : {Row{"ascii", "avatars", "815.png"}, Row{"chinese", "头像缓存", "付费留言.png"}}) {
        plaintest::row(r.name);
        PrivateFolder temp;
        const fs::path folder = temp.below(r.folder);
        fs::create_directory(folder);
        // create_directory leaves the mode to the umask: with 002 the folder would be 0775, and
        // openFolder refuses a folder that others may write to. Setting 0700 makes the test
        // independent of the umask.
        fs::permissions(folder, fs::perms::owner_all);
        std::string why;
        PT_CHECK(writeWhole(folder, r.file, "first", why));
        // The name exists by now, so this write, made by a second writer, has to replace the first
        // file and not only create one.
        PT_CHECK(writeWhole(folder, r.file, "second, longer", why));
        PT_CHECK(plaintest::contents(folder / fs::u8path(r.file)) == "second, longer");
        // The whole listing is compared: a forgotten ".new.N" would make it two names and fail the
        // check. Both sides are UTF-8, since namesIn returns u8string.
        PT_CHECK(plaintest::namesIn(folder) == std::vector<std::string>{r.file});
    }
}

// No write call comes between create and commit, so a commit must not depend on bytes having been
// written.
void emptyCommitPutsAnEmptyFileInPlace() {
    PrivateFolder temp;
    sys::FolderWriter writer;
    std::string why;
    PT_CHECK(writer.openFolder(PrivateFolder::name(temp.path), why));
    PT_CHECK(writer.create(temporaryName, why));
    PT_CHECK(writer.commit("empty.png", temporaryName, why));
    PT_CHECK(fs::is_regular_file(temp.below("empty.png")) && fs::file_size(temp.below("empty.png")) == 0);
}

void writerGoneBeforeCommitLeavesTheOldFile() {
    PrivateFolder temp;
    plaintest::put(temp.below("a.png"), "old");
    {
        // The inner block ends the writer's life before the checks below; its destructor has to
        // clean up the file that create and write began.
        sys::FolderWriter writer;
        std::string why;
        PT_CHECK(writer.openFolder(PrivateFolder::name(temp.path), why));
        PT_CHECK(writer.create(temporaryName, why));
        PT_CHECK(writer.write("new", 3, why));
    }
    PT_CHECK(plaintest::contents(temp.below("a.png")) == "old");
    // The old content alone would not show that the cleanup happened; a single name in the folder
    // does.
    PT_CHECK(plaintest::namesIn(temp.path) == std::vector<std::string>{"a.png"});
}

// What is not a real folder of the user's own is refused before anything is written.
void folderThatIsNotARealFolderIsRefused() {
    PrivateFolder temp;
    plaintest::put(temp.below("plain-file"), "x");
    fs::create_directory(temp.below("real"));
    std::vector<std::pair<const char*, fs::path>> rows = {
        {"missing", temp.below("missing")},
        {"a file", temp.below("plain-file")},
    };
    std::string linkError;
    // Making a link can fail, on Windows for want of the privilege for instance. The row is then
    // left out with the reason printed, and the other rows still run.
    if (plaintest::link(temp.below("real"), temp.below("link"), linkError))
        rows.emplace_back("a link to a folder", temp.below("link"));
    else
        std::printf("       (no link to a folder: %s)\n", linkError.c_str());
#ifndef _WIN32
    fs::create_directory(temp.below("shared"));
    // This replaces the mode outright with 0720: the owner keeps full access and the group may
    // write, which alone is enough for a refusal. Windows has no such mode bits, hence the
    // POSIX-only row.
    fs::permissions(temp.below("shared"), fs::perms::owner_all | fs::perms::group_write);
    rows.emplace_back("others may write", temp.below("shared"));
#endif
    for (const auto& [name, folder] : rows) {
        plaintest::row(name);
        sys::FolderWriter writer;
        std::string why;
        PT_CHECK(!writer.openFolder(PrivateFolder::name(folder), why));
        // rfind with position 0 can only match at the very start, so this is a prefix test: the
        // reason has to begin with "folder:".
        PT_CHECK(why.rfind("folder:", 0) == 0);
    }
    // The link row points here, so an empty folder shows that nothing was made through the link.
    PT_CHECK(plaintest::namesIn(temp.below("real")).empty());
}

// A temporary name that someone planted is passed over for the next, and what they planted stays theirs.
void plantedTemporaryNameIsPassedOver() {
    PrivateFolder temp;
    plaintest::put(temp.below(".planted"), "theirs");
    int calls = 0;
    // One counter serves both create and commit: whichever asks first is offered ".planted", and
    // every later call gets a fresh name from temporaryName.
    const auto plantedFirst = [&calls] { return ++calls == 1 ? std::string(".planted") : temporaryName(); };
    sys::FolderWriter writer;
    std::string why;
    PT_CHECK(writer.openFolder(PrivateFolder::name(temp.path), why));
    PT_CHECK(writer.create(plantedFirst, why));
    PT_CHECK(writer.write("ours", 4, why));
    PT_CHECK(writer.commit("a.png", plantedFirst, why));
    PT_CHECK(plaintest::contents(temp.below(".planted")) == "theirs");
    PT_CHECK(plaintest::contents(temp.below("a.png")) == "ours");
    // The first name offered is already taken, so a writer that passes it over has to ask at least
    // once more.
    PT_CHECK(calls >= 2);
}

// Only names the test calls leftovers, only plain files, only old ones.
void oldLeftoversAreRemovedAndNothingElse() {
    // Each entry but ".old.1" misses exactly one condition: ".fresh.1" is too new, "keep.png" has
    // the wrong name, and ".folder.1" is a folder.
    PrivateFolder temp;
    for (const char* name : {".old.1", ".fresh.1", "keep.png"})
        plaintest::put(temp.below(name), "x");
    fs::create_directory(temp.below(".folder.1"));
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {".old.1", "keep.png"})
        fs::last_write_time(temp.below(name), longAgo);
    std::error_code ignored; // a folder's time cannot be set everywhere (MinGW's runtime)
    // The overload with an error code keeps a failure here from throwing and ending the case.
    // Where the time cannot be set, the folder is also too new to be removed.
    fs::last_write_time(temp.below(".folder.1"), longAgo, ignored);
    sys::FolderWriter writer;
    std::string why;
    PT_CHECK(writer.openFolder(PrivateFolder::name(temp.path), why));
    const auto isLeftover = [](const std::string& name) { return name[0] == '.'; };
    // The two aged files are 3600 seconds old, well past the limit of 600, while ".fresh.1" is
    // only moments old.
    writer.removeLeftovers(isLeftover, std::time(nullptr), 600);
    std::vector<std::string> left = plaintest::namesIn(temp.path);
    // directory_iterator gives no fixed order, so the names are sorted before the comparison;
    // ".folder.1" comes before ".fresh.1" because "o" sorts before "r".
    std::sort(left.begin(), left.end());
    PT_CHECK((left == std::vector<std::string>{".folder.1", ".fresh.1", "keep.png"}));
}

} // namespace

int main() {
    // The result becomes the exit status, 0 only if no case failed. The cases can run in any
    // order: each makes its own folders, and only madeNames carries over between them.
    return plaintest::runAll({
        {"writtenFileReplacesTheNameAndLeavesNothingElse", writtenFileReplacesTheNameAndLeavesNothingElse},
        {"emptyCommitPutsAnEmptyFileInPlace", emptyCommitPutsAnEmptyFileInPlace},
        {"writerGoneBeforeCommitLeavesTheOldFile", writerGoneBeforeCommitLeavesTheOldFile},
        {"folderThatIsNotARealFolderIsRefused", folderThatIsNotARealFolderIsRefused},
        {"plantedTemporaryNameIsPassedOver", plantedTemporaryNameIsPassedOver},
        {"oldLeftoversAreRemovedAndNothingElse", oldLeftoversAreRemovedAndNothingElse},
    });
}
