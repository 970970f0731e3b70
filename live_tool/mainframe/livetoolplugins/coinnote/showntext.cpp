#include "showntext.h"

#include <QStringView>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace {

struct Cluster {
    int start = 0;
    int length = 0; // of the cluster as it is kept
};

// Keeps at most maxClusterCodePoints code points of text[start, end).
int keptLength(const QString& text, int start, int end) {
    int pos = start;
    for (int points = 0; pos < end && points < ShownText::maxClusterCodePoints; ++points)
        pos += (text.at(pos).isHighSurrogate() && pos + 1 < end && text.at(pos + 1).isLowSurrogate()) ? 2 : 1;
    return pos - start;
}

// Cuts text into clusters until `enough` says stop. Only a window of the text is searched for boundaries:
// as much as the kept text can use (maxUnits of kept clusters, each from at most maxClusterCodePoints code
// points of two units), so the cost does not grow with what a viewer sends beyond it.
template <typename Enough>
QString cutClusters(const QString& text, int windowUnits, const QString& ellipsis, bool keepWholeWhenUncut,
                    Enough enough) {
    int window = qMin(text.size(), windowUnits);
    if (window < text.size() && window > 0 && text.at(window - 1).isHighSurrogate())
        --window;
    const QString searched = text.left(window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, searched);
    QString kept;
    bool cut = false;
    int start = 0;
    int clusters = 0;
    while (start < window) {
        int end = finder.toNextBoundary();
        if (end <= start)
            end = window;
        const int length = keptLength(searched, start, end);
        const bool lastInWindow = end == window && window < text.size();
        if (enough(clusters, kept.size(), length)) {
            cut = true;
            break;
        }
        kept += QStringView(searched).mid(start, length);
        ++clusters;
        if (length < end - start || lastInWindow) {
            // A cluster held to its bound, or one running past what was searched: the rest is not shown.
            cut = true;
            if (lastInWindow)
                break;
        }
        start = end;
    }
    if (!cut && window < text.size())
        cut = true;
    if (!cut && keepWholeWhenUncut)
        return text;
    return cut ? kept + ellipsis : kept;
}

} // namespace

QString ShownText::name(const QString& text) {
    const int window = maxNameClusters * maxClusterCodePoints * 2 + 2;
    return cutClusters(text, window, QStringLiteral("…"), true,
                       [](int clusters, int, int) { return clusters >= maxNameClusters; });
}

QString ShownText::message(const QString& text) {
    constexpr int keptLengthLimit = maxMessageLength - 3; // room for "..."
    // Ordinary texts (no cluster over the bound) up to the limit show whole.
    if (text.size() <= maxMessageLength) {
        const QString whole =
            cutClusters(text, text.size(), QString(), true, [](int, int, int) { return false; });
        if (whole.size() == text.size())
            return text;
    }
    const int window = keptLengthLimit * maxClusterCodePoints + 2 * maxClusterCodePoints;
    return cutClusters(text, window, QStringLiteral("..."), false,
                       [](int, int keptUnits, int next) { return keptUnits + next > keptLengthLimit; });
}

namespace {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0085);
}

// Where the text's line maxLines ends, looking at no more than window units; -1 when it has no more lines
// there. A "\r\n" is one break.
int endOfLines(const QString& text, int window, int maxLines) {
    int lines = 1;
    for (int i = 0; i < window; ++i) {
        if (!isLineBreak(text.at(i)))
            continue;
        if (lines == maxLines)
            return i;
        ++lines;
        if (text.at(i) == QLatin1Char('\r') && i + 1 < window && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
    }
    return -1;
}

} // namespace

QString ShownText::toast(const QString& text) {
    constexpr int keptLengthLimit = maxToastLength - 1; // room for "…"
    // Only the start of the text is looked at, however long the server made it.
    const int window = qMin(text.size(), maxToastLength * maxClusterCodePoints * 2 + 2);
    const int linesEnd = endOfLines(text, window, maxToastLines);
    const QString lines = linesEnd < 0 ? text : text.left(linesEnd);
    if (lines.size() <= (linesEnd < 0 ? maxToastLength : keptLengthLimit)) {
        const QString whole =
            cutClusters(lines, lines.size(), QString(), true, [](int, int, int) { return false; });
        if (whole.size() == lines.size())
            return linesEnd < 0 ? text : lines + QStringLiteral("…");
    }
    return cutClusters(lines, window, QStringLiteral("…"), false,
                       [](int, int keptUnits, int next) { return keptUnits + next > keptLengthLimit; });
}

QString ShownText::nameToolTip(const QString& shownName) {
    // A tooltip shows rich text whenever the text looks like markup; such a name is escaped and kept on one
    // line, an ordinary one stays plain.
    if (!Qt::mightBeRichText(shownName))
        return shownName;
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(shownName.toHtmlEscaped());
}
