// The GLSL shader library against the calls the fixed-function stages make: programs built with
// the program model carry each stage's invocations with the operand types, directions and masks
// the stages give them; the GLSL writer declares one prototype per call signature, and every
// prototype must be defined by the program's library files with the same parameter types and
// qualifiers (glslang's linker matches types but not qualifiers, so both are checked), and the
// programs must link with their library objects. The same holds for the programs the stages
// themselves generate for a table of passes.

#include "ShaderLibraryPassCases.h"
#include "WriterTestSupport.h"

#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramWriter.h"

#include <map>
#include <regex>
#include <set>
#include <vector>

namespace WriterTests
{
namespace
{
// These masks narrow a wider operand at one call only: kLightDiffuse(XYZ) passes three components
// of a four-component uniform, so the call needs a prototype with a three-component type in that
// place.
constexpr int XYZ = Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z;
constexpr int W = Operand::MASK_W;

// Decides in buildProgram() where the parameter comes from: resolved on the program, resolved on
// the main function, or created anew as a constant.
enum class Kind
{
    Uniform,
    Local,
    Constant
};

/// One operand: a parameter (found again by name within a program), its direction and mask.
struct Arg
{
    std::string name;
    GpuConstantType type;
    Kind kind;
    // The trailing defaults let uniform() and local() fill in just name, type and kind; an operand
    // is read, and read whole, unless out() or a mask says otherwise.
    Operand::OpSemantic direction = IN;
    int mask = ALL;

