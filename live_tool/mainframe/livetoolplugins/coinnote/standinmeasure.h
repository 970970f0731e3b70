#pragma once

#include <QString>

class KxWrapLabel;

// The height a wrap label takes for a text, measured without drawing the colour emoji in it: shaping a text
// asks the emoji font for its glyphs' widths, and that font decodes a picture for each, every time. Here each
// emoji cluster stands in as one ideograph, which breaks lines as the emoji does, spaced to the cluster's
// width; the widths are kept per font and cluster, measured once. Laid out once and dropped, not kept in the
// label's cache of shown texts, which a long list would only churn. A cluster that would change a line's
// height, and a font whose ideograph would, leave the text to the label itself.
namespace StandInMeasure {

int heightForText(const KxWrapLabel& label, const QString& text, int width);

// Clusters whose widths are kept, per font, at most.
constexpr int keptClusters = 2048;

} // namespace StandInMeasure
