#pragma once

#include <QString>

// What a row shows of a viewer's name and message, and what a toast shows of a server's text: cut on
// grapheme boundaries, each cluster held to a few code points, so that no text a viewer or a server sends
// can make one label, tooltip or toast arbitrarily costly to lay out. The record and the log keep the
// server's text; only what is shown is cut.
class ShownText {
public:
    // A name keeps at most this many clusters, then "…".
    static constexpr int maxNameClusters = 64;
    // A message keeps at most this many UTF-16 units; a longer one is cut to fit "..." after it.
    static constexpr int maxMessageLength = 400;
    // A toast of the server's text keeps at most this many UTF-16 units, "…" included, and this many lines.
    static constexpr int maxToastLength = 200;
    static constexpr int maxToastLines = 3;
    // No cluster keeps more code points than this (a letter with a million combining marks is one cluster).
    static constexpr int maxClusterCodePoints = 16;

    static QString name(const QString& text);
    static QString message(const QString& text);
    // A text the server sent (a refusal's message): cut like a viewer's text, and after its third line.
    static QString toast(const QString& text);
    // The name's tooltip: the shown name as text, whatever markup it looks like.
    static QString nameToolTip(const QString& shownName);

    // A viewer's text as it goes into an accessible name or description among other words: control
    // characters out (a NUL would end what a screen reader hears; a line break becomes a space), and, when
    // it holds right-to-left letters or bidi controls, isolated (FSI … PDI) with what it opens closed, so it
    // cannot reorder the words around it. Other texts stay as they are.
    static QString spoken(const QString& text);
    // A toast's text: control characters out but its line breaks, and the bidi embeddings, overrides and
    // isolates it opens closed at its end.
    static QString toastText(const QString& text);
};