    // Returns a changed copy, as the mask operator does, so the shared constants below stay as
    // they are and the two can be chained: kOutDiffuse(XYZ).out() is a three-component output.
    Arg out() const
    {
        Arg arg = *this;
        arg.direction = OUT;
        return arg;
    }
    Arg operator()(int componentMask) const
    {
        Arg arg = *this;
        arg.mask = componentMask;
        return arg;
    }
};

Arg uniform(const std::string& name, GpuConstantType type)
{
    return {name, type, Kind::Uniform};
}
Arg local(const std::string& name, GpuConstantType type)
{
    return {name, type, Kind::Local};
}
// buildProgram() does not look a constant up by name, so every use becomes a parameter of its own.
const Arg kConstant{"", GCT_FLOAT1, Kind::Constant};

struct Call
{
    std::string function;
    // Operands are pushed in this order, which makes the order part of the signature that is
    // compared with the library.
    std::vector<Arg> args;
};

/// A vertex or fragment program of one stage configuration.
struct ProgramCase
{
    // Also the stem of the files linkWithLibraries() writes, so two cases of the same stage need
    // different names to keep their files apart.
    std::string name;
    GpuProgramType type;
    // Used both as the dependencies of the built program and as the list of files searched for
    // definitions; a call into a library not named here counts as undefined.
    std::vector<std::string> libraries;
    std::vector<Call> calls;
};

// The parameters the stages resolve, by the types they give them.
const Arg kWorldViewProj = uniform("worldviewproj_matrix", GCT_MATRIX_4X4);
const Arg kWorldView = uniform("worldview_matrix", GCT_MATRIX_4X4);
const Arg kWorldViewIT = uniform("inverse_transpose_worldview_matrix", GCT_MATRIX_4X4);
const Arg kWorld = uniform("world_matrix", GCT_MATRIX_4X4);
const Arg kWorldIT = uniform("inverse_transpose_world_matrix", GCT_MATRIX_4X4);
const Arg kView = uniform("view_matrix", GCT_MATRIX_4X4);
const Arg kTextureMatrix = uniform("texture_matrix", GCT_MATRIX_4X4);
const Arg kTexViewProjImage = uniform("gTexViewProjImageMatrix", GCT_MATRIX_4X4);
// Shader inputs and outputs are modelled as locals of the main function. That is enough here
// because a prototype holds only qualifiers and types, not where a parameter lives.
const Arg kPosition = local("iPos", GCT_FLOAT4);
const Arg kClipPosition = local("oPos", GCT_FLOAT4);
const Arg kNormal = local("iNormal", GCT_FLOAT3);
const Arg kDiffuse = local("diffuse", GCT_FLOAT4);
const Arg kSpecular = local("specular", GCT_FLOAT4);
const Arg kOutDiffuse = local("oColor_0", GCT_FLOAT4);
const Arg kOutSpecular = local("oColor_1", GCT_FLOAT4);
// One name serves for any four-component colour uniform, since names do not enter the prototypes.
const Arg kColour4 = uniform("surface_colour", GCT_FLOAT4);
const Arg kLightPosition = uniform("light_position_view_space", GCT_FLOAT4);
const Arg kLightDirection = uniform("light_direction_view_space", GCT_FLOAT4);
const Arg kAttenuation = uniform("light_attenuation", GCT_FLOAT4);
const Arg kSpotParams = uniform("spotlight_params", GCT_FLOAT3);
const Arg kLightDiffuse = uniform("derived_light_diffuse", GCT_FLOAT4);
const Arg kLightSpecular = uniform("derived_light_specular", GCT_FLOAT4);
const Arg kShininess = uniform("surface_shininess", GCT_FLOAT1);
const Arg kTexel = local("texel", GCT_FLOAT4);
const Arg kSource1 = local("source1", GCT_FLOAT4);
const Arg kSource2 = local("source2", GCT_FLOAT4);
const Arg kFogColour = uniform("gFogColor", GCT_FLOAT4);
const Arg kFogParams = uniform("gFogParams", GCT_FLOAT4);
const Arg kFogFactor = local("fogFactor", GCT_FLOAT1);

const char* const kCommon = "FFPLib_Common";

std::vector<ProgramCase> colourAndTransformCases()
{
    // Four scalars in and one four-component colour out. buildProgram() gives each constant the
    // value 0.5; only the types matter to the test.
    const Call constructWhite{"FFP_Construct",
                              {kConstant, kConstant, kConstant, kConstant, kDiffuse.out()}};
    return {
        {"TransformAndColour_VS",
         GPT_VERTEX_PROGRAM,
         {"FFPLib_Transform", kCommon},
         {{"FFP_Transform", {kWorldViewProj, kPosition, kClipPosition.out()}},
          constructWhite,
          {"FFP_Assign", {kDiffuse, kOutDiffuse.out()}}}},
        {"Colour_FS",
         GPT_FRAGMENT_PROGRAM,
         {kCommon},
         {constructWhite,
          {"FFP_Assign", {kDiffuse, kOutDiffuse.out()}},
          {"FFP_Add", {kOutDiffuse(XYZ), kSpecular(XYZ), kOutDiffuse(XYZ).out()}}}},
    };
}

std::vector<ProgramCase> lightingCases()
{
    // Builds one light call with its operands in signature order. The shortest is the diffuse
    // directional light with 6: matrix, normal, direction, light colour, sum in and sum out. The
    // longest is the specular spot light with 15, named FFP_Light_Spot_DiffuseSpecular.
    auto light = [&](const std::string& type, bool specular)
    {
        // Only the diffuse directional light goes without the view-space position.
        std::vector<Arg> args =
            type == "Directional" && !specular
                ? std::vector<Arg>{kWorldViewIT, kNormal}
                : std::vector<Arg>{kWorldView, kPosition, kWorldViewIT, kNormal};
        if (type == "Directional")
            args.push_back(kLightDirection(XYZ));
        if (type != "Directional")
            args.push_back(kLightPosition(XYZ));
        // Tested after the position has been pushed, so a spot light gets position, direction,
        // attenuation and cone parameters in that order. Merging this with the directional branch
        // above would put the direction first.
        if (type == "Spot")
            args.push_back(kLightDirection(XYZ));
        if (type != "Directional")
            args.push_back(kAttenuation);
        if (type == "Spot")
            args.push_back(kSpotParams);
        args.push_back(kLightDiffuse(XYZ));
        if (specular)
        {
            args.push_back(kLightSpecular(XYZ));
            args.push_back(kShininess);
        }
        // The running sums are passed twice, first as inputs and then as separate outputs, rather
        // than as one inout operand. All inputs must be pushed before the first output.
        args.push_back(kOutDiffuse(XYZ));
        if (specular)
            args.push_back(kOutSpecular(XYZ));
        args.push_back(kOutDiffuse(XYZ).out());
        if (specular)
            args.push_back(kOutSpecular(XYZ).out());
        return Call{"FFP_Light_" + type + (specular ? "_DiffuseSpecular" : "_Diffuse"), args};
    };
    ProgramCase lit{"Lighting_VS", GPT_VERTEX_PROGRAM, {kCommon, "FFPLib_Lighting"}, {}};
    // Global illumination for every tracking combination, then the tracked light colours.
    lit.calls = {
        {"FFP_Modulate", {kColour4, kDiffuse, kOutDiffuse.out()}},
        {"FFP_Assign", {kColour4(XYZ), kOutDiffuse(XYZ).out()}},
        {"FFP_Add", {kColour4, kOutDiffuse, kOutDiffuse.out()}},
        {"FFP_Assign", {kColour4, kOutDiffuse.out()}},
        {"FFP_Modulate", {kDiffuse(XYZ), kLightDiffuse(XYZ), kLightDiffuse(XYZ).out()}},
        // The colour channels of the sum apart from its alpha.
        {"FFP_Modulate", {kColour4(XYZ), kDiffuse(XYZ), kOutDiffuse(XYZ).out()}},
        {"FFP_Add", {kColour4(XYZ), kOutDiffuse(XYZ), kOutDiffuse(XYZ).out()}},
        {"FFP_Assign", {kColour4(W), kOutDiffuse(W).out()}},
    };
    // Three light types with and without specular add six calls to the eight above.
    for (const char* type : {"Directional", "Point", "Spot"})
        for (bool specular : {false, true})
            lit.calls.push_back(light(type, specular));
    return {lit};
}

std::vector<ProgramCase> texturingCases()
{
    ProgramCase vs{"Texturing_VS", GPT_VERTEX_PROGRAM, {kCommon, "FFPLib_Texturing"}, {}};
    ProgramCase fs{"Texturing_FS", GPT_FRAGMENT_PROGRAM, {kCommon, "FFPLib_Texturing"}, {}};
    // Coordinate widths by texture type: 1D, 2D, 3D and cube maps.
    const GpuConstantType widths[] = {GCT_FLOAT1, GCT_FLOAT2, GCT_FLOAT3};
    // The four sampler types need only three coordinate widths, because 3D and cube maps both take
    // three components.
    const GpuConstantType samplers[] = {GCT_SAMPLER1D, GCT_SAMPLER2D, GCT_SAMPLER3D,
                                        GCT_SAMPLERCUBE};
    for (GpuConstantType width : widths)
    {
        // The numeric value of the type keeps the names of the three widths apart; the output is
        // already marked OUT here, so the calls below use it as it is.
        const std::string suffix = std::to_string(int(width));
        const Arg in = local("iTexcoord" + suffix, width);
        const Arg out = local("oTexcoord" + suffix, width).out();
        vs.calls.push_back({"FFP_TransformTexCoord", {kTextureMatrix, in, out}});
        vs.calls.push_back({"FFP_Assign", {in, out}});
        // Environment maps, with and without the texture matrix.
        for (bool matrix : {false, true})
        {
            // Both lists start with just the matrices. The optional texture matrix has to be
            // appended before the normal, position and output are, which is why those are inserted
            // only after the branch.
            std::vector<Arg> sphere = {kWorldIT, kView};
            std::vector<Arg> reflect = {kWorld, kWorldIT, kView};
            if (matrix)
            {
                sphere.push_back(kTextureMatrix);
                reflect.push_back(kTextureMatrix);
            }
            sphere.insert(sphere.end(), {kNormal, out});
            // With the texture matrix the full order is world, inverse transpose world, view,
            // texture matrix, normal, position, output.
            reflect.insert(reflect.end(), {kNormal, kPosition, out});
            vs.calls.push_back({"FFP_GenerateTexCoord_EnvMap_Sphere", sphere});
            vs.calls.push_back({"FFP_GenerateTexCoord_EnvMap_Normal", sphere});
            vs.calls.push_back({"FFP_GenerateTexCoord_EnvMap_Reflect", reflect});
        }
    }
    const Arg projected = local("oTexcoordProj", GCT_FLOAT3);
    vs.calls.push_back({"FFP_GenerateTexCoord_Projection",
                        {kWorld, kTexViewProjImage, kPosition, projected.out()}});
    // Projective texture matrices: (s, t, q) of 1D and 2D units from a read or generated
    // coordinate, (s, t, r, q) of 3D and cube units.
    const Arg projected4 = local("oTexcoordProj4", GCT_FLOAT4);
    // Each width gives a three-component result here. The call after the loop repeats the
    // three-component input with a four-component result, so those two overloads differ only in
    // the type of their output.
    for (GpuConstantType width : widths)
        vs.calls.push_back({"FFP_TransformTexCoordProj",
                            {kTextureMatrix, local("iTexcoord" + std::to_string(int(width)), width),
                             projected.out()}});
    vs.calls.push_back({"FFP_TransformTexCoordProj",
                        {kTextureMatrix, local("iTexcoord3", GCT_FLOAT3), projected4.out()}});

    for (GpuConstantType samplerType : samplers)
    {
        // All four samplers carry the same name; buildProgram() tells them apart by type, so they
        // become four parameters.
        const Arg sampler = uniform("gTextureSampler", samplerType);
        const GpuConstantType width = samplerType == GCT_SAMPLER1D   ? GCT_FLOAT1
                                      : samplerType == GCT_SAMPLER2D ? GCT_FLOAT2
                                                                     : GCT_FLOAT3;
        fs.calls.push_back(
            {"FFP_SampleTexture",
             {sampler, local("iTexcoord" + std::to_string(int(width)), width), kTexel.out()}});
        // The projected coordinate has three components whatever the sampler type, and is read
        // here, so it goes in without out().
        fs.calls.push_back({"FFP_SampleTextureProj", {sampler, projected, kTexel.out()}});
        // 3D and cube samplers are called with the four-component coordinate as well, which makes
        // ten sampling calls: four plain, four projective and these two.
        if (width == GCT_FLOAT3)
            fs.calls.push_back({"FFP_SampleTextureProj", {sampler, projected4, kTexel.out()}});
    }
    // Blend arguments: current, texture, diffuse, specular, manual alpha and manual colour.
    fs.calls.push_back({"FFP_Assign", {kTexel, kSource1.out()}});
    fs.calls.push_back({"FFP_Construct", {kConstant, kSource2.out()}});
    fs.calls.push_back(
        {"FFP_Construct", {kConstant, kConstant, kConstant, kConstant, kSource2.out()}});
    // Blend operations on the whole colour, the colour channels and the alpha channel.
    for (int target : {ALL, XYZ, W})
    {
        const Arg result = kOutDiffuse(target).out();
        for (const char* op : {"FFP_Assign"})
            fs.calls.push_back({op, {kSource1(target), result}});
        for (const char* op : {"FFP_Modulate", "FFP_ModulateX2", "FFP_ModulateX4", "FFP_Add",
                               "FFP_AddSigned", "FFP_AddSmooth", "FFP_Subtract"})
            fs.calls.push_back({op, {kSource1(target), kSource2(target), result}});
        // Four of the factors are scalars, the last is a whole colour. kDiffuse stays unmasked for
        // every target, so with XYZ the call mixes three-component colours with a four-component
        // factor, which needs its own overload.
        for (const Arg& factor : {kDiffuse(W), kTexel(W), kOutDiffuse(W), kConstant, kDiffuse})
            fs.calls.push_back({"FFP_Lerp", {kSource2(target), kSource1(target), factor, result}});
        fs.calls.push_back({"FFP_DotProduct", {kSource2(target), kSource1(target), result}});
    }
    return {vs, fs};
}

std::vector<ProgramCase> fogCases()
{
    // Written by the vertex program and read by the per-pixel fragment program. Each program
    // resolves a local of its own, so only the type is shared between them.
    const Arg depth = local("depth", GCT_FLOAT1);
    ProgramCase vs{"Fog_VS", GPT_VERTEX_PROGRAM, {"FFPLib_Fog"}, {}};
    for (const char* mode : {"Linear", "Exp", "Exp2"})
        vs.calls.push_back({std::string("FFP_VertexFog_") + mode,
                            {kWorldViewProj, kPosition, kFogParams, kFogFactor.out()}});
    vs.calls.push_back({"FFP_PixelFog_Depth", {kWorldViewProj, kPosition, depth.out()}});

    // Blending by a fog factor from the vertex stage is a plain interpolation with a scalar
    // factor, so this program depends on the common library alone.
    ProgramCase perVertex{"VertexFog_FS", GPT_FRAGMENT_PROGRAM, {kCommon}, {}};
    perVertex.calls.push_back(
        {"FFP_Lerp", {kFogColour, kOutDiffuse, kFogFactor, kOutDiffuse.out()}});
    ProgramCase perPixel{"PixelFog_FS", GPT_FRAGMENT_PROGRAM, {kCommon, "FFPLib_Fog"}, {}};
    for (const char* mode : {"Linear", "Exp", "Exp2"})
        perPixel.calls.push_back({std::string("FFP_PixelFog_") + mode,
                                  {depth, kFogParams, kFogColour, kOutDiffuse, kOutDiffuse.out()}});
    return {vs, perVertex, perPixel};
}

std::vector<ProgramCase> packingCases()
{
    // Split outputs travel one component at a time between a local and a packed slot.
    const Arg split = local("lsplit_oTexcoord3_0", GCT_FLOAT3);
    const Arg slot = local("oTexcoord4_1", GCT_FLOAT4);
    // Both calls come down to one float in and one float out: X of a three-component local into W
    // of the slot, then an unmasked scalar into its X.
    return {{"Packing_VS",
             GPT_VERTEX_PROGRAM,
             {kCommon},
             {{"FFP_Assign", {split(Operand::MASK_X), slot(W).out()}},
              {"FFP_Assign", {kFogFactor, slot(Operand::MASK_X).out()}}}}};
}

std::vector<ProgramCase> allCases()
{
    std::vector<ProgramCase> cases;
    for (auto&& group :
         {colourAndTransformCases(), lightingCases(), texturingCases(), fogCases(), packingCases()})
        cases.insert(cases.end(), group.begin(), group.end());
    return cases;
}

/// Builds the program of a case; operands with the same name share one parameter.
ProgramUnderTest buildProgram(const ProgramCase& programCase)
{
    ProgramUnderTest built(programCase.type);
    // Goes by the case's own list, so the program depends on exactly the files whose definitions
    // the tests compare with or link.
    for (const std::string& library : programCase.libraries)
        built.program->addDependency(library);
    // Lives for one program only, so parameters are shared between the calls of a case but never
    // between cases.
    std::map<std::string, ParameterPtr> parameters;
    int order = 0;
    int uniformIndex = 0; // unique, so uniforms of different types never share a name
    for (const Call& call : programCase.calls)
    {
        // The rising order number gives each call its own place in the sequence of the case. The
        // raw pointer is handed to the main function below and not deleted here.
        auto* invocation = new FunctionInvocation(call.function, 100, order++);
        for (const Arg& arg : call.args)
        {
            ParameterPtr parameter;
            // The type is part of the key because names repeat across types: the gTextureSampler
            // operands of the texturing case give four entries, while kOutDiffuse read and written
            // in one call gives one.
            const std::string key = arg.name + "/" + std::to_string(int(arg.type));
            switch (arg.kind)
            {
            case Kind::Constant:
                parameter = ParameterFactory::createConstParamFloat(0.5f);
                break;
            case Kind::Uniform:
                if (!parameters.count(key))
                    parameters[key] = built.program->resolveParameter(arg.type, uniformIndex++,
                                                                      GPV_GLOBAL, arg.name);
                parameter = parameters[key];
                break;
            case Kind::Local:
                // The type number is added to the name as well, so locals with the same base name
                // and different types stay distinct within the main function.
                if (!parameters.count(key))
                    parameters[key] = built.main->resolveLocalParameter(
                        Parameter::SEMANTIC_NONE, 0, arg.name + "_" + std::to_string(int(arg.type)),
                        arg.type);
                parameter = parameters[key];
                break;
            }
            // Direction and mask belong to the operand, not to the parameter, so one colour can be
            // read by its XYZ channels in one call and written whole in another.
            invocation->pushOperand(parameter, arg.direction, arg.mask);
        }
        built.main->addAtomInstace(invocation);
    }
    return built;
}

/// Prototypes the writer declared, one per line of the forward-declaration block.
std::vector<std::string> declaredPrototypes(const std::string& source)
{
    std::vector<std::string> prototypes;
    // Takes a line only if it is a complete, unindented void prototype ending in a semicolon,
    // which leaves out function definitions and calls.
    const std::regex prototype(R"(^void \w+\([^)]*\);$)");
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, prototype))
            prototypes.push_back(line);
    return prototypes;
}

