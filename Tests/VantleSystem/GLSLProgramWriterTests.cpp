// The GLSL writer: the worked examples as golden texts (compiled and linked by glslang with the
// library files they call), prototypes, attributes, varyings, built-ins, the locals that stand in
// for written inputs and uniforms, and the errors.

#include "WriterTestSupport.h"

#include "VeskShaderGLSLProgramWriter.h"

namespace WriterTests
{
namespace
{
// Each expected writer error must name this path as its source file.
const std::string kGlslWriterFile = "Components/VantleSystem/src/VeskShaderGLSLProgramWriter.cpp";

using GLSLWriterTest = WriterTest;

// The text between "void main() {" and the function's closing "}".
std::string mainBody(const std::string& source)
{
    const std::string opening = "void main() {\n";
    const size_t begin = source.find(opening);
    // The marker and the full source are returned so that a failed comparison prints the text that
    // has no main function.
    if (begin == std::string::npos)
        return "<no main in>\n" + source;
    // A closing brace alone at the start of a line ends the function. Lines inside the body start
    // with a tab and cannot match.
    const size_t end = source.find("\n}\n", begin);
    // The + 1 keeps the line break of the last body line and drops the brace. For "void main()
    // {\n\tA;\n}\n" the opening has 14 characters and the end is found at 17, so 17 + 1 - 0 - 14 =
    // 4 characters are returned: "\tA;\n". An empty body gives an empty string.
    return source.substr(begin + opening.size(), end + 1 - begin - opening.size());
}

// The lines between the function title and "void main() {".
std::string declarations(const std::string& source)
{
    const std::string title = "// Function Desc: ";
    // The inner search finds the title, the next one the end of its line, and the outer one the
    // end of the line below it. The text therefore starts two lines after the title, which must be
    // present.
    const size_t afterTitle = source.find('\n', source.find('\n', source.find(title)) + 1) + 1;
    return source.substr(afterTitle, source.find("void main() {") - afterTitle);
}

std::string forwardDeclarations(const std::string& source)
{
    const std::string title = "FORWARD DECLARATIONS\n";
    // The title text already ends with its line break, so this search runs to the end of the
    // following line and skips it.
    const size_t begin = source.find('\n', source.find(title) + title.size()) + 1;
    // The block ends before the next line that starts with a comment. Its last line break is kept,
    // so every expected text ends with the blank line that follows the prototypes.
    return source.substr(begin, source.find("\n//", begin) + 1 - begin);
}

TEST_F(GLSLWriterTest, WorkedExamplesMatchTheGoldenTexts)
{
    // One writer writes all the programs here, so the comparisons also fail if one program leaves
    // something behind for the next.
    GLSLProgramWriter writer;
    ProgramUnderTest vs = workedVertexProgram();
    ProgramUnderTest fs = workedFragmentProgram();
    EXPECT_EQ(writeSource(writer, *vs.program), readTextFile(goldenFile("WorkedExample_VS.glsl")));
    EXPECT_EQ(writeSource(writer, *fs.program), readTextFile(goldenFile("WorkedExample_FS.glsl")));
    // Shader model 4 changes nothing in GLSL.
    shaderModel4();
    EXPECT_EQ(writeSource(writer, *vs.program), readTextFile(goldenFile("WorkedExample_VS.glsl")));
}

TEST_F(GLSLWriterTest, WorkedExamplesCompileAndLinkWithTheLibraryFilesTheyCall)
{
    const std::filesystem::path folder = compilerWorkFolder("GLSLWorkedExamples");
    // glslang picks the shader stage from the file extension, so each library text is saved under
    // the extension of the program that calls it. The programs themselves hold only prototypes of
    // these functions, and the bodies come from the library units at link time.
    const std::pair<std::string, std::string> units[] = {
        {"WorkedExample_VS.vert", readTextFile(goldenFile("WorkedExample_VS.glsl"))},
        {"FFPLib_Transform.vert", readTextFile(libraryFile("FFPLib_Transform.glsl"))},
        {"WorkedExample_FS.frag", readTextFile(goldenFile("WorkedExample_FS.glsl"))},
        {"FFPLib_Common.frag", readTextFile(libraryFile("FFPLib_Common.glsl"))},
    };
    // The -l option makes glslang link the units, not just compile each one.
    std::string arguments = "-l";
    for (const auto& [name, text] : units)
    {
        writeTextFile(folder / name, text);
        arguments += " " + quoted(folder / name);
    }
    std::string log;
    EXPECT_EQ(runGlslang(folder, arguments, log), 0) << log;

    // Without the library object the prototype has no body: the link must fail, which shows the
    // check above links for real.
    EXPECT_NE(runGlslang(folder, "-l " + quoted(folder / "WorkedExample_VS.vert"), log), 0) << log;
}

TEST_F(GLSLWriterTest, VertexInputsBecomeAttributesOrUniforms)
{
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
    // Content set 3 is combined with semantic index 0, so the attribute name uv3 can only come
    // from the content. The sum relies on the coordinate contents having consecutive values.
    ParameterPtr uv = vs.main->resolveInputParameter(
        Parameter::SEMANTIC_TEXTURE_COORDINATES, 0,
        static_cast<Parameter::Content>(Parameter::CONTENT_TEXTURE_COORDINATE0 + 3), GCT_FLOAT2);
    ParameterPtr diffuse = vs.main->resolveInputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    ParameterPtr specular = vs.main->resolveInputParameter(
        Parameter::SEMANTIC_COLOR, 1, Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
    ParameterPtr normal = vs.main->resolveInputParameter(
        Parameter::SEMANTIC_NORMAL, 0, Parameter::CONTENT_NORMAL_OBJECT_SPACE, GCT_FLOAT3);
    // This input has no content that names a vertex attribute. The writer then declares it as a
    // uniform under its own name.
    ParameterPtr plain = std::make_shared<Parameter>(
        GCT_FLOAT4, "iBlend", Parameter::SEMANTIC_TANGENT, 3, Parameter::CONTENT_NONE);
    vs.main->addInputParameter(plain);
    ParameterPtr out =
        vs.main->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                        Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT2);
    vs.invoke("FFP_Assign", 400, 0, {{uv, IN, ALL}, {out, OUT, ALL}});
    vs.invoke("FFP_Assign", 400, 1, {{uv, IN, Operand::MASK_X}, {out, OUT, Operand::MASK_Y}});
    // Mask 14 selects the first three components and is written as .xyz, even on the normal, which
    // has no more than three.
    vs.invoke("FFP_Modulate", 400, 2,
              {{diffuse, IN, ALL}, {specular, IN, ALL}, {plain, IN, ALL}, {normal, IN, 14}});

    GLSLProgramWriter writer;
    const std::string source = writeSource(writer, *vs.program);
    // The texture coordinate is declared as a vec4 attribute although its parameter has two
    // components. The varying, in contrast, keeps the parameter's own type and name.
    EXPECT_EQ(declarations(source), "attribute\tvec4\tuv3;\n"
                                    "attribute\tvec4\tcolour;\n"
                                    "attribute\tvec4\tsecondary_colour;\n"
                                    "attribute\tvec3\tnormal;\n"
                                    "uniform \t vec4\tiBlend;\n"
                                    "varying\tvec2\toTexcoord2_0;\n");
    // Since uv3 is a vec4, an unmasked use is cut down to .xy to match the two-component
    // parameter. An explicit mask replaces that cut: MASK_X gives uv3.x.
    EXPECT_EQ(mainBody(source),
              "\n"
              "\tFFP_Assign(uv3.xy, oTexcoord2_0);\n\n"
              "\tFFP_Assign(uv3.x, oTexcoord2_0.y);\n\n"
              "\tFFP_Modulate(colour, secondary_colour, iBlend, normal.xyz);\n\n");
}

TEST_F(GLSLWriterTest, PrototypesAreSortedAndDeclaredOncePerSignature)
{
    ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
    ParameterPtr a = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lA", GCT_FLOAT4);
    ParameterPtr b = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lB", GCT_FLOAT4);
    ParameterPtr c = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lC", GCT_FLOAT1);
    vs.invoke("FFP_Assign", 100, 0, {{a, IN, ALL}, {b, OUT, ALL}});
    vs.invoke("FFP_Assign", 100, 1, {{b, IN, ALL}, {a, OUT, ALL}});
    vs.invoke("FFP_Assign", 100, 2, {{c, IN, ALL}, {c, OUT, ALL}});
    // A masked operand is declared with the type of the components it selects.
    vs.invoke("FFP_Lerp", 100, 3,
              {{a, IN, 14},
               {ParameterFactory::createConstParamFloat(0.5f), IN, ALL},
               {b, INOUT, Operand::MASK_W}});
    // A call without operands must still get a prototype, with an empty argument list.
    vs.invoke("FFP_Flush", 100, 4, {});

    GLSLProgramWriter writer;
    const std::string source = writeSource(writer, *vs.program);
    // Five calls give four prototypes, because the first two differ only in their variables and
    // share one signature. In FFP_Lerp, mask 14 turns a vec4 into vec3 and MASK_W turns one into
    // float. The order is alphabetical and not that of the calls: the float version of FFP_Assign
    // is called third but listed first.
    EXPECT_EQ(forwardDeclarations(source), "void FFP_Assign(in float, out float);\n"
                                           "void FFP_Assign(in vec4, out vec4);\n"
                                           "void FFP_Flush();\n"
                                           "void FFP_Lerp(in vec3, in float, inout float);\n"
                                           "\n");
    EXPECT_EQ(mainBody(source), "\tvec4\tlA;\n"
                                "\tvec4\tlB;\n"
                                "\tfloat\tlC;\n"
                                "\n"
                                "\tFFP_Assign(lA, lB);\n\n"
                                "\tFFP_Assign(lB, lA);\n\n"
                                "\tFFP_Assign(lC, lC);\n\n"
                                "\tFFP_Lerp(lA.xyz, 0.5, lB.w);\n\n"
                                "\tFFP_Flush();\n\n");
}

// A writer keeps the prototypes it has made: what one program declares must still be exactly
// the signatures of its own calls, whatever the programs written before it called.
TEST_F(GLSLWriterTest, EveryProgramDeclaresOnlyItsOwnSignatures)
{
    // Each program has one call to the same function name. Only the parameter type, the mask of
    // the first operand and the return type vary, and each of them changes the signature.
    const auto assignProgram = [](GpuConstantType type, int mask, const String& returnType)
    {
        ProgramUnderTest vs(GPT_VERTEX_PROGRAM);
        ParameterPtr a = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lA", type);
        ParameterPtr b = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0, "lB", type);
        auto* invocation = new FunctionInvocation("FFP_Assign", 100, 0, returnType);
        invocation->pushOperand(a, IN, mask);
        invocation->pushOperand(b, OUT, ALL);
        vs.main->addAtomInstace(invocation);
        return vs;
    };
    // Against the first entry, the next three change the type, the mask and the return type in
    // turn. The fifth repeats the first, so a prototype that the writer already knows must be
    // declared again, and without the ones made in between.
    const struct
    {
        GpuConstantType type;
        int mask;
        const char* returnType;
        const char* prototype;
    } cases[] = {
        {GCT_FLOAT4, ALL, "void", "void FFP_Assign(in vec4, out vec4);\n"},
        {GCT_FLOAT3, ALL, "void", "void FFP_Assign(in vec3, out vec3);\n"},
        {GCT_FLOAT4, Operand::MASK_X, "void", "void FFP_Assign(in float, out vec4);\n"},
        {GCT_FLOAT4, ALL, "float", "float FFP_Assign(in vec4, out vec4);\n"},
        {GCT_FLOAT4, ALL, "void", "void FFP_Assign(in vec4, out vec4);\n"},
    };
    // The writer must be shared by all entries, as a new one for each would hold no earlier
    // prototypes that could leak.
    GLSLProgramWriter writer;
    for (const auto& entry : cases)
    {
        ProgramUnderTest vs = assignProgram(entry.type, entry.mask, entry.returnType);
        // The added line break is the blank line that forwardDeclarations() keeps at the end of
        // the block.
        EXPECT_EQ(forwardDeclarations(writeSource(writer, *vs.program)),
                  std::string(entry.prototype) + "\n");
    }
}

// A program that cannot be written leaves nothing in the stream, and the next program comes out
// whole from the same writer.
TEST_F(GLSLWriterTest, AFailedProgramWritesNothingAndLeavesTheWriterClean)
{
    GLSLProgramWriter writer;
    // The temporary program lives until the end of the full statement, so the reference stays
    // valid while it is written.
    const std::string expected = writeSource(writer, *workedVertexProgram().program);

    ProgramUnderTest broken = workedVertexProgram();
    // The program is the same one as above plus a uniform whose type has no GLSL word, so this
    // parameter alone makes the write fail.
    broken.program->addParameter(std::make_shared<UniformParameter>(
        GCT_SAMPLER2DSHADOW, "gShadowMap", Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE,
        GPV_GLOBAL));
    std::ostringstream os;
    EXPECT_THROW(writer.writeSourceCode(os, broken.program.get()), InternalErrorException);
    // An empty stream means that text may be handed over only after the whole program has been
    // written without an error.
    EXPECT_EQ(os.str(), "");

    EXPECT_EQ(writeSource(writer, *workedVertexProgram().program), expected);
    // The overload without a stream returns the text and must give the same result.
    EXPECT_EQ(writer.writeSourceCode(workedVertexProgram().program.get()), expected);
}

TEST_F(GLSLWriterTest, WrittenFragmentInputBecomesOneLocalFromItsVarying)
{
    ProgramUnderTest fs = workedFragmentProgram();
    ParameterPtr colourIn = fs.main->getInputParameters()[0];
    ParameterPtr uv =
        fs.main->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, 1,
                                       Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT2);
    ParameterPtr colourOut = fs.main->getOutputParameters()[0];
    ParameterPtr texcoordOut = std::make_shared<Parameter>(
        GCT_FLOAT2, "oTexcoord2_5", Parameter::SEMANTIC_TEXTURE_COORDINATES, 5,
        Parameter::CONTENT_TEXTURE_COORDINATE0);
    fs.main->addOutputParameter(texcoordOut);
    // A fragment shader may not assign to its varyings, so an input used as INOUT has to be
    // replaced by a local that the call can write.
    fs.invoke("FFP_Modulate", 200, 0, {{uv, IN, Operand::MASK_X}, {colourIn, INOUT, 14}});
    fs.invoke("FFP_Modulate", 200, 1, {{uv, IN, ALL}, {colourIn, INOUT, ALL}});
    fs.invoke("FFP_Assign", 300, 0, {{uv, IN, ALL}, {texcoordOut, OUT, ALL}});

