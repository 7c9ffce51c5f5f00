// The Cg and HLSL writers: the worked examples as golden texts, the signature rules, the
// shader-model-4 forms, the errors, and the HLSL examples compiled by glslang.

#include "WriterTestSupport.h"

#include "VeskShaderCGProgramWriter.h"
#include "VeskShaderHLSLProgramWriter.h"

namespace WriterTests
{
namespace
{
// The source file that the errors in these tests must name. It is expected for the HLSL writer
// too, although those errors carry HLSLProgramWriter in their function name.
const std::string kCgWriterFile = "Components/VantleSystem/src/VeskShaderCGProgramWriter.cpp";

using CGWriterTest = WriterTest;

// Compares the whole text, so a change in a tab, a blank line or a title shows up here even where
// the looser searches of the other tests would miss it.
TEST_F(CGWriterTest, WorkedExamplesMatchTheGoldenTexts)
{
    // Each writer writes the vertex program and then the fragment program, so anything it kept
    // from the first would show in the second text.
    CGProgramWriter cg;
    HLSLProgramWriter hlsl;
    ProgramUnderTest vs = workedVertexProgram();
    ProgramUnderTest fs = workedFragmentProgram();

    EXPECT_EQ(writeSource(cg, *vs.program), readTextFile(goldenFile("WorkedExample_VS.cg")));
    EXPECT_EQ(writeSource(cg, *fs.program), readTextFile(goldenFile("WorkedExample_FS.cg")));
    EXPECT_EQ(writeSource(hlsl, *vs.program), readTextFile(goldenFile("WorkedExample_VS.hlsl")));
    EXPECT_EQ(writeSource(hlsl, *fs.program), readTextFile(goldenFile("WorkedExample_FS.hlsl")));
}

// The dependencies block is a fixed part of the layout: with nothing to include, its title is
// still written and the global parameters block follows.
TEST_F(CGWriterTest, ProgramWithoutDependenciesStillHasTheDependenciesTitle)
{
    CGProgramWriter writer;
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
    const std::string source = writeSource(writer, *vs.program);
    const std::string separator(
        "//-----------------------------------------------------------------------------\n");
    // The separator ends in a newline of its own, so the two more after it make two blank lines.
    // Searching for both titles as one string proves that nothing stands between them.
    EXPECT_NE(source.find("//                         PROGRAM DEPENDENCIES\n" + separator + "\n\n" +
                          separator + "//                         GLOBAL PARAMETERS\n"),
              std::string::npos)
        << source;
    EXPECT_EQ(source.find("#include"), std::string::npos);
}

TEST_F(CGWriterTest, FunctionWithoutParametersHasAnEmptySignatureLine)
{
    CGProgramWriter writer;
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
    const std::string source = writeSource(writer, *vs.program);
    // The parameter list leaves one blank line between the parentheses, and the body's braces
    // enclose nothing.
    EXPECT_NE(source.find("void main\n\t(\n\n\t)\n{\n}\n\n"), std::string::npos) << source;
}

// Inputs and outputs form one list: a comma follows each parameter but the last of them all, not
// the last of each kind.
TEST_F(CGWriterTest, CommaRuleCountsInputsAndOutputsTogether)
{
    CGProgramWriter writer;
    ProgramUnderTest onlyInput(GPT_VERTEX_PROGRAM);
    onlyInput.main->resolveInputParameter(Parameter::SEMANTIC_NORMAL, 0,
                                          Parameter::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    // A single input is also the last parameter, so it gets no comma.
    EXPECT_NE(writeSource(writer, *onlyInput.program)
                  .find("\t(\n\t in float3\tiNormal_0 : NORMAL\n\t)\n"),
              std::string::npos);

    ProgramUnderTest twoEach(GPT_VERTEX_PROGRAM);
    twoEach.main->resolveInputParameter(Parameter::SEMANTIC_POSITION, 0,
                                        Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    twoEach.main->resolveInputParameter(Parameter::SEMANTIC_NORMAL, 0,
                                        Parameter::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    twoEach.main->resolveOutputParameter(Parameter::SEMANTIC_POSITION, 0,
                                         Parameter::CONTENT_POSITION_PROJECTIVE_SPACE, GCT_FLOAT4);
    // Index -1 leaves the choice of index to the function. No texture coordinate output exists
    // yet, so it becomes 0, as oTexcoord2_0 and TEXCOORD0 below show.
    twoEach.main->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                         Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT2);
    // iNormal_0 is the last input but keeps its comma because outputs follow, and oTexcoord2_0
    // ends the list without one. Each comma is followed by a space before the line break, which
    // the search includes.
    EXPECT_NE(writeSource(writer, *twoEach.program)
                  .find("\t(\n"
                        "\t in float4\tiPos_0 : POSITION, \n"
                        "\t in float3\tiNormal_0 : NORMAL, \n"
                        "\t out float4\toPos_0 : POSITION, \n"
                        "\t out float2\toTexcoord2_0 : TEXCOORD0\n"
                        "\t)\n{\n"),
              std::string::npos)
        << writeSource(writer, *twoEach.program);
}

// A parameter and the exact text the writer must give for it, without the leading tab or the
// comma, which belong to the surrounding list.
struct BindingCase
{
    ParameterPtr parameter;
    const char* expected;
};

// Shows three ways to bind: POSITION and NORMAL stay without a number, COLOR gets one from index 1
// on, and the others carry theirs even at 0. A parameter without a semantic gets no colon at all.
TEST_F(CGWriterTest, SemanticBindingsCarryTheirIndexWhereTheLanguageWantsOne)
{
    using P = Parameter;
    // The number in the name and the number in the semantic are separate. For position 1 the name
    // is iPos_1 while the semantic stays POSITION, and for colour 1 both carry the 1.
    const BindingCase cases[] = {
        {ParameterFactory::createInPosition(0), "float4\tiPos_0 : POSITION"},
        {ParameterFactory::createInPosition(1), "float4\tiPos_1 : POSITION"},
        {ParameterFactory::createInNormal(0), "float3\tiNormal_0 : NORMAL"},
        {ParameterFactory::createOutColor(0), "float4\toColor_0 : COLOR"},
        {ParameterFactory::createOutColor(1), "float4\toColor_1 : COLOR1"},
        {ParameterFactory::createInTexcoord2(0, P::CONTENT_TEXTURE_COORDINATE0),
         "float2\tiTexcoord2_0 : TEXCOORD0"},
        {ParameterFactory::createOutTexcoord4(3, P::CONTENT_TEXTURE_COORDINATE0),
         "float4\toTexcoord4_3 : TEXCOORD3"},
        {ParameterFactory::createInTangent(0), "float3\tiTangent_0 : TANGENT0"},
        {ParameterFactory::createInBiNormal(1), "float3\tiBiNormal_1 : BINORMAL1"},
        // A negative index is never written.
        {ParameterFactory::createOutTexcoord1(-1, P::CONTENT_TEXTURE_COORDINATE0),
         "float\toTexcoord1_-1 : TEXCOORD"},
        {std::make_shared<Parameter>(GCT_FLOAT4, "iBlendWeights", P::SEMANTIC_BLEND_WEIGHTS, 0,
                                     P::CONTENT_NONE),
         "float4\tiBlendWeights : BLENDWEIGHT0"},
        {std::make_shared<Parameter>(GCT_INT4, "iBlendIndices", P::SEMANTIC_BLEND_INDICES, 1,
                                     P::CONTENT_NONE),
         "int4\tiBlendIndices : BLENDINDICES1"},
        {std::make_shared<Parameter>(GCT_MATRIX_3X4, "lValue", P::SEMANTIC_NONE, 2,
                                     P::CONTENT_NONE),
         "float3x4\tlValue"},
    };
    CGProgramWriter writer;
    for (const BindingCase& entry : cases)
    {
        // A new string for each case, so the comparison sees the text of one parameter alone.
        std::string text;
        writer.writeFunctionParameter(text, entry.parameter);
        EXPECT_EQ(text, entry.expected);
    }
}

// A sampler's index becomes its register, so index 1 gives register(s1). Other uniforms are
// written without a clause.
TEST_F(CGWriterTest, OnlySamplersGetARegisterClause)
{
    ProgramUnderTest fs(GPT_FRAGMENT_PROGRAM);
    fs.program->addParameter(ParameterFactory::createSampler2D(0));
    fs.program->addParameter(ParameterFactory::createSamplerCUBE(1));
    // With index -1 a free index is chosen and added to the name, so "gFogColor" is written as
    // gFogColor0.
    fs.program->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gFogColor");

    CGProgramWriter writer;
    const std::string source = writeSource(writer, *fs.program);
    // The blank lines at both ends of the searched text show that these three are the whole block,
    // in the order they were added.
    EXPECT_NE(source.find("\n\nsampler2D\tgSampler2D_0 : register(s0);\n"
                          "samplerCUBE\tgSamplerCUBE_1 : register(s1);\n"
                          "float4\tgFogColor0;\n\n"),
              std::string::npos)
        << source;
}

// The two calls are added after the worked program's transform, yet one must be written before it
// and one after it, so the text follows the order numbers and not the order of the calls to
// invoke.
TEST_F(CGWriterTest, LocalsComeFirstAndStatementsFollowInExecutionOrder)
{
    ProgramUnderTest vs = workedVertexProgram();
    ParameterPtr local = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                        Parameter::CONTENT_NONE, GCT_FLOAT4);
    // The first input of the worked program, written as iPos_0.
    ParameterPtr position = vs.main->getInputParameters()[0];
    // Order 50 puts this before the transform. Both operands use ALL, so neither name gets a
    // component suffix.
    vs.invoke("FFP_Assign", 50, 1, {{position, IN, ALL}, {local, OUT, ALL}});
    // Order 200 puts this last, although its second number, 0, is lower than the 1 above: the
    // first number decides. The local is read through x and written through w, which gives the
    // suffixes .x and .w, and is still declared once.
    vs.invoke("FFP_Assign", 200, 0, {{local, IN, Operand::MASK_X}, {local, OUT, Operand::MASK_W}});

    CGProgramWriter writer;
    const std::string source = writeSource(writer, *vs.program);
    EXPECT_NE(source.find("{\n"
                          "\tfloat4\tlLocalParam_0;\n"
                          "\n\tFFP_Assign(iPos_0, lLocalParam_0);\n"
                          "\n\tFFP_Transform(worldviewproj_matrix, iPos_0, oPos_0);\n"
                          "\n\tFFP_Assign(lLocalParam_0.x, lLocalParam_0.w);\n"
                          "}\n"),
              std::string::npos)
        << source;
}

// A vertex program that passes position and colours on, as the colour stage builds it.
ProgramUnderTest vertexProgramWithColours(bool withSpecular)
{
    ProgramUnderTest vs = workedVertexProgram();
    vs.program->addDependency("FFPLib_Common");
    // The index serves as the semantic index of both input and output, and also as the second
    // order number of the call that joins them.
    const std::pair<int, Parameter::Content> colours[] = {{0, Parameter::CONTENT_COLOR_DIFFUSE},
                                                          {1, Parameter::CONTENT_COLOR_SPECULAR}};
    for (const auto& [index, content] : colours)
    {
        // Diffuse is index 0 and is added in either case. Leaving the loop at index 1 drops
        // specular.
        if (index == 1 && !withSpecular)
            break;
        ParameterPtr in =
            vs.main->resolveInputParameter(Parameter::SEMANTIC_COLOR, index, content, GCT_FLOAT4);
        ParameterPtr out =
            vs.main->resolveOutputParameter(Parameter::SEMANTIC_COLOR, index, content, GCT_FLOAT4);
        // Order 200 places the copies after the worked program's transform. The index then puts
        // diffuse ahead of specular.
        vs.invoke("FFP_Assign", 200, index, {{in, IN, ALL}, {out, OUT, ALL}});
    }
    return vs;
}

// Under shader model 4 the vertex colour comes in as one unsigned int named iHlsl4Color_0. A local
// takes over the old name iColor_0 and is filled before the first statement, so the calls that
// read iColor_0 are written as before.
TEST_F(CGWriterTest, ShaderModel4VertexColourArrivesPackedAndIsUnpackedFirst)
{
    // Has to come before writeSource, as the writers' text depends on this setting.
    shaderModel4();
    ProgramUnderTest vs = vertexProgramWithColours(false);
    // The packed input has a space after its type where the other parameters have a tab. The
    // output colour stays a float4, since packing concerns the inputs.
    const std::string expected = "void main\n"
                                 "\t(\n"
                                 "\t in float4\tiPos_0 : POSITION, \n"
                                 "\t in unsigned int iHlsl4Color_0 : COLOR, \n"
                                 "\t out float4\toPos_0 : POSITION, \n"
                                 "\t out float4\toColor_0 : COLOR\n"
                                 "\t)\n"
                                 "{\n"
                                 "\tfloat4\tiColor_0;\n"
                                 "\n"
                                 "\tFFP_Assign(iHlsl4Color_0, iColor_0);\n"
                                 "\n\tFFP_Transform(worldviewproj_matrix, iPos_0, oPos_0);\n"
                                 "\n\tFFP_Assign(iColor_0, oColor_0);\n"
                                 "}\n";
    // Both languages must give the same text here. They differ in the fragment outputs, which have
    // a test of their own.
    CGProgramWriter cg;
    HLSLProgramWriter hlsl;
    EXPECT_NE(writeSource(cg, *vs.program).find(expected), std::string::npos)
        << writeSource(cg, *vs.program);
    EXPECT_NE(writeSource(hlsl, *vs.program).find(expected), std::string::npos)
        << writeSource(hlsl, *vs.program);
}

TEST_F(CGWriterTest, ShaderModel4PacksEveryVertexColourUnderItsOwnName)
{
    shaderModel4();
    ProgramUnderTest vs = vertexProgramWithColours(true);
    HLSLProgramWriter writer;
    const std::string source = writeSource(writer, *vs.program);
    // Packing changes the type and the name but not the semantic, so the second colour is still
    // bound to COLOR1.
    EXPECT_NE(source.find("\t in unsigned int iHlsl4Color_0 : COLOR, \n"
                          "\t in unsigned int iHlsl4Color_1 : COLOR1, \n"),
              std::string::npos)
        << source;
    // Both locals are declared before the first unpacking call, and a blank line separates the two
    // groups.
    EXPECT_NE(source.find("{\n"
                          "\tfloat4\tiColor_0;\n"
                          "\tfloat4\tiColor_1;\n"
                          "\n"
                          "\tFFP_Assign(iHlsl4Color_0, iColor_0);\n"
                          "\tFFP_Assign(iHlsl4Color_1, iColor_1);\n"),
              std::string::npos)
        << source;
}

TEST_F(CGWriterTest, ShaderModel4FragmentOutputsAreRenderTargetsInHlslOnly)
{
    shaderModel4();
    ProgramUnderTest fs = workedFragmentProgram();
    // Fragment inputs keep their semantic; only vertex colour inputs are packed.
    HLSLProgramWriter hlsl;
    // The colour output is bound to SV_Target in place of COLOR, and its type is followed by a
    // space and not a tab.
    EXPECT_NE(writeSource(hlsl, *fs.program)
                  .find("\t in float4\tiColor_0 : COLOR, \n"
                        "\t out float4 oColor_0 : SV_Target\n"),
              std::string::npos)
        << writeSource(hlsl, *fs.program);

    // The golden text is the one used without shader model 4, so the setting must leave the Cg
    // fragment program exactly as it was.
    CGProgramWriter cg;
    EXPECT_EQ(writeSource(cg, *fs.program), readTextFile(goldenFile("WorkedExample_FS.cg")));
}

// The counterpart of the shader model 4 tests: the same programs written without the setting must
// show neither form.
TEST_F(CGWriterTest, WithoutShaderModel4NothingIsPackedOrARenderTarget)
{
    ProgramUnderTest vs = vertexProgramWithColours(true);
    ProgramUnderTest fs = workedFragmentProgram();
    CGProgramWriter cg;
    HLSLProgramWriter hlsl;
    // The casts give both list entries one type, without which the loop could not deduce the type
    // of the list. With the inner loop this covers four combinations of writer and program.
    for (ProgramWriter* writer :
         {static_cast<ProgramWriter*>(&cg), static_cast<ProgramWriter*>(&hlsl)})
        for (Program* program : {vs.program.get(), fs.program.get()})
        {
            const std::string source = writeSource(*writer, *program);
            // The vertex program has colour 0, so this name would appear if packing took place.
            // Looking for it is enough, as colour 1 is packed in the same way.
            EXPECT_EQ(source.find("iHlsl4Color_0"), std::string::npos) << source;
            EXPECT_EQ(source.find("SV_Target"), std::string::npos) << source;
        }
}

// A type or semantic the language has no word for must stop the writing with an error that names
// the parameter and the number, so that no broken shader text is returned.
TEST_F(CGWriterTest, TypesAndSemanticsWithoutAWordAreRejected)
{
    CGProgramWriter cg;
    HLSLProgramWriter hlsl;

    ProgramUnderTest shadowSampler(GPT_FRAGMENT_PROGRAM);
    // Built directly, to get a type that the sampler factory calls used in these tests do not
    // produce.
    shadowSampler.program->addParameter(std::make_shared<UniformParameter>(
        GCT_SAMPLER2DSHADOW, "gShadowMap", Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE,
        GPV_GLOBAL));
    expectVeskError<InternalErrorException>(
        [&] { writeSource(cg, *shadowSampler.program); }, 7,
        "CGProgramWriter::writeUniformParameter",
        "Parameter <gShadowMap> has GPU constant type 10, which has no cg type word",
        kCgWriterFile);
    // The same program through the other writer: the function name and the language word change,
    // while the source file stays that of the Cg writer.
    expectVeskError<InternalErrorException>(
        [&] { writeSource(hlsl, *shadowSampler.program); }, 7,
        "HLSLProgramWriter::writeUniformParameter",
        "Parameter <gShadowMap> has GPU constant type 10, which has no hlsl type word",
        kCgWriterFile);

    ProgramUnderTest unknownLocal(GPT_VERTEX_PROGRAM);
    // Resolved by name and not by content, so the error can be checked against a name chosen here.
    unknownLocal.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lUnknown", GCT_UNKNOWN);
    expectVeskError<InternalErrorException>(
        [&] { writeSource(cg, *unknownLocal.program); }, 7, "CGProgramWriter::writeLocalParameter",
        "Parameter <lUnknown> has GPU constant type 99, which has no cg type word", kCgWriterFile);

    // Two semantic values without a word. The cast lets the test pass them as plain numbers, and
    // the message must repeat the number.
    for (int semantic : {6, 10})
    {
        // A new program for each value, so an odd parameter from the first turn cannot cause the
        // error in the second.
        ProgramUnderTest unknownSemantic(GPT_VERTEX_PROGRAM);
        unknownSemantic.main->addInputParameter(std::make_shared<Parameter>(
            GCT_FLOAT4, "iOdd", static_cast<Parameter::Semantic>(semantic), 0,
            Parameter::CONTENT_NONE));
        expectVeskError<InternalErrorException>(
            [&] { writeSource(hlsl, *unknownSemantic.program); }, 7,
            "HLSLProgramWriter::writeFunctionParameter",
            "Parameter <iOdd> has semantic " + std::to_string(semantic) +
                ", which has no hlsl semantic word",
            kCgWriterFile);
    }
}

TEST_F(CGWriterTest, OperandThatSelectsNoComponentIsRejected)
{
    ProgramUnderTest vs = workedVertexProgram();
    ParameterPtr position = vs.main->getInputParameters()[0];
    ParameterPtr local = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                        Parameter::CONTENT_NONE, GCT_FLOAT4);
    // Mask 0 is not the same as ALL: ALL writes the bare name, while 0 selects no component and
    // has no written form.
    vs.invoke("FFP_Assign", 300, 0, {{position, IN, 0}, {local, OUT, ALL}});

    CGProgramWriter writer;
    // The invoke above stands outside the checked call, so the operand is accepted when it is
    // added and the error must come while the source is written.
    expectVeskError<InternalErrorException>(
        [&] { writeSource(writer, *vs.program); }, 7, "CGProgramWriter::writeAtomInstance",
        "Operand <iPos_0> of FFP_Assign has mask 0, which selects no component", kCgWriterFile);
}

// HLSL text with the library files it includes, compiled to SPIR-V by glslang's HLSL front end.
void expectHlslCompiles(const std::string& name, const std::string& source, const char* stage)
{
    const std::filesystem::path folder = compilerWorkFolder(name);
    const std::filesystem::path file = folder / (name + ".hlsl");
    writeTextFile(file, source);
    std::string log;
    // The -I option lets the source's include lines find the library files. The stage has to be
    // given with -S because the .hlsl extension does not tell it, and -e names main as the entry
    // point.
    const int status = runGlslang(folder,
                                  kGlslangHlslOptions + " -e main -S " + std::string(stage) +
                                      " -I" + quoted(libraryFile("")) + " -o " +
                                      quoted(folder / (name + ".spv")) + " " + quoted(file),
                                  log);
    // The log and the full source are printed together, since the line numbers in the compiler's
    // messages refer to that source.
    EXPECT_EQ(status, 0) << log << "\n" << source;
}

TEST_F(CGWriterTest, HlslWorkedExamplesCompileWithTheirLibraryFiles)
{
    // Compiles the stored golden texts and not newly written ones. The golden text test ties the
    // two together, so a pass here counts for the writer's output as well.
    expectHlslCompiles("WorkedExample_VS", readTextFile(goldenFile("WorkedExample_VS.hlsl")),
                       "vert");
    expectHlslCompiles("WorkedExample_FS", readTextFile(goldenFile("WorkedExample_FS.hlsl")),
                       "frag");

    // Set after the golden texts have been compiled. The form with SV_Target is not among the
    // golden files used here, so it is written afresh and compiled from that.
    shaderModel4();
    HLSLProgramWriter writer;
    ProgramUnderTest fs = workedFragmentProgram();
    expectHlslCompiles("WorkedExample_FS_SM4", writeSource(writer, *fs.program), "frag");
}

} // namespace
} // namespace WriterTests