/// The library file's function definitions in the writer's prototype form: "void name(in T, out
/// T);" with qualifiers and types only (a missing qualifier means in).
std::set<std::string> definedPrototypes(const std::string& libraryName,
                                        const std::string& language = "glsl")
{
    // Overloads remain separate entries because the types are part of the text.
    std::set<std::string> prototypes;
    const std::string text = readLibraryText(libraryName + "." + language);
    // Needs an opening brace after the parameter list, so forward declarations are skipped. The
    // list may run over several lines, and functions that return a value are not collected.
    const std::regex definition(R"(void\s+(\w+)\s*\(([^)]*)\)\s*\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), definition);
         it != std::sregex_iterator(); ++it)
    {
        std::string prototype = "void " + (*it)[1].str() + "(";
        std::istringstream parameters((*it)[2].str());
        bool first = true;
        // For example, "void F(vec4 a, out vec4 b) {" becomes "void F(in vec4, out vec4);". An
        // empty list never enters the loop and gives "void F();".
        for (std::string parameter; std::getline(parameters, parameter, ',');)
        {
            std::istringstream words(parameter);
            std::vector<std::string> tokens;
            for (std::string word; words >> word;)
            {
                // Cg's "unsigned int" is one type word.
                if (!tokens.empty() && tokens.back() == "unsigned")
                    tokens.back() += " " + word;
                else
                    tokens.push_back(word);
            }
            // Two words are a type and a name, so the implied qualifier is written out. Without
            // this, "vec3 n" would not match a declared "in vec3".
            if (tokens.size() == 2)
                tokens.insert(tokens.begin(), "in");
            // Anything but qualifier, type and name fails the test, for example a parameter with
            // an extra const. The parameter is then skipped, because the indexing below relies on
            // three words.
            EXPECT_EQ(tokens.size(), 3u) << libraryName << ": " << (*it)[0];
            if (tokens.size() != 3)
                continue;
            prototype += (first ? "" : ", ") + tokens[0] + " " + tokens[1];
            // Set only once a parameter has been written, so a skipped first one leaves no leading
            // comma.
            first = false;
        }
        prototypes.insert(prototype + ");");
    }
    return prototypes;
}