    GLSLProgramWriter writer;
    const std::string source = writeSource(writer, *fs.program);
    // The texture-coordinate output is neither declared nor renamed.
    EXPECT_EQ(declarations(source), "varying\tvec4\toColor_0;\n"
                                    "varying\tvec2\toTexcoord2_1;\n");
    // The call before the first write still reads the varying. The copy is placed right before the
    // first call that writes the input, and the second writing call uses the same local. It is a
    // full vec4 although the first write touches only .xyz, so the fourth component stays valid
    // for later calls.
    EXPECT_EQ(mainBody(source), "\n"
                                "\tFFP_Assign(oColor_0, gl_FragColor);\n\n"
                                "\tvec4 local_iColor_0 = oColor_0;\n\n"
                                "\tFFP_Modulate(oTexcoord2_1.x, local_iColor_0.xyz);\n\n"
                                "\tFFP_Modulate(oTexcoord2_1, local_iColor_0);\n\n"
                                "\tFFP_Assign(oTexcoord2_1, oTexcoord2_5);\n\n");

    // The fragment inputs are collected afresh for every program a writer writes.
    EXPECT_EQ(writeSource(writer, *fs.program), source);
}

TEST_F(GLSLWriterTest, WrittenUniformIsCopiedIntoALocalOncePerFunction)
{
    ProgramUnderTest fs(GPT_FRAGMENT_PROGRAM);
    // The uniform is requested as gFogColor but appears in the written text as gFogColor0.
    UniformParameterPtr fogColour =
        fs.program->resolveParameter(GCT_FLOAT4, -1, GPV_GLOBAL, "gFogColor");
    ParameterPtr colourOut = fs.main->resolveOutputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    fs.invoke("FFP_Assign", 400, 0, {{fogColour, IN, ALL}, {colourOut, OUT, ALL}});
    fs.invoke("FFP_Modulate", 400, 1, {{colourOut, IN, ALL}, {fogColour, INOUT, ALL}});
    // This is the second write to the uniform and must not declare the local again. Mask 6 is
    // written as .xy.
    fs.invoke("FFP_Assign", 400, 2, {{colourOut, IN, ALL}, {fogColour, OUT, 6}});
    // Uniforms cannot be assigned in GLSL, so the changes exist only in the local. A read after
    // the copy must use it, or the results of the two calls above would be lost.
    fs.invoke("FFP_Assign", 400, 3, {{fogColour, IN, ALL}, {colourOut, OUT, ALL}});

    GLSLProgramWriter writer;
    const std::string source = writeSource(writer, *fs.program);
    EXPECT_NE(source.find("uniform\tvec4\tgFogColor0;\n"), std::string::npos) << source;
    EXPECT_EQ(mainBody(source), "\n"
                                "\tFFP_Assign(gFogColor0, gl_FragColor);\n\n"
                                "\tvec4 local_gFogColor0 = gFogColor0;\n\n"
                                "\tFFP_Modulate(gl_FragColor, local_gFogColor0);\n\n"
                                "\tFFP_Assign(gl_FragColor, local_gFogColor0.xy);\n\n"
                                "\tFFP_Assign(local_gFogColor0, gl_FragColor);\n\n");
}

