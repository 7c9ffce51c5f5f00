#pragma once
// Where each stage's function invocations fall in the generated programs. An entry function
// sorts its invocations by group, then by the order a stage gives them within its group, so
// these groups alone decide whose statements run first: a stage that reads what another stage
// writes must have the later group. Every group of both programs is here, next to the checks of
// the relations the stages rely on, so a changed number cannot quietly reorder the source.

namespace Vesk::Vantle
{
/// Groups of the vertex program's invocations.
namespace VertexGroup
{
constexpr int kTransform = 100;
constexpr int kColour = 200;
constexpr int kLighting = 300; ///< fixed-function, per-pixel and normal-map lighting
constexpr int kTexturing = 400;
constexpr int kShadow = 401; ///< the integrated PSSM stage
constexpr int kFog = 500;
/// The program processor's assignments into packed outputs.
constexpr int kOutputPacking = 2000;
} // namespace VertexGroup

/// Groups of the fragment program's invocations.
namespace FragmentGroup
{
/// The program processor's assignments out of packed inputs.
constexpr int kInputPacking = 0;
constexpr int kColourBegin = 100;
constexpr int kLighting = 101; ///< per-pixel and normal-map lighting
constexpr int kShadow = 102;   ///< the integrated PSSM stage
constexpr int kTexturing = 200;
constexpr int kColourEnd = 300;
constexpr int kFog = 400;
constexpr int kAlphaTest = 500;
} // namespace FragmentGroup

// The stages' execution orders are checked against the fixed-function orders where each stage
// returns its own, so that this table needs nothing of the stage contract and the packing
// processor can read its groups too.

/// Execution order of the alpha test stage: after every stage that writes the fragment colour.
constexpr int kAlphaTestStageOrder = 600;

/// Execution order of the integrated PSSM stage: added beside the fixed-function stages,
/// directly after texturing.
constexpr int kIntegratedPSSM3StageOrder = 401;

static_assert(VertexGroup::kTransform < VertexGroup::kColour &&
                  VertexGroup::kColour < VertexGroup::kLighting &&
                  VertexGroup::kLighting < VertexGroup::kTexturing,
              "vertex transform, colour, lighting and texturing run in stage order: lighting "
              "accumulates into the colours the colour stage sets");
static_assert(VertexGroup::kTexturing < VertexGroup::kShadow &&
                  VertexGroup::kShadow < VertexGroup::kFog,
              "the shadow stage's vertex group sits between texturing and fog, as the stage does");
static_assert(VertexGroup::kFog < VertexGroup::kOutputPacking,
              "outputs are packed after every stage has written them");

static_assert(FragmentGroup::kInputPacking < FragmentGroup::kColourBegin,
              "inputs are unpacked before any stage reads them");
static_assert(FragmentGroup::kColourBegin < FragmentGroup::kLighting,
              "fragment lighting starts from the colours the colour stage begins with");
static_assert(FragmentGroup::kLighting < FragmentGroup::kShadow,
              "the shadow factor darkens the lit colour");
static_assert(FragmentGroup::kShadow < FragmentGroup::kTexturing,
              "the texture units blend with the lit and shadowed colour");
static_assert(FragmentGroup::kTexturing < FragmentGroup::kColourEnd,
              "the colour stage adds specular after texturing");
static_assert(FragmentGroup::kColourEnd < FragmentGroup::kFog,
              "fog blends into the finished colour");
static_assert(FragmentGroup::kFog < FragmentGroup::kAlphaTest,
              "the alpha test reads the final colour, after fog as GL tests it (fog keeps alpha)");
} // namespace Vesk::Vantle