// The file extension tells glslang which stage a GLSL unit belongs to. Every type other than a
// vertex program is treated as a fragment program.
const char* stageExtension(GpuProgramType type)
{
    return type == GPT_VERTEX_PROGRAM ? "vert" : "frag";
}

/// Links a written program with the library files it depends on; returns glslang's status.
int linkWithLibraries(const std::filesystem::path& folder, const std::string& name,
                      const std::string& source, GpuProgramType type,
                      const std::vector<std::string>& libraries, std::string& log)
{
    const char* extension = stageExtension(type);
    const std::filesystem::path file = folder / (name + "." + extension);
    writeTextFile(file, source);
    std::string units = quoted(file);
    for (const std::string& library : libraries)
    {
        // Each program gets its own copy of a library under its stage's extension, since the same
        // source serves both stages. PixelFog_FS links PixelFog_FS.frag,
        // FFPLib_Common_PixelFog_FS.frag and FFPLib_Fog_PixelFog_FS.frag.
        const std::filesystem::path unit = folder / (library + "_" + name + "." + extension);
        writeTextFile(unit, readTextFile(libraryFile(library + ".glsl")));
        units += " " + quoted(unit);
    }
    return runGlslang(folder, "-l " + units, log);
}

// Compares text in one direction: each declared prototype must be among the definitions of the
// case's libraries taken together, while library functions that no case calls are ignored.
TEST(ShaderLibrarySignatures, EveryCallOfTheStagesHasADefinitionWithTheSameQualifiers)
{
    // Declared ahead of the programs and so destroyed after them.
    GpuProgramManager gpuProgramManager;
    GLSLProgramWriter writer;
    for (const ProgramCase& programCase : allCases())
    {
        SCOPED_TRACE(programCase.name);
        ProgramUnderTest program = buildProgram(programCase);
        const std::string source = writeSource(writer, *program.program);
        std::set<std::string> defined;
        for (const std::string& library : programCase.libraries)
            defined.merge(definedPrototypes(library));
        const std::vector<std::string> declared = declaredPrototypes(source);
        // Without this check, a writer whose prototypes were no longer recognised would leave the
        // loop below nothing to compare, and the test would pass.
        EXPECT_FALSE(declared.empty()) << source;
        for (const std::string& prototype : declared)
            EXPECT_TRUE(defined.count(prototype)) << "not in the library: " << prototype;
    }
}