TEST_F(GLSLWriterTest, ProjectivePositionIsAlwaysTheBuiltIn)
{
    ProgramUnderTest vs = workedVertexProgram();
    ParameterPtr position = vs.main->getOutputParameters()[0];
    ParameterPtr depth =
        vs.main->resolveOutputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, -1,
                                        Parameter::CONTENT_DEPTH_VIEW_SPACE, GCT_FLOAT1);
    // The position is read here after it was written, so the built-in name must also be used for
    // an output that serves as an IN operand.
    vs.invoke("FFP_Assign", 500, 0, {{position, IN, Operand::MASK_W}, {depth, OUT, ALL}});

    GLSLProgramWriter writer;
    const std::string source = writeSource(writer, *vs.program);
    // Only the depth gets a varying. gl_Position is built into the language and must not be
    // declared.
    EXPECT_EQ(declarations(source), "attribute\tvec4\tvertex;\n"
                                    "varying\tfloat\toTexcoord1_0;\n");
    EXPECT_EQ(mainBody(source), "\n"
                                "\tFFP_Transform(worldviewproj_matrix, vertex, gl_Position);\n\n"
                                "\tFFP_Assign(gl_Position.w, oTexcoord1_0);\n\n");
    // The parameter's own name must not turn up anywhere in the text, since nothing declares it.
    EXPECT_EQ(source.find("oPos_0"), std::string::npos);
}

