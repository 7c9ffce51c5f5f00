/*
 * Builds the list of image cases for the suite as plain text: each case pairs a material script
 * with a scene script and says how its image is to be checked. Small helpers compose the text, so
 * most cases differ by a line or two of pass, light or fog script. One function per subject
 * appends its cases to a shared Table, either as reference cases or as formula cases that carry
 * the reason why a reference image does not serve. Nothing is rendered or parsed here. The list is
 * built once, on the first call of imageCases(), and handed out by constant reference.
 */
#include "ImageSuiteCases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace VantleImageSuite
{
namespace
{
// ---- material and scene text ----

/// A material with one pass of the default scheme, named after the case.
std::string material(const std::string& name, const std::string& pass)
{
    // The pass text is set between two line breaks, so it needs no line break of its own at the
    // end. The name goes into the script unquoted, so it has to stay one word, like the underscore
    // names used below.
    return "material " + name + "\n{\n    technique\n    {\n        pass\n        {\n" + pass +
           "\n        }\n    }\n}\n";
}

// Wraps the attribute lines of one texture unit in a block that ends with a line break, so calls
// can be chained with + and the units stack in that order. Text put before a unit must itself end
// with a line break: "lighting off\n" + unit(...) works, while without the break the keyword
// texture_unit would run into the word "off".
std::string unit(const std::string& body)
{
    return "texture_unit\n{\n" + body + "\n}\n";
}

/// A lit pass with a visible highlight, the common ground of the texturing cases.
const char* const kLitPass = "lighting on\nambient 0.4 0.4 0.4\ndiffuse 0.9 0.8 0.7 0.6\n"
                             "specular 0.5 0.5 0.5 1 24\n";

// A plain character pointer: two of these, or one and a literal, cannot be joined by +. That is
// why the scenes that use it start with std::string(...) and add it second.
const char* const kCamera =
    "camera { position 0 0.6 3.4   look_at 0 0 0   fov 45   near 0.5   far 50 }\n";

/// A sphere under a key directional light and an attenuated point light.
std::string sphereScene(const std::string& extra = "")
{
    // The extra text lands between the lights and the object, directly before the word "object",
    // so it must be empty or whole lines that end with a line break.
    return std::string("scene Sphere\n{\nambient 0.25 0.25 0.3\n") + kCamera +
           "light key { type directional   direction -1 -1 -1   diffuse 0.9 0.9 0.8   specular 1 1 "
           "1 }\n"
           "light fill { type point   position 2.5 1 2   diffuse 0.4 0.45 0.6   specular 0.5 0.5 "
           "0.5   attenuation 40 1 0.1 0.02 }\n" +
           extra + "object { mesh sphere   tessellation 24 }\n}\n";
}

/// A torus seen from above at an angle, whose depth spans the fog range.
std::string torusScene(const std::string& fog)
{
    // The fog text is spliced in before the camera line, so it is either empty, for no fog, or a
    // full line with its line break. The view direction runs from (0, 2, 3.2) to (0, -0.2, 0),
    // which puts the origin at a depth of about 3.9 and the box's centre at about 6.9: the two
    // objects meet the fog at clearly different depths.
    return "scene Torus\n{\nambient 0.3 0.3 0.3\n" + fog +
           "camera { position 0 2 3.2   look_at 0 -0.2 0   fov 50   near 0.5   far 50 }\n"
           "light key { type directional   direction -1 -2 -1   diffuse 0.9 0.9 0.9   specular 1 1 "
           "1 }\n"
           "object { mesh torus   tessellation 32 }\n"
           "object { mesh box   position 0 -1.2 -3   scale 2 0.2 2 }\n}\n";
}

/// The plane the formula cases see: it fills the view, finely tessellated so per-vertex values
/// interpolate to the per-point formula within a small fraction of a level.
std::string planeScene(const std::string& lights, const std::string& ambient = "0.1 0.1 0.1",
                       int tessellation = 96)
{
    // From 2.1 units away a 45 degree view spans 2 * 2.1 * tan(22.5 degrees), about 1.74 units at
    // the target, which the plane has to cover. The lights may be an empty string, as for the
    // unlit cases. A caller that wants another tessellation must pass the ambient too, since it
    // comes first.
    return "scene Plane\n{\nambient " + ambient +
           "\ncamera { position 0 0 2.1   look_at 0 0 0   fov 45   near 0.5   far 50 }\n" + lights +
           "object { mesh plane   tessellation " + std::to_string(tessellation) + " }\n}\n";
}

// ---- light sets ----

const std::array<const char*, 8> kColours = {"1 0.3 0.2", "0.2 1 0.3", "0.3 0.4 1",   "1 1 0.3",
                                             "0.3 1 1",   "1 0.3 1",   "0.7 0.7 0.7", "1 0.6 0.2"};

// Writes one light block with the name p followed by i, so lights with different i can share a
// scene. The index picks an entry of kColours without a range check and must stay within 0..7. The
// scale dims the diffuse colour alone; the specular colour is the same for every light.
std::string pointLight(int i, double scale)
{
    // The step is a quarter of pi, so eight lights stand 45 degrees apart around the object. Light
    // 0 lands at 2.6 0 1.5. The factor 1.7 in the height separates lights whose plain sines agree:
    // lights 1 and 3 share the depth 2.21 but sit at heights of about 1.17 and -0.91. The depth
    // itself stays within 0.5..2.5, on the camera's side.
    const double angle = i * 0.785398;
    std::ostringstream text;
    text << "light p" << i << " { type point   position " << 2.6 * std::cos(angle) << ' '
         << 1.2 * std::sin(angle * 1.7) << ' ' << 1.5 + std::sin(angle) << "   diffuse ";
    // The colour is read back as numbers because it has to be scaled. With i = 0 and scale 0.6, "1
    // 0.3 0.2" comes out as "0.6 0.18 0.12".
    std::istringstream colour(kColours[i]);
    double c;
    // Extraction fails at the end of the text, which ends the loop after the three components.
    // Each number is followed by a space, so the next keyword stands apart from the last one.
    while (colour >> c)
        text << c * scale << ' ';
    text << "  specular 0.4 0.4 0.4   attenuation 30 1 0.05 0.01 }\n";
    return text.str();
}

// The counterpart of pointLight for directional lights: the name is d followed by i, the same
// index limit of 0..7 holds, and the scale again applies to the diffuse colour alone. Since the
// prefix differs, a point light and a directional light with the same index can stand in one
// scene.
std::string directionalLight(int i, double scale)
{
    // The x part walks round the circle in 45 degree steps, while y stays within -0.9..-0.3 and z
    // is fixed at -0.8. Every light therefore shines downwards and away from the camera, and no
    // index can give a direction of zero length. Light 0 gets 1 -0.6 -0.8, which is not of unit
    // length: the script's reader or the lighting has to normalise it.
    const double angle = i * 0.785398;
    std::ostringstream text;
    text << "light d" << i << " { type directional   direction " << std::cos(angle) << ' '
         << -0.6 + 0.3 * std::sin(angle * 1.3) << ' ' << -0.8 << "   diffuse ";
    std::istringstream colour(kColours[i]);
    double c;
    while (colour >> c)
        text << c * scale << ' ';
    text << "  specular 0.3 0.3 0.3 }\n";
    // The block ends with a line break, so the results of several calls can be appended to one
    // another and placed directly before an object line.
    return text.str();
}

/// Spots over the plane, pointing at spots of their own so their penumbras cover the image.
std::string spotLight(int i, double scale)
{
    // The lights stand on a circle of radius 0.45 at height 1.6 and lean outwards by a fifth of
    // their offset. Light 0 starts at x = 0.45 with direction 0.09 0 -1, so its axis meets the
    // plane z = 0 at 0.45 + 1.6 * 0.09 = 0.594. That is inside the 0.87 or so that planeScene's
    // camera sees to each side of the centre.
    const double angle = i * 0.785398;
    std::ostringstream text;
    const double x = 0.45 * std::cos(angle), y = 0.45 * std::sin(angle);
    text << "light s" << i << " { type spot   position " << x << ' ' << y << " 1.6   direction "
         << 0.2 * x << ' ' << 0.2 * y << " -1   diffuse ";
    std::istringstream colour(kColours[i]);
    double c;
    while (colour >> c)
        text << c * scale << ' ';
    // The sums are computed before they are streamed, since + and * bind tighter than <<. Light 0
    // gets 14 50 0.6 and light 7 gets 42 92 2.35: the cone and the falloff change with the index,
    // and the second angle exceeds the first by 36 + 2i degrees, so there is always a penumbra
    // between them.
    text << "  spot " << 14 + 4 * i << ' ' << 50 + 6 * i << ' ' << 0.6 + 0.25 * i << " }\n";
    return text.str();
}

// Collects the cases in the order in which they are added. The case functions take it by reference
// and append; one final take() empties it.
class Table
{
public:
    // Adds a case that keeps the check ImageCase starts with, since no check is set here. The name
    // is used twice, for the case and for the material inside its script, so a caller can find the
    // material by the case's name. Names have to be unique across all the functions below, and
    // nothing here enforces that.
    void reference(const std::string& name, const std::string& pass, const std::string& scene,
                   CaseSetup setup = CaseSetup::None)
    {
        ImageCase c;
        c.name = name;
        c.material = material(name, pass);
        c.scene = scene;
        // The setup covers what the two scripts do not say themselves, such as the scheme's fog
        // stage or a projector. Most cases leave it at None.
        c.setup = setup;
        mCases.push_back(c);
    }

    // Adds a case whose image is judged by the formula. The last argument is a short reason for
    // not comparing with a reference, such as "spot penumbra", and is stored with the case. There
    // is no setup argument: a formula case keeps ImageCase's own default.
    void formula(const std::string& name, const std::string& pass, const std::string& scene,
                 const std::string& nonEquivalence)
    {
        ImageCase c;
        c.name = name;
        c.material = material(name, pass);
        c.scene = scene;
        c.check = ImageCheck::Formula;
        c.nonEquivalence = nonEquivalence;
        mCases.push_back(c);
    }

    // The list is a member and not a local variable, so without std::move the return would copy
    // every script. Afterwards the table is empty, which makes this the last call on it.
    std::vector<ImageCase> take() { return std::move(mCases); }

private:
    // Each case owns its strings, so callers may pass temporaries built on the spot.
    std::vector<ImageCase> mCases;
};

// Script words, each used three ways in blendCases: as the colour operation, as the alpha
// operation and as a part of the case name. A new entry brings four new cases. Add smooth is left
// out because it has no combine equivalent and is covered by formula cases instead.
const char* const kOperations[] = {"source1",
                                   "source2",
                                   "modulate",
                                   "modulate_x2",
                                   "modulate_x4",
                                   "add",
                                   "add_signed",
                                   "subtract",
                                   "blend_diffuse_alpha",
                                   "blend_texture_alpha",
                                   "blend_current_alpha",
                                   "blend_manual",
                                   "dotproduct",
                                   "blend_diffuse_colour"};

/// The manual factor blend_manual takes before any manual colours.
std::string factor(const std::string& operation)
{
    // The leading space lets the result be appended directly to the sources: "src_texture
    // src_current" becomes "src_texture src_current 0.35". For the other operations nothing is
    // added, since a number there would be read as something else.
    return operation == "blend_manual" ? " 0.35" : "";
}

// The basic lighting states without texture variations in the way: unlit, lit by ambient light
// alone, lit with default values, and lights with unusual power or direction.
void lightingCases(Table& table)
{
    // The diffuse colour is red although the image is to be white: with lighting off the
    // material's colours take no part. A program that used the diffuse anyway would show a red
    // sphere, so the mistake is plain to see.
    table.reference("unlit_white", "lighting off\ndiffuse 1 0 0 1", sphereScene());
    // Here the pass asks for the vertex colour, so the unlit surface must show the mesh's own
    // colours instead of white.
    table.reference("unlit_vertex_colour", "lighting off\ndiffuse vertexcolour", sphereScene());
    table.reference("unlit_vertex_colour_textured",
                    "lighting off\ndiffuse vertexcolour\n" + unit("texture checker:16"),
                    sphereScene());
    // With no light in the scene the colour is emissive plus scene ambient times material ambient:
    // 0.1 + 0.6 * 0.8 = 0.58 for red, 0.2 + 0.6 * 0.5 = 0.5 for green and 0.05 + 0.6 * 0.3 = 0.23
    // for blue. The white diffuse must add nothing.
    table.reference("lit_no_lights_ambient_emissive",
                    "lighting on\nambient 0.8 0.5 0.3\nemissive 0.1 0.2 0.05\ndiffuse 1 1 1 1",
                    std::string("scene Dark\n{\nambient 0.6 0.6 0.6\n") + kCamera +
                        "object { mesh sphere }\n}\n");
    // The pass sets no colours at all, so both paths have to agree on the engine's default
    // material values.
    table.reference("lit_default_material", "lighting on", sphereScene());
    table.reference("lit_coloured", "lighting on\nambient 0.2 0.3 0.4\ndiffuse 0.9 0.5 0.2 1",
                    sphereScene());
    table.reference("lit_torus_default_scene",
                    "lighting on\ndiffuse 0.7 0.8 0.9 1\nspecular 1 1 1 1 40", torusScene(""));
    // A light's power scale only feeds the power-scaled auto-constants: both paths light with
    // the plain colour.
    table.reference("lit_light_power_scale",
                    "lighting on\ndiffuse 0.8 0.8 0.8 1\nspecular 1 1 1 1 16",
                    std::string("scene Power\n{\nambient 0.2 0.2 0.2\n") + kCamera +
                        "light key { type directional   direction -1 -1 -1   diffuse 0.5 0.5 0.4   "
                        "specular 0.5 0.5 0.5   power 1.8 }\n"
                        "object { mesh sphere   tessellation 24 }\n}\n");
    // A direction whose length falls below what normalising treats as zero still points
    // somewhere: fixed-function lighting normalises it, and so must the light.
    table.reference("lit_tiny_light_direction",
                    "lighting on\ndiffuse 0.8 0.6 0.4 1\nspecular 0.5 0.5 0.5 1 24",
                    std::string("scene Tiny\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                        "light key { type directional   direction 1e-10 -1e-10 -1e-10 }\n"
                        "object { mesh sphere   tessellation 24 }\n}\n");
}

// Covers each light type in counts from one to eight, then mixtures of types. Directional and
// point lights on the sphere are compared with the reference, while each scene that holds a spot
// goes to the formula on the plane.
void lightCountCases(Table& table)
{
    // Eight is the upper limit because the light helpers index kColours, which has eight entries.
    for (int count = 1; count <= 8; ++count)
    {
        std::string points, directionals, spots;
        for (int i = 0; i < count; ++i)
        {
            // Dividing by the count keeps the summed scale at 1.2 however many lights there are:
            // one light at 1.2, or eight at 0.15 each. Without it the larger counts would
            // saturate, and a missing light could hide behind the clamp.
            points += pointLight(i, 1.2 / count);
            directionals += directionalLight(i, 1.2 / count);
            // The division count / 2 is an integer one. One light would give 0, and the max turns
            // that into 1 so that the scale stays finite. Counts 1 to 3 use the full scale, 4 and
            // 5 use 0.5, and 8 uses 0.25. Spots are dimmed less than the other types because each
            // covers just a part of the plane.
            spots += spotLight(i, 1.0 / std::max(1, count / 2));
        }
        const std::string lit = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.9 0.9 0.9 1\n"
                                "specular 0.6 0.6 0.6 1 32";
        // The count becomes the last part of three names, such as lights_point_3,
        // lights_directional_3 and lights_spot_3.
        const std::string n = std::to_string(count);
        table.reference("lights_point_" + n, lit,
                        std::string("scene P\n{\nambient 0.1 0.1 0.1\n") + kCamera + points +
                            "object { mesh sphere   tessellation 24 }\n}\n");
        table.reference("lights_directional_" + n, lit,
                        std::string("scene D\n{\nambient 0.1 0.1 0.1\n") + kCamera + directionals +
                            "object { mesh sphere   tessellation 24 }\n}\n");
        table.formula("lights_spot_" + n, "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.9 0.9 0.9 1",
                      planeScene(spots), "spot penumbra");
    }
    // Mixed types.
    const std::string lit = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.8 0.8 0.8 1\n"
                            "specular 0.5 0.5 0.5 1 20";
    // The lights of a mixture use different indices, so they differ in colour as well as in type.
    // If a program gave one light's data to another, the colours would change.
    table.reference("lights_mixed_1p_1d", lit,
                    std::string("scene M\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                        pointLight(0, 0.8) + directionalLight(1, 0.8) +
                        "object { mesh sphere   tessellation 24 }\n}\n");
    table.reference("lights_mixed_3p_2d", lit,
                    std::string("scene M\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                        pointLight(0, 0.4) + pointLight(2, 0.4) + pointLight(4, 0.4) +
                        directionalLight(1, 0.4) + directionalLight(5, 0.4) +
                        "object { mesh torus   tessellation 32 }\n}\n");
    // The pass takes fewer lights than the scene has: the generated programs serve the scene's
    // light count, and the slots the object does not get stay dark.
    table.reference("lights_mixed_max_lights_2", lit + "\nmax_lights 2",
                    std::string("scene M\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                        pointLight(0, 0.6) + pointLight(3, 0.6) + directionalLight(1, 0.6) +
                        directionalLight(4, 0.6) + "object { mesh sphere   tessellation 24 }\n}\n");
    // Two point lights and six directional ones fill all eight slots and use each index once. Most
    // of them are of one type, so an even split between the types cannot be assumed.
    table.reference("lights_mixed_2p_6d", lit,
                    std::string("scene M\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                        pointLight(0, 0.3) + pointLight(1, 0.3) + directionalLight(2, 0.3) +
                        directionalLight(3, 0.3) + directionalLight(4, 0.3) +
                        directionalLight(5, 0.3) + directionalLight(6, 0.3) +
                        directionalLight(7, 0.3) + "object { mesh sphere   tessellation 24 }\n}\n");
    // No specular line, unlike the text above: the formula cases that use it compare ambient and
    // diffuse light alone.
    const std::string flat = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.8 0.8 0.8 1";
    table.formula("lights_mixed_1p_1d_1s", flat,
                  planeScene("light p { type point   position 0.5 0.5 1   diffuse 0.5 0.3 0.2   "
                             "attenuation 20 1 0.2 0.1 }\n" +
                             directionalLight(1, 0.4) + spotLight(2, 0.8)),
                  "spot penumbra");
    // The largest mixture of all three types, eight lights in all. The point lights are written
    // out here to place them close over the plane, since pointLight puts its lights on a wide
    // circle meant for the sphere and the torus.
    table.formula(
        "lights_mixed_2p_2d_4s", flat,
        planeScene("light p0 { type point   position -0.5 0.5 1   diffuse 0.3 0.2 0.2 }\n"
                   "light p1 { type point   position 0.5 -0.5 1.5   diffuse 0.2 0.3 0.2 }\n" +
                   directionalLight(3, 0.3) + directionalLight(4, 0.3) + spotLight(0, 0.5) +
                   spotLight(2, 0.5) + spotLight(4, 0.5) + spotLight(6, 0.5)),
        "spot penumbra");
    // Lit per pixel at the section's request: the formula holds at every pixel even on a plane
    // of two triangles, where lighting per vertex would miss the highlight.
    table.formula("lights_per_pixel_section_coarse_plane",
                  "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.8 0.7 0.6 1\n"
                  "specular 0.6 0.6 0.6 1 32\nvantle_system { lighting_stage per_pixel }",
                  planeScene("light p { type point   position 0.2 0.1 0.6   diffuse 0.9 0.8 0.7   "
                             "specular 1 1 1   attenuation 20 1 0.2 0.1 }\n" +
                                 directionalLight(1, 0.4),
                             "0.1 0.1 0.1", 1),
                  "per-pixel lighting");
    // An exponent of 3 bends the penumbra, where a falloff of 1 would be a straight ramp, and the
    // distance attenuation multiplies it. An error in either factor changes the picture.
    table.formula(
        "lights_spot_falloff_3_attenuated", flat,
        planeScene("light s { type spot   position -0.3 0.2 1.2   direction 0.2 -0.1 -1   "
                   "diffuse 1 0.9 0.7   attenuation 10 0.5 0.4 0.3   spot 20 70 3 }\n"),
        "spot penumbra");
    table.formula("lights_spot_specular",
                  "lighting on\ndiffuse 0.7 0.7 0.7 1\nspecular 0.6 0.6 0.6 1 8",
                  planeScene(spotLight(0, 1)), "spot penumbra");
}

// Cases where the vertex colour replaces one or more of the material's colours. A single tracked
// colour, or ambient with diffuse, can be compared with the reference; the other combinations need
// the formula.
void trackingCases(Table& table)
{
    // Both text pieces end with a line break, so the cases can join them in any order and add a
    // last line without one.
    const std::string specular = "specular 0.7 0.7 0.7 1 30\n";
    const std::string lit = "lighting on\nambient 0.3 0.2 0.2\ndiffuse 0.6 0.7 0.8 1\n";
    // The starting point for the tracking cases: same colours, nothing tracked.
    table.reference("tracking_none", lit + specular + "emissive 0.05 0.05 0.05", sphereScene());
    table.reference("tracking_ambient",
                    "lighting on\nambient vertexcolour\ndiffuse 0.6 0.7 0.8 1\n" + specular,
                    sphereScene());
    table.reference("tracking_diffuse",
                    "lighting on\nambient 0.3 0.2 0.2\ndiffuse vertexcolour\n" + specular,
                    sphereScene());
    table.reference("tracking_ambient_diffuse",
                    "lighting on\nambient vertexcolour\ndiffuse vertexcolour\n" + specular,
                    sphereScene());
    // The pass's own specular colour decides whether there is a highlight at all; the tracked
    // vertex colour then replaces it.
    table.reference("tracking_specular", lit + specular + "specular vertexcolour", sphereScene());
    // The pass's own specular is black and the tracking line comes after it. By the rule above, no
    // highlight may appear even though the vertex colours are not black.
    table.reference("tracking_specular_black_pass_specular",
                    lit + "specular 0 0 0 1 30\nspecular vertexcolour", sphereScene());
    table.reference("tracking_emissive", lit + specular + "emissive vertexcolour", sphereScene());
    table.reference("tracking_diffuse_textured",
                    "lighting on\ndiffuse vertexcolour\n" + unit("texture gradient:32"),
                    sphereScene());

    // A lit vertex takes the diffuse alpha, from the vertex colour when diffuse is tracked (the
    // procedural meshes' vertex alpha is 1), whatever else is tracked. The pass alpha is set
    // before "diffuse vertexcolour", which keeps it in the pass. Lit per pixel, the pass has no
    // highlight and one directional light, so the reference's per-vertex lighting interpolates
    // to the same image.
    const std::string keyOnly = std::string("scene Key\n{\nambient 0.25 0.25 0.3\n") + kCamera +
                                "light key { type directional   direction -1 -1 -1   diffuse 0.9 "
                                "0.9 0.8 }\nobject { mesh sphere   tessellation 24 }\n}\n";
    // A diffuse alpha of 0.4 with alpha blending makes a wrong alpha visible in the colour too,
    // because the background shows through by a different amount.
    const std::string translucent = "lighting on\nambient 0.3 0.2 0.2\ndiffuse 0.6 0.7 0.8 0.4\n"
                                    "scene_blend alpha_blend\ndepth_write off\n";
    // Pairs of a name part and a script line. The empty line for "none" adds nothing to the pass
    // and serves as the baseline.
    const char* const trackedLines[][2] = {{"none", ""},
                                           {"ambient", "ambient vertexcolour"},
                                           {"diffuse", "diffuse vertexcolour"},
                                           {"specular", "specular vertexcolour"},
                                           {"emissive", "emissive vertexcolour"}};
    // The binding names the two pointers of each row, and both loops' worth of cases come from
    // here: five lit per vertex and four lit per pixel.
    for (const auto& [name, line] : trackedLines)
    {
        table.reference(std::string("tracking_translucent_") + name, translucent + specular + line,
                        sphereScene());
        // Wrapping the name in a std::string makes this compare the text; two bare pointers would
        // be compared by address. Tracked specular is skipped because it stands for a highlight,
        // and the per-pixel cases must have none to match a reference lit per vertex. For the same
        // reason the specular line is missing from their pass.
        if (std::string(name) != "specular")
            table.reference(std::string("tracking_translucent_") + name + "_per_pixel",
                            translucent + line + "\nvantle_system { lighting_stage per_pixel }",
                            keyOnly);
    }

    // Combinations glColorMaterial cannot track at once.
    const std::string key = "light key { type directional   direction 0.3 0.2 -1   diffuse 0.7 0.6 "
                            "0.5   specular 0.5 0.5 0.5 }\n";
    const std::string why = "colour tracking GL cannot express";
    // glColorMaterial follows one material parameter at a time, with ambient and diffuse together
    // as its one pair. Ambient with specular is outside that, as are the four combinations after
    // it.
    table.formula("tracking_ambient_specular",
                  "lighting on\nambient vertexcolour\ndiffuse 0.5 0.4 0.3 1\nspecular 1 1 1 1 6\n"
                  "specular vertexcolour",
                  planeScene(key, "0.4 0.4 0.4"), why);
    table.formula("tracking_diffuse_emissive",
                  "lighting on\nambient 0.2 0.2 0.2\ndiffuse vertexcolour\nemissive vertexcolour",
                  planeScene(key, "0.2 0.2 0.2"), why);
    table.formula("tracking_ambient_emissive",
                  "lighting on\nambient vertexcolour\ndiffuse 0.3 0.3 0.3 1\nemissive vertexcolour",
                  planeScene(key, "0.3 0.3 0.3"), why);
    table.formula("tracking_diffuse_specular",
                  "lighting on\ndiffuse vertexcolour\nspecular 1 1 1 1 10\nspecular vertexcolour",
                  planeScene(key), why);
    // All four colours come from the vertex here, so the image depends on the vertex colour for
    // everything but the shininess and the lights.
    table.formula("tracking_all",
                  "lighting on\nambient vertexcolour\ndiffuse vertexcolour\nspecular 1 1 1 1 4\n"
                  "specular vertexcolour\nemissive vertexcolour",
                  planeScene("light key { type directional   direction 0 0 -1   diffuse 0.2 0.2 "
                             "0.2   specular 0.2 0.2 0.2 }\n",
                             "0.1 0.1 0.1"),
                  why);
}

// Crosses three exponents with three kinds of highlight: black, white, and coloured under a point
// light on the torus. That makes nine cases.
void shininessCases(Table& table)
{
    struct Shine
    {
        // The name part goes into the case name. The value is kept as text because it is appended
        // to the specular line as its fifth number.
        const char* name;
        const char* value;
    };
    // Zero is the edge case: any positive base to the power 0 is 1, so the highlight no longer
    // narrows with the angle. Ninety gives a small, sharp one, where small errors in the normal or
    // half vector show most.
    const Shine shines[] = {{"zero", "0"}, {"low", "3"}, {"high", "90"}};
    for (const Shine& shine : shines)
    {
        const std::string base = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.6 0.5 0.4 1\n";
        table.reference(std::string("shininess_") + shine.name + "_black_specular",
                        base + "specular 0 0 0 1 " + shine.value, sphereScene());
        table.reference(std::string("shininess_") + shine.name + "_white_specular",
                        base + "specular 1 1 1 1 " + shine.value, sphereScene());
        table.reference(std::string("shininess_") + shine.name + "_coloured_specular_point",
                        base + "specular 0.8 0.4 0.2 1 " + shine.value,
                        std::string("scene P\n{\nambient 0.2 0.2 0.2\n") + kCamera +
                            "light p { type point   position 1.5 1.5 2.5   specular 1 1 1   "
                            "attenuation 30 1 0 0.02 }\n"
                            "object { mesh torus   tessellation 32 }\n}\n");
    }
}

// Raises the number of texture units from none to four, so that the generated code is exercised
// without a sampler, with one, and with a chain where each unit reads the result before it.
void textureUnitCases(Table& table)
{
    table.reference("units_0", kLitPass, sphereScene());
    table.reference("units_1", std::string(kLitPass) + unit("texture checker:32"), sphereScene());
    // The second unit names its sources: src_current is what the first unit left. If the units
    // were swapped or the chain were broken, the sum would differ.
    table.reference("units_2",
                    std::string(kLitPass) + unit("texture checker:32") +
                        unit("texture gradient:64\ncolour_op_ex add src_texture src_current"),
                    sphereScene());
    // The later units differ in texture, operation and factor, and the second one reads another
    // coordinate set, so mixing up any two units shows in the image.
    table.reference(
        "units_3",
        std::string(kLitPass) + unit("texture gradient:64") +
            unit("texture checker:16\ntex_coord_set 1\ncolour_op_ex modulate_x2 src_texture "
                 "src_current") +
            unit("texture noise:16\ncolour_op_ex blend_manual src_texture src_current 0.25"),
        sphereScene());
    // Four units with four different coordinate sets. The last one also sets an alpha operation of
    // its own, so colour and alpha take separate ways at the end of the chain.
    table.reference("units_4",
                    std::string(kLitPass) + unit("texture gradient:64") +
                        unit("texture checker:16\ntex_coord_set 1\ncolour_op_ex modulate "
                             "src_texture src_current") +
                        unit("texture noise:32\ntex_coord_set 2\ncolour_op_ex blend_manual "
                             "src_texture src_current 0.2") +
                        unit("texture checker:8\ntex_coord_set 3\ncolour_op_ex add_signed "
                             "src_texture src_current\n"
                             "alpha_op_ex blend_manual src_texture src_current 0.5"),
                    sphereScene());
    table.reference("units_1_unlit", "lighting off\n" + unit("texture gradient:32"), sphereScene());
    // The alpha that blend_current_alpha reads is the one left by the first unit, so this case
    // needs the alpha to be carried through the chain as well as the colour.
    table.reference(
        "units_2_unlit_vertex_colour",
        "lighting off\ndiffuse vertexcolour\n" + unit("texture checker:16") +
            unit("texture gradient:32\ncolour_op_ex blend_current_alpha src_texture src_current"),
        sphereScene());
}

// Goes through the blend operations in four arrangements each, then through the edge cases of
// clamping, and last through the operations and sources that the formula has to judge.
void blendCases(Table& table)
{
    // Alpha is visible in the read-back image: the lit alpha is the diffuse alpha 0.6, and the
    // noise texture's alpha is 1, so the alpha operations show on the alpha channel.
    for (const char* op : kOperations)
    {
        const std::string operation = op;
        // Empty except for blend_manual. In the lines below it stands right after the two sources,
        // ahead of any manual colour.
        const std::string f = factor(operation);
        // Colour and alpha together (one blend over all four channels).
        table.reference("blend_" + operation + "_texture_current_together",
                        kLitPass + unit("texture gradient:32\ncolour_op_ex " + operation +
                                        " src_texture src_current" + f + "\nalpha_op_ex " +
                                        operation + " src_texture src_current" + f),
                        sphereScene());
        // Colour alone, with the diffuse colour; alpha keeps the default modulate.
        table.reference("blend_" + operation + "_texture_diffuse_colour",
                        kLitPass + unit("texture checker:16\ncolour_op_ex " + operation +
                                        " src_texture src_diffuse" + f),
                        sphereScene());
        // Alpha apart from a different colour operation.
        table.reference(
            "blend_" + operation + "_current_texture_alpha",
            kLitPass + unit("texture gradient:32\ncolour_op_ex modulate src_texture src_current\n"
                            "alpha_op_ex " +
                            operation + " src_current src_texture" + f),
            sphereScene());
        // A manual colour (and a manual alpha for the alpha operation) on the second unit, whose
        // current colour is the first unit's result. GL's combiner has one constant colour per
        // unit, whose alpha is blend_manual's factor: no manual alpha can sit beside it. GL has
        // no alpha dot product either. Those two blend the alpha by modulate of texture and
        // current here.
        std::string alphaLine = "alpha_op_ex " + operation + " src_texture src_manual" + f + " 0.3";
        // The replacement has to be a complete line, because it takes the place of the operation,
        // the sources and the trailing manual alpha together. For the other operations the line
        // reads, for example, "alpha_op_ex add src_texture src_manual 0.3".
        if (operation == "blend_manual" || operation == "dotproduct")
            alphaLine = "alpha_op_ex modulate src_texture src_current";
        // The order of the trailing numbers matters: the factor first, then the manual colour. For
        // blend_manual the line ends in "src_manual src_current 0.35 0.2 0.5 0.8", for the others
        // in "src_manual src_current 0.2 0.5 0.8".
        table.reference("blend_" + operation + "_manual_second_unit",
                        kLitPass + unit("texture checker:16") +
                            unit("texture gradient:32\ncolour_op_ex " + operation +
                                 " src_manual src_current" + f + " 0.2 0.5 0.8\n" + alphaLine),
                        sphereScene());
    }

    // A unit's result is clamped before the next unit reads it: a colour-only add that
    // saturates, then units that scale or blend the current colour.
    const std::string saturatingAdd =
        kLitPass + unit("texture gradient:32\ncolour_op_ex add src_texture src_current");
    // Suppose the first unit adds 0.8 and 0.6. Clamped, the next unit reads 1, and with a texel of
    // 0.25 it gives 2 * 0.25 * 1 = 0.5. Without the clamp it would read 1.4 and give 0.7, which
    // the final clamp would not hide.
    table.reference("blend_add_colour_then_modulate_x2",
                    saturatingAdd +
                        unit("texture checker:8\ncolour_op_ex modulate_x2 src_texture src_current"),
                    sphereScene());
    // The same check for a weighted blend: with a black texel, 0.6 of a clamped 1 gives 0.6, while
    // 0.6 of an unclamped 1.4 would give 0.84.
    table.reference("blend_add_colour_then_blend_manual",
                    saturatingAdd + unit("texture checker:8\ncolour_op_ex blend_manual "
                                         "src_texture src_current 0.4"),
                    sphereScene());

    // Manual colours and factors outside 0..1 are clamped, as GL clamps a unit's constant
    // colour.
    table.reference("blend_manual_colour_above_one",
                    kLitPass + unit("texture checker:16\ncolour_op_ex modulate src_manual "
                                    "src_current 1.8 -0.4 2.5\n"
                                    "alpha_op_ex source1 src_manual src_current 1.6"),
                    sphereScene());
    // A factor of 1.7 clamps to 1, so the result is the texture alone. Left as it is, it would
    // weight the current colour by -0.7 and subtract it.
    table.reference("blend_manual_factor_above_one",
                    kLitPass + unit("texture gradient:32\ncolour_op_ex blend_manual src_texture "
                                    "src_current 1.7"),
                    sphereScene());
    // Clamping turns the manual colour into 1 0.2 0, so red saturates, green rises a little and
    // blue stays as it was. The alpha factor of -0.6 becomes 0, which leaves the alpha at its
    // current value.
    table.reference("blend_manual_colour_above_one_second_unit",
                    kLitPass + unit("texture checker:16") +
                        unit("texture gradient:32\ncolour_op_ex add src_manual src_current 1.5 "
                             "0.2 -1\nalpha_op_ex blend_manual src_texture src_current -0.6"),
                    sphereScene());

    // Add smooth and the specular source have no combine equivalent: the formula decides.
    const std::string unlit = "lighting off\ndiffuse vertexcolour\n";
    // With lighting off and the vertex colour as input, the current colour varies over the plane
    // and depends on no light.
    const std::string noLights = planeScene("");
    // Add smooth is a + b - a * b: a current value of 0.5 with the manual 0.2 gives 0.7 - 0.1 =
    // 0.6, where a plain add would give 0.7. Filtering is off so that each pixel takes the value
    // of a single texel.
    table.formula("blend_add_smooth_current_manual",
                  unlit + unit("texture checker:8\nfiltering none\ncolour_op_ex add_smooth "
                               "src_current src_manual 0.2 0.4 0.1"),
                  noLights, "add smooth");
    // Clamped to 0 1 0.4, the manual colour leaves red as it was and sets green to 1 whatever the
    // current value is, since c + 1 - c = 1.
    table.formula("blend_add_smooth_manual_above_one",
                  unlit + unit("texture checker:8\nfiltering none\ncolour_op_ex add_smooth "
                               "src_current src_manual -0.5 1.6 0.4"),
                  noLights, "add smooth");
    table.formula("blend_add_smooth_texture_current",
                  unlit + unit("texture checker:8\nfiltering none\ncolour_op_ex add_smooth "
                               "src_texture src_current\n"
                               "alpha_op_ex add_smooth src_texture src_current"),
                  noLights, "add smooth");
    // Just the alpha operation is given, so the colour keeps the default blend and the two have to
    // be computed apart.
    table.formula("blend_add_smooth_alpha_apart",
                  unlit + unit("texture checker:8\nfiltering none\nalpha_op_ex add_smooth "
                               "src_manual src_diffuse 0.3"),
                  noLights, "add smooth");
    // The current colour is the first unit's texture here, which tests add smooth on the result of
    // another unit instead of on the vertex colour.
    table.formula("blend_add_smooth_second_unit",
                  "lighting off\n" + unit("texture gradient:8\nfiltering none") +
                      unit("texture checker:8\nfiltering none\ncolour_op_ex add_smooth src_manual "
                           "src_current 0.25 0.1 0.3"),
                  noLights, "add smooth");
    // The low exponent of 2 spreads the highlight over much of the plane, so the specular source
    // has a visible value at most pixels and not just in one small spot.
    const std::string litPlane =
        "lighting on\nambient 0.2 0.2 0.2\ndiffuse 0.5 0.4 0.3 1\nspecular 0.3 0.25 0.2 1 2\n";
    const std::string frontLight = "light key { type directional   direction 0.1 0.1 -1   diffuse "
                                   "0.8 0.8 0.8   specular 0.9 0.9 0.9 }\n";
    // Source1 passes its first source through, so the image is the highlight by itself. The
    // current colour is named to complete the line and must leave no trace.
    table.formula(
        "blend_specular_source1",
        litPlane +
            unit(
                "texture checker:8\nfiltering none\ncolour_op_ex source1 src_specular src_current"),
        planeScene(frontLight), "the specular source");
    // Neither source is the current colour, so the diffuse and ambient light drop out and the
    // texture is lit by the highlight alone.
    table.formula("blend_specular_modulate_texture",
                  litPlane + unit("texture checker:8\nfiltering none\ncolour_op_ex modulate "
                                  "src_specular src_texture"),
                  planeScene(frontLight), "the specular source");
    table.formula(
        "blend_specular_add_current",
        litPlane +
            unit("texture checker:8\nfiltering none\ncolour_op_ex add src_current src_specular"),
        planeScene(frontLight), "the specular source");
}

// Checks that a unit reads the coordinate set its script names, for single units and for two units
// at once.
void coordinateCases(Table& table)
{
    for (int set : {1, 2, 4, 7})
        table.reference("coordinate_set_" + std::to_string(set),
                        std::string(kLitPass) +
                            unit("texture checker:8\ntex_coord_set " + std::to_string(set)),
                        sphereScene());
    // The first unit takes set 3 and the second set 0. A program that numbered the sets by unit
    // would read 0 and 1 and show a different image.
    table.reference("coordinate_sets_two_units",
                    std::string(kLitPass) + unit("texture gradient:32\ntex_coord_set 3") +
                        unit("texture checker:8\ntex_coord_set 0\ncolour_op_ex modulate "
                             "src_texture src_current"),
                    sphereScene());
}

// Static and animated texture transforms, one case each, all on the same lit sphere.
void textureMatrixCases(Table& table)
{
    // The fixed time makes the animated cases repeatable, and since it is not zero they have moved
    // from their start: scroll_anim 0.3 0.1 has gone 0.375 and 0.125 by time 1.25.
    const std::string timed =
        std::string("scene Timed\n{\nambient 0.3 0.3 0.3\ntime 1.25\n") + kCamera +
        "light key { type directional   direction -1 -1 -1   diffuse 0.8 0.8 0.8 }\n"
        "object { mesh sphere   tessellation 24 }\n}\n";
    struct Transform
    {
        // The name completes the case name after texture_matrix_; the lines follow the texture
        // line inside the unit and may hold several attributes separated by line breaks.
        const char* name;
        const char* lines;
    };
    // Worked for static_transform_projective at u = v = 0.5: the first two rows give 0.7 and 0.8,
    // the last gives q = 0.4 - 0.2 + 1 = 1.2, and the lookup is at about 0.583 and 0.667. Dropping
    // the division would read at 0.7 and 0.8. For coordinates within 0..1 both projective rows
    // keep q positive, at least 0.6 and 1.5, so the division never meets zero.
    const Transform transforms[] = {
        {"static_scroll", "scroll 0.25 0.1"},
        {"static_scale", "scale 2 0.5"},
        {"static_rotate", "rotate 30"},
        {"static_transform", "transform 1 0.2 0 0.1  0 1 0 0.3  0 0 1 0  0 0 0 1"},
        // A last row other than 0 0 0 1 gives a q to divide by.
        {"static_transform_projective", "transform 1 0.2 0 0.1  0 1 0 0.3  0 0 1 0  0.8 -0.4 0 1"},
        {"static_transform_projective_scrolled",
         "transform 2 0 0 0  0 2 0 0  0 0 1 0  0.5 0.5 0 1.5\nscroll_anim 0.3 0.1"},
        {"static_scroll_rotate_scale", "scroll 0.1 0.2\nrotate 45\nscale 1.5 1.5"},
        {"anim_scroll", "scroll_anim 0.3 0.1"},
        {"anim_rotate", "rotate_anim 0.1"},
        {"anim_wave_scroll_x", "wave_xform scroll_x sine 0 0.3 0.2 0.5"},
        {"anim_wave_rotate", "wave_xform rotate triangle 0 0.5 0.1 0.4"},
        {"anim_wave_scale", "wave_xform scale_y square 1 0.5 0 0.25"},
        {"anim_scroll_static_scale", "scroll_anim 0.2 0\nscale 2 2"},
    };
    for (const Transform& transform : transforms)
        table.reference(std::string("texture_matrix_") + transform.name,
                        "lighting on\nambient 0.4 0.4 0.4\n" +
                            unit(std::string("texture checker:16\n") + transform.lines),
                        timed);
}

// Generated coordinates of each kind, alone, with a texture matrix on top, and over another unit,
// followed by the projected textures.
void environmentCases(Table& table)
{
    // GL's sphere map reflects the eye-to-vertex direction; the stage gives the library the
    // normal only, which stands for a viewer far away. A distant narrow camera is where both
    // agree, and the smooth gradient shows any drift of the coordinates. The view stays inside
    // the sphere's outline: at the rim the far-viewer coordinates jump across a triangle.
    const std::string distant =
        "scene Distant\n{\nambient 0.25 0.25 0.3\n"
        "camera { position 0 1 40   look_at 0 0 0   fov 2.2   near 20   far 60 }\n"
        "light key { type directional   direction -1 -1 -1   diffuse 0.9 0.9 0.8 }\n"
        "object { mesh sphere   tessellation 24 }\n}\n";
    // At 40 units a field of 2.2 degrees spans about 0.77 units to each side of the target, which
    // is the close crop the comment above asks for. Clamping keeps the gradient from wrapping
    // round at its edges.
    table.reference("env_map_spherical",
                    std::string(kLitPass) +
                        unit("texture gradient:64\ntex_address_mode clamp\nenv_map spherical"),
                    distant);
    table.reference("env_map_planar",
                    std::string(kLitPass) +
                        unit("texture gradient:32\ntex_address_mode clamp\nenv_map planar"),
                    distant);
    table.reference("env_map_cubic_reflection",
                    std::string(kLitPass) + unit("texture sky.png cubic\nenv_map cubic_reflection"),
                    sphereScene());
    table.reference("env_map_cubic_normal",
                    std::string(kLitPass) + unit("texture sky.png cubic\nenv_map cubic_normal"),
                    sphereScene());
    table.reference("env_map_cubic_reflection_torus",
                    "lighting off\n" + unit("texture sky.png cubic\nenv_map cubic_reflection"),
                    torusScene(""));
    // The top rows are the identity, so any change comes from q = 0.5u + 0.3v + 1. At u = v = 0.5
    // that is 1.4, and both coordinates shrink to about 0.357.
    table.reference("env_map_spherical_projective_matrix",
                    std::string(kLitPass) +
                        unit("texture gradient:64\ntex_address_mode clamp\nenv_map spherical\n"
                             "transform 1 0 0 0  0 1 0 0  0 0 1 0  0.5 0.3 0 1"),
                    distant);
    // The same matrix on a cube map, where GL looks up by s, t and r and does not use q. The first
    // three rows are the identity, so the image is that of the plain reflection.
    table.reference("env_map_cubic_reflection_projective_matrix",
                    std::string(kLitPass) +
                        unit("texture sky.png cubic\nenv_map cubic_reflection\n"
                             "transform 1 0 0 0  0 1 0 0  0 0 1 0  0.5 0.3 0 1"),
                    sphereScene());
    table.reference(
        "env_map_spherical_scrolled",
        std::string(kLitPass) +
            unit("texture gradient:64\ntex_address_mode clamp\nenv_map spherical\nscale 0.8 0.8"),
        distant);
    // The cube map is added over an ordinary texture, so one unit uses the mesh's coordinates
    // while the next generates its own.
    table.reference("env_map_cubic_normal_over_base",
                    std::string(kLitPass) + unit("texture checker:16") +
                        unit("texture sky.png cubic\nenv_map cubic_normal\ncolour_op_ex add "
                             "src_texture src_current"),
                    sphereScene());
    // The script does not mention the projection; it comes with CaseSetup::Projector. Without that
    // setup this would be an ordinary checker texture on the torus.
    table.reference("projective_texture",
                    std::string(kLitPass) + unit("texture checker:16\ntex_address_mode clamp"),
                    torusScene(""), CaseSetup::Projector);
    // The border colour is black and the unit modulates, so everything outside the projected
    // square turns black and its outline can be seen. The first unit keeps the mesh's coordinates
    // beside it.
    table.reference(
        "projective_texture_unlit_second_unit",
        "lighting off\n" + unit("texture gradient:32") +
            unit("texture checker:8\ntex_address_mode border\ntex_border_colour 0 0 0 1\n"
                 "colour_op_ex modulate src_texture src_current"),
        torusScene(""), CaseSetup::Projector);
}

/// The pass asks the generator for per-pixel fog in its own section.
const char* const kPixelFogSection = "vantle_system\n{\nfog_stage ffp per_pixel\n}\n";

// Runs each fog mode through three routes: the stage's per-vertex default, per pixel by the
// scheme's setup, and per pixel by a section in the pass. Scene fog comes first, then the pass's
// override, then the edge cases of saturation, alpha and clipping.
void fogCases(Table& table)
{
    struct Fog
    {
        // The name goes into the case name. The line belongs to the scene for scene fog and to the
        // pass for an override, so the two tables below end their lines differently.
        const char* name;
        const char* line;
    };
    // After the colour come the density and then the range; linear leaves the density at 0, the
    // exponential modes leave the range at 0. At a depth of 3.9 the surface keeps (6 - 3.9) / 3.5
    // = 0.6 of its colour in the linear case, and e^-0.975, about 0.38, in the exp case. The lines
    // end with a break because torusScene splices them in.
    const Fog fogs[] = {{"none", ""},
                        {"linear", "fog linear 0.6 0.65 0.7 0 2.5 6\n"},
                        {"exp", "fog exp 0.5 0.6 0.75 0.25 0 0\n"},
                        {"exp2", "fog exp2 0.7 0.6 0.5 0.2 0 0\n"}};
    // Lit colour plus highlight stay inside 0..1, so the fog formula alone decides; the
    // saturated case below adds the colour sum's clamp.
    const std::string pass = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.55 0.5 0.45 1\n"
                             "specular 0.35 0.35 0.35 1 20\n";
    for (const Fog& fog : fogs)
    {
        table.reference(std::string("fog_scene_") + fog.name + "_per_vertex", pass,
                        torusScene(fog.line));
        table.reference(std::string("fog_scene_") + fog.name + "_per_pixel", pass,
                        torusScene(fog.line), CaseSetup::SchemeFogPerPixel);
        // The section can follow directly because the pass text ends with a line break.
        table.reference(std::string("fog_scene_") + fog.name + "_per_pixel_pass_state",
                        pass + kPixelFogSection, torusScene(fog.line));
    }
    // A thin, nearly white fog that the overrides have to replace. If a pass ignored its override,
    // the image would be brighter and almost free of fog.
    const std::string sceneFog = "fog exp 0.9 0.9 0.9 0.05 0 0\n";
    // These lines have no break at the end. The entry "none" must switch the scene's fog off for
    // the pass, so the numbers after the mode, white among them, may not show.
    const Fog overrides[] = {{"none", "fog_override true none 1 1 1 0 0 0"},
                             {"linear", "fog_override true linear 0.2 0.3 0.5 0 2 7"},
                             {"exp", "fog_override true exp 0.8 0.4 0.3 0.3 0 0"},
                             {"exp2", "fog_override true exp2 0.3 0.7 0.4 0.22 0 0"}};
    for (const Fog& fog : overrides)
    {
        table.reference(std::string("fog_override_") + fog.name + "_per_vertex", pass + fog.line,
                        torusScene(sceneFog));
        table.reference(std::string("fog_override_") + fog.name + "_per_pixel", pass + fog.line,
                        torusScene(sceneFog), CaseSetup::SchemeFogPerPixel);
        // The extra line break keeps the section's first word from joining the last number of the
        // override line.
        table.reference(std::string("fog_override_") + fog.name + "_per_pixel_pass_state",
                        pass + fog.line + "\n" + kPixelFogSection, torusScene(sceneFog));
    }
    // The highlight saturates the colour sum; fog blends the unclamped sum, per vertex and per
    // pixel alike.
    const std::string saturated =
        "lighting on\nambient 0.4 0.4 0.4\ndiffuse 0.8 0.7 0.6 1\nspecular 0.7 0.7 0.7 1 20";
    // At full light red is 0.3 * 0.4 + 0.9 * 0.8 + 0.7 = 1.54, while the pass above reaches about
    // 0.94. With a fog factor of 0.5 and fog red of 0.5, the unclamped sum gives 0.77 + 0.25 =
    // 1.02; clamping before the fog would give 0.75, a visibly darker highlight.
    table.reference("fog_exp_saturated_highlight", saturated,
                    torusScene("fog exp 0.5 0.6 0.75 0.25 0 0\n"));
    table.reference("fog_exp_saturated_highlight_per_pixel", saturated,
                    torusScene("fog exp 0.5 0.6 0.75 0.25 0 0\n"), CaseSetup::SchemeFogPerPixel);
    table.reference("fog_exp2_saturated_highlight_per_pixel_pass_state",
                    saturated + "\n" + kPixelFogSection,
                    torusScene("fog exp2 0.5 0.6 0.75 0.2 0 0\n"));
    // Fog tints the colour channels only: a translucent fogged surface keeps its alpha.
    table.reference("fog_exp_translucent_per_vertex",
                    "lighting on\nambient 0.4 0.4 0.4\ndiffuse 0.8 0.7 0.6 0.4\n"
                    "scene_blend alpha_blend\ndepth_write off",
                    torusScene("fog exp 0.5 0.6 0.75 0.25 0 0\n"));
    // Without lighting the fog works on the texture's colour, so it has to come after the texture
    // units and not just after the lights.
    table.reference("fog_textured_unlit_per_pixel", "lighting off\n" + unit("texture checker:16"),
                    torusScene("fog exp2 0.5 0.5 0.5 0.25 0 0\n"), CaseSetup::SchemeFogPerPixel);

    // A slab of two triangles a face, passing under the camera: the near plane clips triangles
    // whose far corners lie behind the eye. GL takes each vertex's depth as |ze|, interpolates
    // it and computes the factor per fragment, which the per-pixel stage does. Per vertex, the
    // stage interpolates the factor: exact for a linear range holding every vertex's depth (a
    // designed difference otherwise, shown by Media/Materials/KnownDifferences.material).
    const auto slabScene = [](const std::string& fog)
    {
        // Takes the fog line like torusScene, with its line break. The tessellation of 1 is what
        // makes the case: smaller triangles would bring the interpolated factor close to the exact
        // one and hide a difference.
        return "scene Slab\n{\nambient 0.3 0.3 0.3\n" + fog +
               "camera { position 0 1.2 3.2   look_at 0 -0.2 -2   fov 50   near 0.5   far 50 }\n"
               "light key { type directional   direction -1 -2 -1   diffuse 0.9 0.9 0.9 }\n"
               "object { mesh box   position 0 -0.6 -1   scale 3 0.2 7   tessellation 1 }\n}\n";
    };
    const std::string slab = "lighting on\nambient 0.3 0.3 0.3\ndiffuse 0.55 0.5 0.45 1\n";
    // The loop runs over a temporary list that lives until it ends, and the entries hold pointers
    // to string literals, so nothing dangles.
    for (const Fog& fog : {Fog{"linear", "fog linear 0.5 0.6 0.75 0 1 9\n"},
                           Fog{"exp", "fog exp 0.5 0.6 0.75 0.35 0 0\n"},
                           Fog{"exp2", "fog exp2 0.5 0.6 0.75 0.2 0 0\n"}})
        table.reference(std::string("fog_coarse_slab_") + fog.name + "_per_pixel", slab,
                        slabScene(fog.line), CaseSetup::SchemeFogPerPixel);
    // The wide range 0..16 keeps every vertex's factor unclamped. With the range 1..9 above,
    // vertices at depths 3 and 13 would get 0.75 and a clamped 0, and halfway between them 0.375,
    // while depth 8 calls for 0.125. Narrowing this range or enlarging the slab can bring that
    // difference in.
    table.reference("fog_coarse_slab_linear_per_vertex", slab,
                    slabScene("fog linear 0.5 0.6 0.75 0 0 16\n"));
}

/// shading flat: every triangle takes one vertex's colours, lit, tracked or textured.
void shadingCases(Table& table)
{
    // The highlight makes neighbouring vertices differ clearly, so taking the wrong vertex of a
    // triangle changes the facets.
    table.reference("shading_flat_lit", std::string(kLitPass) + "shading flat", sphereScene());
    table.reference("shading_flat_vertex_colour_textured",
                    "lighting off\ndiffuse vertexcolour\nshading flat\n" +
                        unit("texture checker:8"),
                    sphereScene());
    // Flat shading fixes the colour for a triangle, but the fog still follows the depth of each
    // pixel, so the facets must show a gradient of fog.
    table.reference("shading_flat_fogged_per_pixel",
                    std::string(kLitPass) + "shading flat\n" + kPixelFogSection,
                    torusScene("fog exp 0.5 0.6 0.75 0.25 0 0\n"));
}

// Passes that are drawn once for each light of a type and added up, with a single draw of all
// lights beside them.
void iterationCases(Table& table)
{
    // Two point and two directional lights, so a per-light pass is drawn twice and has two lights
    // of the other type to leave out.
    const std::string lights = std::string("scene Iterate\n{\nambient 0.1 0.1 0.1\n") + kCamera +
                               pointLight(0, 0.5) + pointLight(3, 0.5) + directionalLight(1, 0.5) +
                               directionalLight(6, 0.4) +
                               "object { mesh sphere   tessellation 24 }\n}\n";
    // The draws are summed by the add blend. The ambient is black because it would otherwise be
    // counted once per draw: with two lights, twice.
    const std::string pass =
        "lighting on\nambient 0 0 0\ndiffuse 0.9 0.9 0.9 1\nspecular 0.4 0.4 0.4 1 16\n"
        "scene_blend add\n";
    table.reference("iteration_once_per_light_point", pass + "iteration once_per_light point",
                    lights);
    table.reference("iteration_once_per_light_directional",
                    pass + "iteration once_per_light directional", lights);
    // The texture multiplies each light's share before the sum, so every one of the repeated draws
    // needs the texture unit and not just the first.
    table.reference("iteration_one_per_light_point_textured",
                    pass + "iteration 1 per_light point\n" + unit("texture checker:16"), lights);
    // The same pass and scene drawn once: all four lights have to be summed inside the program
    // here and not by the blending.
    table.reference("iteration_once_single_pass_mixed", pass + "iteration once", lights);
}
} // namespace

// Returns the complete list. The reference stays valid until the program ends, so callers may keep
// it or pointers to its cases, and no caller can change what the others see.
const std::vector<ImageCase>& imageCases()
{
    // A local static is initialised on the first call, and the language guarantees that this
    // happens once even if threads call at the same time. The lambda lets the list be filled step
    // by step and still be constant.
    static const std::vector<ImageCase> cases = []
    {
        Table table;
        // The order of these calls is the order of the cases in the list. A new case function has
        // to be called here, or its cases never reach the suite.
        lightingCases(table);
        lightCountCases(table);
        trackingCases(table);
        shininessCases(table);
        textureUnitCases(table);
        blendCases(table);
        coordinateCases(table);
        textureMatrixCases(table);
        environmentCases(table);
        fogCases(table);
        shadingCases(table);
        iterationCases(table);
        return table.take();
    }();
    return cases;
}
} // namespace VantleImageSuite
