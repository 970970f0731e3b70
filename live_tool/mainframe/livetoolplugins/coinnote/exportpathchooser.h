#pragma once

#include <QString>

class QWidget;

// Where an export goes. The streamer picks the file in a file dialog; a test puts a chooser of its own in
// place, which answers at once. GUI thread only.
class ExportPathChooser {
public:
    virtual ~ExportPathChooser() = default;

    // The file to write, or empty when the streamer gave none. May run a modal loop, in which parent can go.
    virtual QString choose(QWidget* parent, const QString& suggested) = 0;

    // The chooser in use: the file dialog unless another was installed.
    static ExportPathChooser& current();
    // Puts `chooser` in use (not owned); null puts the file dialog back.
    static void install(ExportPathChooser* chooser);
};
