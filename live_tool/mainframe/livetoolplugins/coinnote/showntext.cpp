#include "showntext.h"

#include <QStringView>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <QVector>
#include <algorithm>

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

constexpr char16_t lre = 0x202A, rle = 0x202B, pdf = 0x202C, lro = 0x202D, rlo = 0x202E;
constexpr char16_t lri = 0x2066, rli = 0x2067, fsi = 0x2068, pdi = 0x2069;

bool isEmbeddingOrOverride(char16_t unit) {
    return unit == lre || unit == rle || unit == lro || unit == rlo;
}

bool isIsolateStart(char16_t unit) {
    return unit == lri || unit == rli || unit == fsi;
}

// The controls (C0, DEL, C1) and the line and paragraph separators, by their ranges: a server's text may be
// megabytes long, and looking each unit's category up would cost more than the rest of a toast.
bool isReplaced(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029;
}

bool isBidiControl(char16_t unit) {
    return isEmbeddingOrOverride(unit) || isIsolateStart(unit) || unit == pdf || unit == pdi;
}

// What a control or separator becomes: a line or paragraph separator ends every embedding and isolate, so it
// is a line break where line breaks are kept and a space elsewhere, as are the other breaking controls; a
// carriage return (of a CR LF) and the other controls become nothing.
QString replacement(char16_t unit, bool keepLineBreaks) {
    if (unit == u'\n' || unit == 0x2028 || unit == 0x2029)
        return QString(keepLineBreaks ? QChar(u'\n') : QChar(u' '));
    if (unit == u'\r')
        return keepLineBreaks ? QString() : QStringLiteral(" ");
    if (unit == u'\t' || unit == 0x0B || unit == 0x0C || unit == 0x85)
        return QStringLiteral(" ");
    return QString();
}

// Kept bidi controls, innermost last, so that the text's end can close what it opened: 'e' for an
// embedding or override (closed by PDF), 'i' for an isolate (closed by PDI).
class BidiNesting {
public:
    // Whether the unit is kept; a closer with nothing of its kind open is dropped.
    bool keep(char16_t unit) {
        if (isEmbeddingOrOverride(unit))
            open.append('e');
        else if (isIsolateStart(unit))
            open.append('i');
        else if (unit == pdf) {
            // Within an isolate a PDF closes only what the isolate opened.
            if (open.isEmpty() || open.last() != 'e')
                return false;
            open.removeLast();
        } else if (unit == pdi) {
            const int at = open.lastIndexOf('i');
            if (at < 0)
                return false;
            open.resize(at); // a PDI closes the embeddings opened within its isolate too
        }
        return true;
    }
    QString closers() const {
        QString closing;
        for (int i = open.size() - 1; i >= 0; --i)
            closing += QChar(open.at(i) == 'i' ? pdi : pdf);
        return closing;
    }

private:
    QVector<char> open;
};

// Controls out, bidi closed at the end. Most texts hold neither and are returned as they are, uncopied.
QString cleaned(const QString& text, bool keepLineBreaks) {
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) {
        return isReplaced(c.unicode()) || isBidiControl(c.unicode());
    });
    if (first == text.cend())
        return text;
    const int start = int(first - text.cbegin());
    QString kept = text.left(start);
    kept.reserve(text.size() + 2);
    BidiNesting nesting;
    for (int i = start; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (isReplaced(unit))
            kept += replacement(unit, keepLineBreaks);
        else if (nesting.keep(unit))
            kept += QChar(unit);
    }
    return kept + nesting.closers();
}

// Right-to-left letters or digits, or bidi controls: what can reorder the text around it.
bool mayReorder(const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        uint point = text.at(i).unicode();
        if (QChar::isHighSurrogate(point) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            point = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        switch (QChar::direction(point)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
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

QString ShownText::spoken(const QString& text) {
    QString kept = cleaned(text, false);
    if (!mayReorder(kept))
        return kept;
    return QChar(fsi) + kept + QChar(pdi);
}

QString ShownText::toastText(const QString& text) {
    return cleaned(text, true);
}
