// Feeds saved inputs to a fuzz target without the fuzzing engine, so that the corpus and the regression
// inputs run as ordinary tests in every build. Arguments are files or folders (read one level deep).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// A folder's hidden files (such as the one that keeps an empty folder in git) are not inputs.
QStringList inputFiles(const QString& path, bool& ok) {
    const QFileInfo info(path);
    if (info.isFile())
        return {info.absoluteFilePath()};
    if (!info.isDir()) {
        std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", qPrintable(path));
        ok = false;
        return {};
    }
    QStringList files;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files.append(dir.absoluteFilePath(name));
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    bool ok = true;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const QString& file : inputFiles(QString::fromLocal8Bit(argv[i]), ok)) {
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(file));
                ok = false;
                continue;
            }
            const QByteArray bytes = input.readAll();
            std::fprintf(stderr, "replay: %s (%d bytes)\n", qPrintable(file), int(bytes.size()));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++count;
        }
    }
    std::fprintf(stderr, "replay: %d inputs\n", count);
    return ok && count > 0 ? 0 : 1;
}