TEST_F(GLSLWriterTest, GeometryProgramsAreNotWritten)
{
    ProgramUnderTest gs(GPT_GEOMETRY_PROGRAM);
    GLSLProgramWriter writer;
    // The test keeps a stream of its own so that it can check afterwards that the refusal came
    // before any output.
    std::ostringstream os;
    expectVeskError<UnimplementedException>([&] { writer.writeSourceCode(os, gs.program.get()); },
                                            9, "GLSLProgramWriter::writeSourceCode",
                                            "Geometry Program not supported in GLSL writer ",
                                            kGlslWriterFile);
    EXPECT_EQ(os.str(), "");
}

TEST_F(GLSLWriterTest, OperandThatSelectsNoComponentIsRejected)
{
    GLSLProgramWriter writer;
    // Mask 0 has no bit set, and 32 sets one that stands for no component. In both cases the
    // operand has no type to declare, so the error comes from the prototypes, before any call is
    // written.
    for (int mask : {0, 32})
    {
        ProgramUnderTest vs = workedVertexProgram();
        ParameterPtr position = vs.main->getInputParameters()[0];
        ParameterPtr local = vs.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                            Parameter::CONTENT_NONE, GCT_FLOAT4);
        vs.invoke("FFP_Assign", 300, 0, {{position, IN, mask}, {local, OUT, ALL}});
        expectVeskError<InternalErrorException>(
            [&] { writeSource(writer, *vs.program); }, 7,
            "GLSLProgramWriter::writeForwardDeclarations",
            "Can not convert Operand::OpMask to GpuConstantType", kGlslWriterFile);
    }
}