TEST(ShaderLibrarySignatures, GeneratedProgramsLinkWithTheirLibraryObjects)
{
    GpuProgramManager gpuProgramManager;
    GLSLProgramWriter writer;
    const std::filesystem::path folder = compilerWorkFolder("LibrarySignatures");
    for (const ProgramCase& programCase : allCases())
    {
        SCOPED_TRACE(programCase.name);
        ProgramUnderTest program = buildProgram(programCase);
        std::string log;
        // A fresh log for each case keeps the messages of one link out of the next; a status of 0
        // counts as success.
        EXPECT_EQ(linkWithLibraries(folder, programCase.name, writeSource(writer, *program.program),
                                    programCase.type, programCase.libraries, log),
                  0)
            << log;
    }
}

// Programs attach several library objects at once: no two files may define the same function
// (helpers included), or linking them together fails.
TEST(ShaderLibrarySignatures, AllFixedFunctionLibrariesLinkTogetherInBothStages)
{
    const std::filesystem::path folder = compilerWorkFolder("LibrariesTogether");
    const char* const libraries[] = {"FFPLib_Common", "FFPLib_Transform", "FFPLib_Lighting",
                                     "FFPLib_Texturing", "FFPLib_Fog"};
    for (GpuProgramType type : {GPT_VERTEX_PROGRAM, GPT_FRAGMENT_PROGRAM})
    {
        const char* extension = stageExtension(type);
        // The libraries are linked behind a minimal program because a stage needs a main function
        // to link at all.
        const std::filesystem::path mainUnit = folder / (std::string("Main.") + extension);
        writeTextFile(mainUnit, type == GPT_VERTEX_PROGRAM
                                    ? "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n"
                                    : "#version 120\nvoid main() { gl_FragColor = vec4(0.0); }\n");
        std::string units = quoted(mainUnit);
        for (const char* library : libraries)
        {
            const std::filesystem::path unit = folder / (std::string(library) + "." + extension);
            writeTextFile(unit, readTextFile(libraryFile(std::string(library) + ".glsl")));
            units += " " + quoted(unit);
        }
        std::string log;
        EXPECT_EQ(runGlslang(folder, "-l " + units, log), 0) << extension << "\n" << log;
    }
}

