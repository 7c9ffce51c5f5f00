#pragma once
// What `vantle compare` found, held once and printed three ways: the text report on a terminal,
// one JSON document (--json) and report.html beside the images. Every printer reads the same
// structure, so the three never disagree on a figure or a verdict.

#include "VantleComparer.h"

#include <iosfwd>
#include <optional>

namespace Vesk::Vantle::Tools
{
struct MaterialComparison
{
    String material;
    /// Where the material is defined.
    String file;
    int line = 0;
    /// Matches the fixed-function reference of the scene as it is.
    bool passed = false;
    Verdict verdict = Verdict::Failed;
    /// For a material that differs by design: what differs and what it was judged against.
    StringVector designedDifferences;
    String judgedAgainst;
    /// Why the comparison could not be made; empty when it was.
    String error;
    /// The figures, when both images were drawn.
    std::optional<ImageDifference> difference;
    /// Paths of the images written ("" for an image that does not exist).
    String referenceImage;
    String generatedImage;
    String differenceImage;
};

struct CompareReport
{
    String language;
    String sceneName;
    String sceneFile;
    uint32 width = 0;
    uint32 height = 0;
    ComparisonThresholds thresholds;
    /// The heat map's scale as an image (written beside the images).
    String legendImage;
    /// In the order of the files and of the materials in them.
    std::vector<MaterialComparison> materials;

    size_t countVerdicts(Verdict verdict) const;
    size_t getPassedCount() const { return countVerdicts(Verdict::Passed); }
    bool allPassed() const { return getPassedCount() == materials.size(); }
    /// Every material passed or differs as designed: the tool's exit status 0.
    bool nothingFailed() const { return countVerdicts(Verdict::Failed) == 0; }
};

void printText(const CompareReport& report, std::ostream& out);
void printJson(const CompareReport& report, std::ostream& out);
/// The HTML page: per material the three images side by side with the figures and the
/// verdict, failures first, then the designed differences, and the heat map's legend with the pass
/// threshold marked. Image paths are written relative to the page's folder. Raises InputError when
/// it cannot be written.
void writeHtmlReport(const CompareReport& report, const String& path);

/// Writes the heat map's legend image for the thresholds into the folder; returns its path.
String writeHeatMapLegend(const ComparisonThresholds& thresholds, const String& folder);
} // namespace Vesk::Vantle::Tools