TEST_F(GLSLWriterTest, TypesWithoutAWordAreRejected)
{
    GLSLProgramWriter writer;

    ProgramUnderTest shadowSampler(GPT_FRAGMENT_PROGRAM);
    shadowSampler.program->addParameter(std::make_shared<UniformParameter>(
        GCT_SAMPLER1DSHADOW, "gShadowMap", Parameter::SEMANTIC_NONE, 0, Parameter::CONTENT_NONE,
        GPV_GLOBAL));
    // No call uses this sampler, so the error is raised while the uniform itself is declared, and
    // its source is writeSourceCode. The message gives the type as its enum value.
    expectVeskError<InternalErrorException>(
        [&] { writeSource(writer, *shadowSampler.program); }, 7,
        "GLSLProgramWriter::writeSourceCode",
        "Parameter <gShadowMap> has GPU constant type 9, which has no glsl type word",
        kGlslWriterFile);

    ProgramUnderTest undetermined(GPT_VERTEX_PROGRAM);
    ParameterPtr value = undetermined.main->resolveLocalParameter(Parameter::SEMANTIC_NONE, 0,
                                                                  "lValue", GCT_UNKNOWN);
    undetermined.invoke("FFP_Assign", 100, 0, {{value, IN, ALL}, {value, OUT, ALL}});
    // This value is an operand, so its type is needed for a prototype first, and the error comes
    // from writeForwardDeclarations.
    expectVeskError<InternalErrorException>(
        [&] { writeSource(writer, *undetermined.program); }, 7,
        "GLSLProgramWriter::writeForwardDeclarations",
        "Parameter <lValue> has GPU constant type 99, which has no glsl type word",
        kGlslWriterFile);
}

} // namespace
} // namespace WriterTests