// Here the operand types come from the generated programs rather than from the hand-written calls
// above, and the libraries from each program's own dependency list.
TEST(ShaderLibrarySignatures, ProgramsOfTheStagesFindEveryCalledSignatureInTheirLibraries)
{
    GpuProgramManager gpuProgramManager;
    const std::filesystem::path folder = compilerWorkFolder("StagePrograms");
    for (const ShaderLibraryCases::PassCase& passCase : ShaderLibraryCases::passCases())
    {
        SCOPED_TRACE(passCase.name);
        FFPTests::StageBench bench;
        // A pass that cannot be generated ends the whole test, since there would be no programs to
        // examine; the mismatches below are recorded and the loop goes on.
        ASSERT_TRUE(ShaderLibraryCases::generate(passCase, bench));
        for (Program* program : {&bench.vs(), &bench.fs()})
        {
            const std::string source = bench.glsl(*program);
            std::vector<std::string> libraries;
            std::set<std::string> defined;
            for (unsigned int i = 0; i < program->getDependencyCount(); ++i)
            {
                libraries.push_back(program->getDependency(i));
                defined.merge(definedPrototypes(program->getDependency(i)));
            }
            // A program that declares no prototypes has nothing to compare here and is judged by
            // the link alone.
            for (const std::string& prototype : declaredPrototypes(source))
                EXPECT_TRUE(defined.count(prototype)) << "not in the library: " << prototype;
            std::string log;
            // The stage is added to the name so that the two programs of a pass do not overwrite
            // each other's files.
            EXPECT_EQ(linkWithLibraries(folder,
                                        std::string(passCase.name) + "_" +
                                            stageExtension(program->getType()),
                                        source, program->getType(), libraries, log),
                      0)
                << log << "\n"
                << source;
        }
    }
}

