#pragma once

#include <QString>

class QWidget;

// Replaces the widget's stylesheet: with isFile the source is a file (or resource) path, else the text.
void applyStyleSheet(QWidget* widget, const QString& source, bool isFile);
