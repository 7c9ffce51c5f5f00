/*
 * Turns the finished result of a compare run into the three forms it is shown in: plain text, one
 * JSON document and an HTML page; it also draws the scale image that the page explains its heat
 * maps with. The three writers only read the report, and they share the helpers that word
 * verdicts, counts and designed differences, so the forms agree with each other. The page refers
 * to images by path instead of embedding them, so the scale image has to be written and its path
 * stored in the report before the page is built. Text and JSON keep the report's order of
 * materials, while the page puts failures first.
 */
#include "VantleCompareReport.h"

#include "VantleFiles.h"

#include "VeskException.h"
#include "VeskImageDifference.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace Vesk::Vantle::Tools
{
namespace
{
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const char* const kLegendFileName = "heatmap_legend.png";
// The page's style sheet repeats this size in pixels (.legend .scale img, .mark and .ticks), so a
// change here needs the same change in kStyle; otherwise the image is stretched and no longer
// shown one to one.
constexpr uint32 kLegendWidth = 256;
constexpr uint32 kLegendHeight = 16;

// Gives the "file:line" form, such as "rock.material:12", that text output and page both use to
// point at the script.
String where(const MaterialComparison& material)
{
    return material.file + ":" + std::to_string(material.line);
}

/// Failures first, then the designed differences, each group in the report's order.
std::vector<const MaterialComparison*> failuresFirst(const CompareReport& report)
{
    // The pointers refer to the report's own elements, so the result is usable only while the
    // report lives and its materials vector is left unchanged.
    std::vector<const MaterialComparison*> ordered;
    for (const MaterialComparison& material : report.materials)
        ordered.push_back(&material);
    // Sorts by the numeric value of the verdict, highest first, so the order of the enumerators in
    // Verdict decides the order of the sections on the page. The stable sort is what keeps
    // materials of equal verdict in report order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MaterialComparison* a, const MaterialComparison* b)
                     { return int(a->verdict) > int(b->verdict); });
    return ordered;
}

/// The section's class and the verdict's colour in the page.
const char* verdictClass(Verdict verdict)
{
    // The names returned here are selectors in kStyle as well; renaming one means changing both
    // places. No default label is used, so a compiler that warns about unhandled enumerators will
    // point here when a verdict is added.
    switch (verdict)
    {
    case Verdict::Passed:
        return "passed";
    case Verdict::DiffersAsDesigned:
        return "designed";
    case Verdict::Failed:
        return "failed";
    }
    // Reached only by a value that is none of the enumerators; it is then shown as a failure,
    // never as a pass.
    return "failed";
}

/// "per-pixel lighting differs by design; reference: ...", the line under the verdict of a
/// material that differs by design.
String describeDesign(const MaterialComparison& material)
{
    // The verb follows the number of differences: one entry "fog" gives "fog differs by design;
    // ...", two entries "fog" and "specular" give "fog and specular differ by design; ...".
    // Callers check that the list is not empty, since an empty one would leave a sentence without
    // a subject.
    String text;
    for (const String& difference : material.designedDifferences)
        text += (text.empty() ? "" : " and ") + difference;
    return text + (material.designedDifferences.size() == 1 ? " differs" : " differ") +
           " by design; reference: " + material.judgedAgainst;
}

/// "2 of 3 materials passed, 1 differs as designed, 0 failed": the verdict FAILED stays the
/// mark of a failing material alone.
String describeCounts(const CompareReport& report)
{
    const size_t designed = report.countVerdicts(Verdict::DiffersAsDesigned);
    const size_t failed = report.countVerdicts(Verdict::Failed);
    String text = std::to_string(report.getPassedCount()) + " of " +
                  std::to_string(report.materials.size()) + " materials passed";
    if (designed > 0)
        text += ", " + std::to_string(designed) +
                (designed == 1 ? " differs as designed" : " differ as designed");
    // The failed count is added even when it is zero once some material differs as designed, so
    // that a passed count below the total is not taken for a failure. When every material passes,
    // the text ends after "3 of 3 materials passed".
    if (designed > 0 || failed > 0)
        text += ", " + std::to_string(failed) + " failed";
    return text;
}

// ---- HTML ----

std::ostream& writeEscaped(std::ostream& os, const String& text)
{
    // Both kinds of quote are replaced too, so the result fits in attribute values as well as in
    // text. Bytes of multi-byte UTF-8 characters match none of the cases and go through unchanged.
    // Returning the stream lets callers go on with <<.
    for (char c : text)
    {
        switch (c)
        {
        case '&':
            os << "&amp;";
            break;
        case '<':
            os << "&lt;";
            break;
        case '>':
            os << "&gt;";
            break;
        case '"':
            os << "&quot;";
            break;
        case '\'':
            os << "&#39;";
            break;
        default:
            os << c;
        }
    }
    return os;
}

/// An image path as the page refers to it: relative to the page's folder, each byte that is not
/// plain percent-encoded (names come from materials and are sanitized, but folders may not be).
String imageReference(const String& imagePath, const fs::path& pageFolder)
{
    // Works on the text of the paths alone, without touching the disk. The result is empty when no
    // relative form exists, for instance between an absolute and a relative path; the image path
    // is then used as given. With the page in "out", "out/my pics/a.png" becomes "my pics/a.png"
    // and is encoded as "my%20pics/a.png".
    const String relative = fs::path(imagePath).lexically_relative(pageFolder).generic_string();
    const String& path = relative.empty() ? imagePath : relative;
    std::ostringstream encoded;
    // The byte has to be unsigned: std::isalnum is undefined for negative values, and the shift
    // below must give an index from 0 to 15. Byte 0xC3 is written as "%C3".
    for (unsigned char c : path)
    {
        const bool plain = std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-';
        if (plain)
            encoded << char(c);
        else
            encoded << '%' << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
    }
    return encoded.str();
}

// An empty path means that the image was not drawn and gives a placeholder box, so each section
// keeps its three columns. The caption goes into the page unescaped, in the alt attribute and in
// the text, so pass only literals free of markup characters.
std::ostream& writeFigure(std::ostream& os, const String& image, const char* caption,
                          const fs::path& pageFolder)
{
    os << "<figure>";
    if (image.empty())
        os << "<div class=\"missing\">not drawn</div>";
    else
        os << "<img src=\"" << imageReference(image, pageFolder) << "\" alt=\"" << caption << "\">";
    return os << "<figcaption>" << caption << "</figcaption></figure>";
}

std::ostream& writeMaterialSection(std::ostream& os, const MaterialComparison& material,
                                   const ComparisonThresholds& thresholds,
                                   const fs::path& pageFolder)
{
    os << "<section class=\"" << verdictClass(material.verdict) << "\">\n<h2>";
    writeEscaped(os, material.material)
        << " <span class=\"verdict\">" << verdictWords(material.verdict) << "</span></h2>\n";
    os << "<p class=\"where\">";
    writeEscaped(os, where(material)) << "</p>\n";
    // The paragraphs on design, error and figures appear only when the material has that data; a
    // material that failed before its images were compared shows its error and no figures.
    if (!material.designedDifferences.empty())
    {
        os << "<p class=\"design\">";
        writeEscaped(os, describeDesign(material)) << "</p>\n";
    }
    if (!material.error.empty())
    {
        os << "<p class=\"error\">";
        writeEscaped(os, material.error) << "</p>\n";
    }
    if (material.difference)
    {
        os << "<p class=\"figures\">";
        writeEscaped(os, describeDifference(*material.difference, thresholds)) << "</p>\n";
    }
    os << "<div class=\"images\">";
    writeFigure(os, material.referenceImage, "reference (fixed-function)", pageFolder);
    writeFigure(os, material.generatedImage, "generated programs", pageFolder);
    writeFigure(os, material.differenceImage, "difference", pageFolder);
    return os << "</div>\n</section>\n";
}

/// The legend: the scale image with the differences at its ends and the pass threshold marked
/// where the blue part gives way to yellow.
std::ostream& writeLegend(std::ostream& os, const CompareReport& report, const fs::path& pageFolder)
{
    const ComparisonThresholds& t = report.thresholds;
    // The half step puts the mark between the last value that passes and the first that does not.
    // With a threshold of 2 and a full scale of 32 it stands at 100 * 2.5 / 32 = 7.8 percent. A
    // threshold beyond the scale would give more than 100, which the std::min below holds at the
    // right end.
    const double thresholdAt =
        100.0 * (double(t.maxChannelError) + 0.5) / double(t.heatMapFullScale);
    os << "<div class=\"legend\"><p>Difference heat map: the largest channel difference of each "
          "pixel, in 1/255. Black: none; blue: up to the pass threshold of "
       << int(t.maxChannelError) << "; yellow to red: over it, red at " << int(t.heatMapFullScale)
       << " and more.</p>\n";
    os << "<div class=\"scale\"><img src=\"" << imageReference(report.legendImage, pageFolder)
       << "\" alt=\"heat map scale\">"
       << "<span class=\"mark\" style=\"left:" << std::min(thresholdAt, 100.0) << "%\">threshold "
       << int(t.maxChannelError) << "</span></div>\n";
    os << "<div class=\"ticks\"><span>0</span><span>" << int(t.heatMapFullScale)
       << "+</span></div></div>\n";
    return os;
}

// The green of the plain section and .verdict rules is the look of a passed material; "failed" and
// "designed" override it and must come later or be more specific. The mark is placed in percent of
// .scale, so that element has to stay exactly as wide as the image.
const char* const kStyle =
    R"(body{font-family:sans-serif;margin:1.5em;background:#f6f6f6;color:#222}
section{background:#fff;border-left:6px solid #3a3;margin:1em 0;padding:.5em 1em}
section.failed{border-left-color:#c22}
section.designed{border-left-color:#37b}
.verdict{font-size:.8em;padding:.1em .4em;border-radius:.3em;background:#3a3;color:#fff}
.failed .verdict{background:#c22}
.designed .verdict{background:#37b}
.design{font-style:italic;margin:.2em 0}
.where,.figures{font-family:monospace;margin:.2em 0}
.error{color:#c22;font-family:monospace;white-space:pre-wrap}
.images{display:flex;gap:1em;flex-wrap:wrap}
figure{margin:0}
figure img{image-rendering:pixelated;border:1px solid #ccc;display:block}
.missing{border:1px dashed #c22;padding:2em;color:#c22}
.legend .scale{position:relative;width:256px;padding-bottom:1.6em}
.legend .scale img{width:256px;height:16px;display:block;border:1px solid #ccc}
.legend .mark{position:absolute;top:0;height:16px;border-left:2px solid #000;padding-left:3px;
font-size:.75em;line-height:3.4em;white-space:nowrap}
.legend .ticks{width:256px;display:flex;justify-content:space-between;font-size:.8em}
)";
} // namespace

size_t CompareReport::countVerdicts(Verdict verdict) const
{
    return size_t(std::count_if(materials.begin(), materials.end(),
                                [verdict](const MaterialComparison& m)
                                { return m.verdict == verdict; }));
}

// ---- text ----

void printText(const CompareReport& report, std::ostream& out)
{
    out << "scene " << report.sceneName << " (" << report.sceneFile << "), " << report.width << "x"
        << report.height << ", " << report.language
        << "; pass: max error <= " << int(report.thresholds.maxChannelError)
        << "/255 and PSNR >= " << report.thresholds.minPsnr << " dB\n";
    for (const MaterialComparison& material : report.materials)
    {
        out << material.material << ": ";
        // A material without an error must carry a difference: the optional is dereferenced here
        // without a test.
        if (!material.error.empty())
            out << "FAILED: " << material.error << "\n    at " << where(material);
        else
            out << verdictWords(material.verdict) << "  "
                << describeDifference(*material.difference, report.thresholds);
        if (!material.designedDifferences.empty())
            out << "\n    " << describeDesign(material);
        for (const String* image :
             {&material.referenceImage, &material.generatedImage, &material.differenceImage})
            if (!image->empty())
                out << "\n    " << *image;
        out << "\n";
    }
    out << describeCounts(report) << "\n";
}

// ---- JSON ----

void printJson(const CompareReport& report, std::ostream& out)
{
    const ComparisonThresholds& t = report.thresholds;
    // The ordered JSON type keeps keys in the order they are inserted, so the output follows the
    // order written here and stays the same from run to run.
    Json json{{"command", "compare"},
              {"language", report.language},
              {"scene", Json{{"name", report.sceneName}, {"file", report.sceneFile}}},
              {"size", Json{{"width", report.width}, {"height", report.height}}},
              {"thresholds", Json{{"maxChannelError", t.maxChannelError}, {"minPsnr", t.minPsnr}}},
              {"heatMap", Json{{"fullScale", t.heatMapFullScale}, {"legend", report.legendImage}}},
              {"materials", Json::array()}};
    for (const MaterialComparison& material : report.materials)
    {
        Json entry{{"material", material.material},
                   {"file", material.file},
                   {"line", material.line},
                   {"passed", material.passed},
                   {"verdict", verdictWords(material.verdict)},
                   {"designedDifferences", material.designedDifferences},
                   {"judgedAgainst",
                    material.judgedAgainst.empty() ? Json(nullptr) : Json(material.judgedAgainst)},
                   {"error", material.error.empty() ? Json(nullptr) : Json(material.error)}};
        // Without a comparison the four figures are written as null instead of being left out, so
        // a reader finds the same keys in each entry. Both branches are wrapped in Json because
        // the conditional operator needs a common type.
        const std::optional<ImageDifference>& d = material.difference;
        entry["maxError"] = d ? Json(d->maxError) : Json(nullptr);
        entry["meanError"] = d ? Json(d->meanError) : Json(nullptr);
        // JSON has no infinity: identical images say "inf", as the text report does.
        entry["psnr"] = !d                    ? Json(nullptr)
                        : std::isinf(d->psnr) ? Json(formatPsnr(d->psnr))
                                              : Json(d->psnr);
        entry["overThreshold"] = d ? Json(d->overThresholdShare) : Json(nullptr);
        // Holds only the images that were drawn. Starting from an explicit object makes the value
        // {} when there are none; a default-constructed Json would be written as null.
        Json images = Json::object();
        for (const auto& [kind, path] : {std::pair{"reference", &material.referenceImage},
                                         std::pair{"generated", &material.generatedImage},
                                         std::pair{"difference", &material.differenceImage}})
            if (!path->empty())
                images[kind] = *path;
        entry["images"] = std::move(images);
        json["materials"].push_back(std::move(entry));
    }
    json["summary"] = Json{{"total", report.materials.size()},
                           {"passed", report.getPassedCount()},
                           {"differsAsDesigned", report.countVerdicts(Verdict::DiffersAsDesigned)},
                           {"failed", report.countVerdicts(Verdict::Failed)}};
    json["allPassed"] = report.allPassed();
    json["nothingFailed"] = report.nothingFailed();
    // Names from scripts may hold bytes that are not UTF-8: each becomes U+FFFD.
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// ---- HTML ----

void writeHtmlReport(const CompareReport& report, const String& path)
{
    const fs::path pageFolder = fs::path(path).parent_path();
    // The page is built in memory and handed over in one piece at the end, so an exception while
    // building it leaves no partial page on disk.
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>vantle compare: "
         << report.getPassedCount() << " of " << report.materials.size()
         << " passed</title>\n<style>\n"
         << kStyle << "</style>\n</head>\n<body>\n<h1>vantle compare</h1>\n<p>Scene ";
    writeEscaped(page, report.sceneName) << " (";
    writeEscaped(page, report.sceneFile)
        << "), " << report.width << "x" << report.height << ", " << report.language
        << ". A material passes when no channel of any pixel differs by more than "
        << int(report.thresholds.maxChannelError) << "/255 and the PSNR is at least "
        << report.thresholds.minPsnr
        << " dB. A material that differs from it by design is judged against the reference "
           "that fits it, named under its verdict, with these thresholds unless that reference "
           "names its own.</p>\n<p class=\"summary\">"
        << describeCounts(report) << ".</p>\n";
    // Unlike the figures of a material, the legend has no placeholder, so the report's legendImage
    // must be set by now.
    writeLegend(page, report, pageFolder);
    for (const MaterialComparison* material : failuresFirst(report))
        writeMaterialSection(page, *material, report.thresholds, pageFolder);
    page << "</body>\n</html>\n";
    writeTextFile(path, page.str());
}

// Uses the run's own thresholds, so the colours of the scale match the numbers that writeLegend
// prints beside it. The returned path is in the form the report's legendImage takes; the folder is
// not created here.
String writeHeatMapLegend(const ComparisonThresholds& thresholds, const String& folder)
{
    const String path = (fs::path(folder) / kLegendFileName).string();
    try
    {
        heatMapLegend(kLegendWidth, kLegendHeight, thresholds.heatMapFullScale,
                      thresholds.maxChannelError)
            .savePNG(path);
    }
    catch (const Exception& e)
    {
        throw InputError(path, 0, "cannot write the image: " + e.getDescription());
    }
    return path;
}
} // namespace Vesk::Vantle::Tools