// The same programs in HLSL include the HLSL library files, and glslang's HLSL front end (the
// renderer's HLSL compiler) resolves every call.
TEST(ShaderLibrarySignatures, HlslProgramsOfTheStagesCompileWithTheirLibraries)
{
    GpuProgramManager gpuProgramManager;
    const std::filesystem::path folder = compilerWorkFolder("StageProgramsHlsl");
    HLSLProgramWriter writer;
    for (const ShaderLibraryCases::PassCase& passCase : ShaderLibraryCases::passCases())
    {
        SCOPED_TRACE(passCase.name);
        FFPTests::StageBench bench;
        ASSERT_TRUE(ShaderLibraryCases::generate(passCase, bench));
        for (Program* program : {&bench.vs(), &bench.fs()})
        {
            const std::string source = writeSource(writer, *program);
            const std::string name =
                std::string(passCase.name) + "_" + stageExtension(program->getType());
            const std::filesystem::path file = folder / (name + ".hlsl");
            writeTextFile(file, source);
            std::string log;
            // The .hlsl extension does not tell the stage, so -S names it. The include path points
            // to the library folder because these programs pull the libraries in as includes
            // instead of linking them as separate units.
            EXPECT_EQ(runGlslang(folder,
                                 kGlslangHlslOptions + " -e main -S " +
                                     std::string(stageExtension(program->getType())) + " -I" +
                                     quoted(libraryFile("")) + " -o " +
                                     quoted(folder / (name + ".spv")) + " " + quoted(file),
                                 log),
                      0)
                << log << "\n"
                << source;
        }
    }
}

