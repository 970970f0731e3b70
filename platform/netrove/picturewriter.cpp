#include "picturewriter.h"

#include "leftoversweep.h"
#include "nativename.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace Zentrin {
namespace Netrove {

PictureWriter::PictureWriter(const QString& localPath)
    : folder(sys::NativeName::of(QFileInfo(localPath).path()))
    , name(sys::NativeName::of(QFileInfo(localPath).fileName())) {}

bool PictureWriter::fail(const std::string& why) {
    failed = true;
    reason = QString::fromLocal8Bit(why.c_str());
    return false;
}

std::string PictureWriter::newTemporaryName() const {
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36).toStdString();
}

bool PictureWriter::open() {
    if (name.empty())
        return fail("no file name");
    std::string why;
    if (!target.openFolder(folder, why))
        return fail(why);
    LeftoverSweep::sweepIfDue(target, folder);
    if (!target.create([this] { return newTemporaryName(); }, why))
        return fail(why);
    opened = true;
    return true;
}

bool PictureWriter::write(const QByteArray& bytes) {
    if (failed)
        return false;
    if (!opened && !open())
        return false;
    std::string why;
    if (!target.write(bytes.constData(), size_t(bytes.size()), why))
        return fail(why);
    return true;
}

bool PictureWriter::commit() {
    if (failed)
        return false;
    if (!opened && !open())
        return false;
    std::string why;
    if (!target.commit(
            name, [this] { return newTemporaryName(); }, why))
        return fail(why);
    return true;
}

} // namespace Netrove
} // namespace Zentrin