/// A GLSL prototype in the type words of the Cg and HLSL writers.
std::string inCgTypes(std::string prototype)
{
    // Whole-word matches, so "void F(in mat4, out vec3);" becomes "void F(in float4x4, out
    // float3);". Words not listed, such as float or sampler2D, pass through unchanged, and no
    // replacement is matched by a later pattern.
    const std::pair<std::regex, const char*> words[] = {
        {std::regex(R"(\bvec([234])\b)"), "float$1"},
        {std::regex(R"(\bmat4\b)"), "float4x4"},
        {std::regex(R"(\bsamplerCube\b)"), "samplerCUBE"},
    };
    for (const auto& [word, replacement] : words)
        prototype = std::regex_replace(prototype, word, replacement);
    return prototype;
}

// The Cg and HLSL files implement every function the GLSL files do, with the same operands.
TEST(ShaderLibrarySignatures, CgAndHlslFilesDefineEverySignatureOfTheGlslFiles)
{
    for (const char* library : {"FFPLib_Common", "FFPLib_Transform", "FFPLib_Lighting",
                                "FFPLib_Texturing", "FFPLib_Fog", "SGXLib_IntegratedPSSM"})
    {
        const std::set<std::string> cg = definedPrototypes(library, "cg");
        const std::set<std::string> hlsl = definedPrototypes(library, "hlsl");
        // The GLSL file sets the requirement: extra functions in the Cg or HLSL file are accepted.
        // Since definedPrototypes() writes out an implied "in" for every language, the files may
        // differ in whether they spell it.
        for (const std::string& glsl : definedPrototypes(library))
        {
            const std::string prototype = inCgTypes(glsl);
            EXPECT_TRUE(cg.count(prototype)) << library << ".cg lacks " << prototype;
            EXPECT_TRUE(hlsl.count(prototype)) << library << ".hlsl lacks " << prototype;
        }
    }
}

} // namespace
} // namespace WriterTests
