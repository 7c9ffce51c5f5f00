// Vertex output compaction: when the packing level asks for it, the vertex texture-coordinate
// outputs and the fragment inputs that mirror them are replaced by packed slots, split values go
// through locals and "FFP_Assign" calls, and every operand is redirected with its mask.

#include "ProcessorTestSupport.h"
#include "WriterTestSupport.h"

#include "VeskException.h"
#include "VeskShaderCGProgramProcessor.h"
#include "VeskShaderGLSLProgramProcessor.h"
#include "VeskShaderGLSLProgramWriter.h"
#include "VeskShaderHLSLProgramProcessor.h"
#include "VeskShaderProgram.h"
#include "VeskShaderProgramSet.h"

#include <gtest/gtest.h>

using namespace ProcessorTest;

namespace
{
/// A vertex and a fragment entry function. Every varying is an output of the vertex function
/// written by one call and an input of the fragment function read by one call, so the bodies
/// show where each operand went.
class VaryingPrograms
{
public:
    // Both programs get an entry function because compaction works on the pair: whatever it
    // changes in the vertex outputs it must mirror in the fragment inputs. mVsMain and mFsMain are
    // raw pointers to functions created by mVertex and mFragment, so they are usable only while
    // this object lives.
    VaryingPrograms()
    {
        mVsMain = mVertex.createFunction("main", "Vertex Program Entry point",
                                         Function::FUNCTION_VS_MAIN);
        mVertex.setEntryPointFunction(mVsMain);
        mFsMain = mFragment.createFunction("main", "Pixel Program Entry point",
                                           Function::FUNCTION_PS_MAIN);
        mFragment.setEntryPointFunction(mFsMain);
        // A non-texture-coordinate output that packing must leave alone.
        mPosition = mVsMain->resolveOutputParameter(Parameter::SEMANTIC_POSITION, 0,
                                                    Parameter::CONTENT_POSITION_PROJECTIVE_SPACE,
                                                    GCT_FLOAT4);
    }

    /// Adds a varying of the type; returns its vertex output.
    ParameterPtr addVarying(GpuConstantType type)
    {
        // Each varying gets its own content, counted up from texture coordinate 0, so that
        // resolving it yields a new parameter instead of finding an earlier varying again.
        const auto content =
            static_cast<Parameter::Content>(Parameter::CONTENT_TEXTURE_COORDINATE0 + mVaryings);
        // The index -1 leaves the choice of index to the function; the first varying ends up with
        // index 0, as in oTexcoord3_0. The fragment input then takes the index from the output,
        // since the two sides are matched by semantic and index.
        ParameterPtr output = mVsMain->resolveOutputParameter(
            Parameter::SEMANTIC_TEXTURE_COORDINATES, -1, content, type);
        ParameterPtr input = mFsMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES,
                                                            output->getIndex(), content, type);
        ++mVaryings;
        mOutputs.push_back(output);
        mInputs.push_back(input);
        return output;
    }

    void addVaryings(GpuConstantType type, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            addVarying(type);
        }
    }

    /// A vertex call writing the output with the mask, and a fragment call reading its input.
    void use(size_t varying, int mask = Operand::MASK_ALL)
    {
        // mCalls is the internal order within groups 400 and 200, so calls keep the order in which
        // use() was called, and the same number in both bodies marks a matching write and read.
        // Call use() before compact(): mOutputs and mInputs go on holding the parameters from
        // before packing.
        auto* write = new FunctionInvocation("VS_Write", 400, mCalls, "void");
        write->pushOperand(mOutputs[varying], Operand::OPSEM_OUT, mask);
        mVsMain->addAtomInstace(write);
        auto* read = new FunctionInvocation("FS_Read", 200, mCalls, "void");
        read->pushOperand(mInputs[varying], Operand::OPSEM_IN, mask);
        mFsMain->addAtomInstace(read);
        ++mCalls;
    }

    bool compact(OutputPackingLevel level)
    {
        // Tests that name no processor run with the Cg one; the three-language test and the colour
        // test choose theirs explicitly.
        CGProgramProcessor processor;
        return compact(level, processor);
    }

    bool compact(OutputPackingLevel level, ProgramProcessor& processor)
    {
        processor.setOutputPackingLevel(level);
        const bool result = processor.compactVsOutputs(mVsMain, mFsMain);
        // Compaction may add assignments that belong before or after the existing calls. Sorting
        // here puts them at their group position, so the body texts can be compared in execution
        // order.
        mVsMain->sortAtomInstances();
        mFsMain->sortAtomInstances();
        return result;
    }

    // The vertex text comes first, then the fragment text. It serves as a trace on failure and as
    // a snapshot for checking that nothing changed.
    std::string dump() const { return functionText(*mVsMain) + functionText(*mFsMain); }

    Program mVertex{GPT_VERTEX_PROGRAM};
    Program mFragment{GPT_FRAGMENT_PROGRAM};
    Function* mVsMain;
    Function* mFsMain;
    ParameterPtr mPosition;
    // Parallel lists: entry i of both belongs to varying i, in the order of the addVarying()
    // calls.
    ShaderParameterList mOutputs;
    ShaderParameterList mInputs;

private:
    int mVaryings = 0;
    int mCalls = 0;
};

using Names = std::vector<std::string>;

/// Lends the fixture's programs to a program set for one call; the set does not own them.
class BorrowedProgramSet
{
public:
    explicit BorrowedProgramSet(VaryingPrograms& programs)
    {
        // The set receives plain addresses of Program members of the fixture, so the fixture must
        // outlive this object.
        mSet.setCpuVertexProgram(&programs.mVertex);
        mSet.setCpuFragmentProgram(&programs.mFragment);
    }
    ~BorrowedProgramSet()
    {
        // The destructor body runs before mSet is destroyed, so the set has let go of both
        // programs by then. Without the release it would still hold programs that live inside
        // VaryingPrograms and are destroyed with it.
        mSet.releaseCpuVertexProgram();
        mSet.releaseCpuFragmentProgram();
    }
    // A copy would hold the same two borrowed programs and release them a second time.
    BorrowedProgramSet(const BorrowedProgramSet&) = delete;
    BorrowedProgramSet& operator=(const BorrowedProgramSet&) = delete;
    ProgramSet* get() { return &mSet; }

private:
    ProgramSet mSet;
};

using VertexCompaction = PackingTest;

// Three outputs are within the eight that the relaxed level accepts, so nothing is packed,
// although 2+2 floats would fit one slot. The lists hold pointers, so equality means the very same
// parameters in the same order, not just equal names.
TEST_F(VertexCompaction, RelaxedLeavesUpToEightOutputsAlone)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT2, 3);
    const ShaderParameterList outputsBefore = programs.mVsMain->getOutputParameters();
    const ShaderParameterList inputsBefore = programs.mFsMain->getInputParameters();

    EXPECT_TRUE(programs.compact(OPL_RELAXED));
    EXPECT_EQ(programs.mVsMain->getOutputParameters(), outputsBefore);
    EXPECT_EQ(programs.mFsMain->getInputParameters(), inputsBefore);
}

// Packing starts from the last varying: the third takes xy of slot 0, the second takes zw, and the
// first no longer fits (2+2+2 > 4) and opens slot 1. The digit after Texcoord is the number of
// floats in the slot, so the shared slot is named 4 and the lone one 2.
TEST_F(VertexCompaction, ModeratePacksTwoFloat2IntoOneSlot)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT2, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        programs.use(i);
    }

    ASSERT_TRUE(programs.compact(OPL_MODERATE));
    SCOPED_TRACE(programs.dump());
    // The last two share slot 0; the first gets slot 1 alone and keeps mask all.
    EXPECT_EQ(names(programs.mVsMain->getOutputParameters()),
              (Names{"oPos_0", "oTexcoord4_0", "oTexcoord2_1"}));
    EXPECT_EQ(names(programs.mFsMain->getInputParameters()),
              (Names{"iTexcoord4_0", "iTexcoord2_1"}));
    // The calls keep their order and only the operands change. The lone varying prints no mask
    // because its slot is exactly as wide as it is.
    EXPECT_EQ(bodyText(*programs.mVsMain), "400/0 VS_Write(oTexcoord2_1);\n"
                                           "400/1 VS_Write(oTexcoord4_0.zw);\n"
                                           "400/2 VS_Write(oTexcoord4_0.xy);\n");
    EXPECT_EQ(bodyText(*programs.mFsMain), "200/0 FS_Read(iTexcoord2_1);\n"
                                           "200/1 FS_Read(iTexcoord4_0.zw);\n"
                                           "200/2 FS_Read(iTexcoord4_0.xy);\n");
    // Entry 0 of the output list is the position, so the packed slots start at entry 1.
    EXPECT_EQ(programs.mVsMain->getOutputParameters()[1]->getIndex(), 0);
    EXPECT_EQ(programs.mVsMain->getOutputParameters()[2]->getIndex(), 1);
}

// Nine outputs exceed the relaxed limit of eight, so this level packs too: 18 floats make four
// full slots of two pairs and one slot holding the remaining float2.
TEST_F(VertexCompaction, NineFloat2UnderRelaxedBecomeFiveSlots)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT2, 9);

    ASSERT_TRUE(programs.compact(OPL_RELAXED));
    SCOPED_TRACE(programs.dump());
    EXPECT_EQ(names(programs.mVsMain->getOutputParameters()),
              (Names{"oPos_0", "oTexcoord4_0", "oTexcoord4_1", "oTexcoord4_2", "oTexcoord4_3",
                     "oTexcoord2_4"}));
    EXPECT_EQ(
        names(programs.mFsMain->getInputParameters()),
        (Names{"iTexcoord4_0", "iTexcoord4_1", "iTexcoord4_2", "iTexcoord4_3", "iTexcoord2_4"}));
}

// With fewer than two texture-coordinate outputs there is nothing to combine, even at the tight
// level. The position output is present in both rounds, so the compared list is not empty for
// count 0.
TEST_F(VertexCompaction, OneOrNoOutputIsNeverTouched)
{
    for (int count : {0, 1})
    {
        VaryingPrograms programs;
        programs.addVaryings(GCT_FLOAT3, count);
        const ShaderParameterList outputsBefore = programs.mVsMain->getOutputParameters();
        EXPECT_TRUE(programs.compact(OPL_TIGHT));
        EXPECT_EQ(programs.mVsMain->getOutputParameters(), outputsBefore) << count;
    }
}

// Two float3 need six floats and cannot share a slot, and the moderate level does not split
// values. Every slot would then hold one whole source, and the original parameters stay in place
// instead of being replaced by equivalents. The same four varyings at the tight level are split,
// as the split test shows.
TEST_F(VertexCompaction, SingleSourceSlotsLeaveTheFunctionsUnchanged)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT3, 4);
    programs.use(0);
    const ShaderParameterList outputsBefore = programs.mVsMain->getOutputParameters();
    const ShaderParameterList inputsBefore = programs.mFsMain->getInputParameters();

    EXPECT_TRUE(programs.compact(OPL_MODERATE));
    EXPECT_EQ(programs.mVsMain->getOutputParameters(), outputsBefore);
    EXPECT_EQ(programs.mFsMain->getInputParameters(), inputsBefore);
    EXPECT_EQ(bodyText(*programs.mVsMain), "400/0 VS_Write(oTexcoord3_0);\n");
}

// The float1 takes x of the slot, so the float3 starts at offset 1 and each of its components
// moves up by one: xyz becomes yzw, and a write of x alone becomes y. A mask of all must first be
// narrowed to the width of the source, otherwise the float3 operand would also cover the x of its
// neighbour.
TEST_F(VertexCompaction, MasksShiftByTheSourceOffsetInsideTheSlot)
{
    VaryingPrograms programs;
    programs.addVarying(GCT_FLOAT3); // C, packed second
    programs.addVarying(GCT_FLOAT1); // D, packed first
    programs.use(0);
    programs.use(0, Operand::MASK_X);
    programs.use(1);

    ASSERT_TRUE(programs.compact(OPL_MODERATE));
    SCOPED_TRACE(programs.dump());
    EXPECT_EQ(names(programs.mVsMain->getOutputParameters()), (Names{"oPos_0", "oTexcoord4_0"}));
    EXPECT_EQ(bodyText(*programs.mVsMain), "400/0 VS_Write(oTexcoord4_0.yzw);\n"
                                           "400/1 VS_Write(oTexcoord4_0.y);\n"
                                           "400/2 VS_Write(oTexcoord4_0.x);\n");
    EXPECT_EQ(bodyText(*programs.mFsMain), "200/0 FS_Read(iTexcoord4_0.yzw);\n"
                                           "200/1 FS_Read(iTexcoord4_0.y);\n"
                                           "200/2 FS_Read(iTexcoord4_0.x);\n");
}

// Four float3 are 12 floats, exactly three full slots. The last three varyings fill xyz of slots
// 0, 1 and 2, starting with the last one, which leaves only the three w components for the first
// varying.
TEST_F(VertexCompaction, SplitParameterTravelsThroughLocalsAndAssignments)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT3, 4);
    for (size_t i = 0; i < 4; ++i)
    {
        programs.use(i);
    }

    ASSERT_TRUE(programs.compact(OPL_TIGHT));
    SCOPED_TRACE(programs.dump());
    EXPECT_EQ(names(programs.mVsMain->getOutputParameters()),
              (Names{"oPos_0", "oTexcoord4_0", "oTexcoord4_1", "oTexcoord4_2"}));
    EXPECT_EQ(names(programs.mVsMain->getLocalParameters()), (Names{"lsplit_oTexcoord3_0"}));
    EXPECT_EQ(programs.mVsMain->getLocalParameters()[0]->getType(), GCT_FLOAT3);
    EXPECT_EQ(names(programs.mFsMain->getLocalParameters()), (Names{"lsplit_iTexcoord3_0"}));

    // The first output is split into the w of every slot; the stages write its local, and the
    // assignments after every stage copy the local into the slots.
    EXPECT_EQ(bodyText(*programs.mVsMain),
              "400/0 VS_Write(lsplit_oTexcoord3_0.xyz);\n"
              "400/1 VS_Write(oTexcoord4_2.xyz);\n"
              "400/2 VS_Write(oTexcoord4_1.xyz);\n"
              "400/3 VS_Write(oTexcoord4_0.xyz);\n"
              "2000/0 FFP_Assign(lsplit_oTexcoord3_0.x, oTexcoord4_0.w);\n"
              "2000/1 FFP_Assign(lsplit_oTexcoord3_0.y, oTexcoord4_1.w);\n"
              "2000/2 FFP_Assign(lsplit_oTexcoord3_0.z, oTexcoord4_2.w);\n");
    // The fragment side mirrors this in reverse: group 0 gathers the three w components into the
    // local before any stage in group 200 reads it. If these assignments ran later, the first
    // FS_Read would see a local without a value.
    EXPECT_EQ(bodyText(*programs.mFsMain),
              "0/0 FFP_Assign(iTexcoord4_0.w, lsplit_iTexcoord3_0.x);\n"
              "0/1 FFP_Assign(iTexcoord4_1.w, lsplit_iTexcoord3_0.y);\n"
              "0/2 FFP_Assign(iTexcoord4_2.w, lsplit_iTexcoord3_0.z);\n"
              "200/0 FS_Read(lsplit_iTexcoord3_0.xyz);\n"
              "200/1 FS_Read(iTexcoord4_2.xyz);\n"
              "200/2 FS_Read(iTexcoord4_1.xyz);\n"
              "200/3 FS_Read(iTexcoord4_0.xyz);\n");
}

// Eight slots of four floats hold 32, and 8*4+1 is 33, so no arrangement fits. A failed attempt
// must leave the outputs as they were; the second round relies on this, since it runs on the same
// programs.
TEST_F(VertexCompaction, MoreThanThirtyTwoFloatsCannotFit)
{
    VaryingPrograms programs;
    programs.addVaryings(GCT_FLOAT4, 8);
    programs.addVarying(GCT_FLOAT1);
    const ShaderParameterList outputsBefore = programs.mVsMain->getOutputParameters();

    for (OutputPackingLevel level : {OPL_RELAXED, OPL_TIGHT})
    {
        EXPECT_FALSE(programs.compact(level));
        EXPECT_EQ(programs.mVsMain->getOutputParameters(), outputsBefore);
    }
}

TEST_F(VertexCompaction, CountsTextureCoordinateOutputsAndRejectsOtherTypes)
{
    VaryingPrograms programs;
    programs.addVarying(GCT_FLOAT2);
    programs.addVarying(GCT_FLOAT4);
    // Starting from -1 shows that the function sets both results itself. The float4 position must
    // not be counted: with it the results would be 3 and 10 instead of 2 and 2+4=6.
    int slots = -1;
    int floats = -1;
    ProgramProcessor::countVsTexcoordOutputs(programs.mVsMain, slots, floats);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(floats, 6);

    // The matrix is added directly with a texture-coordinate semantic, so the count does reach it
    // and has to refuse its type.
    programs.mVsMain->addOutputParameter(std::make_shared<Parameter>(
        GCT_MATRIX_3X3, "oMatrix", Parameter::SEMANTIC_TEXTURE_COORDINATES, 7,
        Parameter::CONTENT_NONE));
    EXPECT_THROW(ProgramProcessor::countVsTexcoordOutputs(programs.mVsMain, slots, floats),
                 InvalidParametersException);
}

TEST_F(VertexCompaction, EveryLanguageProcessorCompactsItsProgramSetBeforeCreation)
{
    CGProgramProcessor cg;
    HLSLProgramProcessor hlsl;
    GLSLProgramProcessor glsl;
    // The element type is spelled out because the three pointers have different types, from which
    // no common list type can be deduced.
    for (ProgramProcessor* processor : std::initializer_list<ProgramProcessor*>{&cg, &hlsl, &glsl})
    {
        SCOPED_TRACE(processor->getTargetLanguage());
        processor->setOutputPackingLevel(OPL_MODERATE);
        VaryingPrograms packable;
        packable.addVaryings(GCT_FLOAT2, 2);
        VaryingPrograms tooWide;
        tooWide.addVaryings(GCT_FLOAT4, 9); // 36 floats
        {
            // The inner scope ends the borrowing before the lists are checked and before the
            // fixtures are destroyed. One processor handles both sets in a row: two float2 fit one
            // slot, while 36 floats exceed the 32 available.
            BorrowedProgramSet packableSet(packable);
            EXPECT_TRUE(processor->preCreateGpuPrograms(packableSet.get()));
            BorrowedProgramSet tooWideSet(tooWide);
            EXPECT_FALSE(processor->preCreateGpuPrograms(tooWideSet.get()));
        }
        EXPECT_EQ(names(packable.mVsMain->getOutputParameters()),
                  (Names{"oPos_0", "oTexcoord4_0"}));
        EXPECT_EQ(names(packable.mFsMain->getInputParameters()), (Names{"iTexcoord4_0"}));
    }
}

// The scalar may use the colour's w only if the fragment program does not read w, the scalar is
// written after the whole colour, the level is packed and the processor is the GLSL one. The first
// case meets all four conditions, and each later case breaks one of them.
TEST_F(VertexCompaction, PackedMovesALoneScalarIntoTheColourComponentNobodyReads)
{
    struct FoldCase
    {
        const char* name;
        int colourReadMask;   // what the fragment program reads of the colour
        int colourWriteGroup; // when the vertex program writes the whole colour
        OutputPackingLevel level;
        bool glsl;
        const char* vertexBody; // empty: nothing moves
        const char* fragmentBody;
    };
    // The scalar is written in group 400. A colour write in group 100 comes earlier, so the w
    // written afterwards survives; a colour write in group 500 would overwrite it, so the scalar
    // has to keep its own slot.
    const FoldCase cases[] = {
        {"specular alpha free", Operand::MASK_X | Operand::MASK_Y | Operand::MASK_Z, 100,
         OPL_PACKED, true, "100/0 VS_Write(oColor_0);\n400/0 VS_Write(oColor_0.w);\n",
         "200/0 FS_Read(iColor_0.xyz);\n200/0 FS_Read(iColor_0.w);\n"},
        {"alpha read", Operand::MASK_ALL, 100, OPL_PACKED, true, "", ""},
        {"colour written after the scalar", Operand::MASK_X, 500, OPL_PACKED, true, "", ""},
        {"tight", Operand::MASK_X, 100, OPL_TIGHT, true, "", ""},
        {"cg colours may clamp", Operand::MASK_X, 100, OPL_PACKED, false, "", ""},
    };
    for (const FoldCase& foldCase : cases)
    {
        SCOPED_TRACE(foldCase.name);
        VaryingPrograms programs;
        const ParameterPtr colour = programs.mVsMain->resolveOutputParameter(
            Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
        const ParameterPtr colourIn = programs.mFsMain->resolveInputParameter(
            Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_SPECULAR, GCT_FLOAT4);
        auto* write = new FunctionInvocation("VS_Write", foldCase.colourWriteGroup, 0, "void");
        write->pushOperand(colour, Operand::OPSEM_OUT);
        programs.mVsMain->addAtomInstace(write);
        auto* read = new FunctionInvocation("FS_Read", 200, 0, "void");
        read->pushOperand(colourIn, Operand::OPSEM_IN, foldCase.colourReadMask);
        programs.mFsMain->addAtomInstace(read);
        programs.addVarying(GCT_FLOAT1);
        programs.use(0);
        // compact() sorts the calls, so the snapshot must be sorted as well. In the case with
        // group 500 the colour write is added before the scalar's write in group 400, and an
        // unsorted snapshot could differ from the result by order alone.
        programs.mVsMain->sortAtomInstances();
        programs.mFsMain->sortAtomInstances();
        const std::string before = programs.dump();

        GLSLProgramProcessor glsl;
        CGProgramProcessor cg;
        // The conditional operator needs one common type for both branches, hence the casts to the
        // base class reference.
        ASSERT_TRUE(programs.compact(foldCase.level, foldCase.glsl
                                                         ? static_cast<ProgramProcessor&>(glsl)
                                                         : static_cast<ProgramProcessor&>(cg)));
        if (*foldCase.vertexBody == '\0')
        {
            EXPECT_EQ(programs.dump(), before);
            continue;
        }
        // The texture coordinate has vanished from both lists: its only float now travels in the
        // colour, so it no longer takes up a slot.
        EXPECT_EQ(names(programs.mVsMain->getOutputParameters()), (Names{"oPos_0", "oColor_0"}));
        EXPECT_EQ(names(programs.mFsMain->getInputParameters()), (Names{"iColor_0"}));
        // In the fragment body both reads have order 200/0, so the expected text also relies on
        // sorting to keep calls of equal order as they were added: colour first, then scalar.
        EXPECT_EQ(bodyText(*programs.mVsMain), foldCase.vertexBody);
        EXPECT_EQ(bodyText(*programs.mFsMain), foldCase.fragmentBody);
    }
}

/// Varyings written from the vertex normal and read into the fragment colour through the
/// library's "FFP_Assign", so that the packed programs can be compiled and linked for real.
void addLibraryVaryings(VaryingPrograms& programs, GpuConstantType type, int count)
{
    // Both programs name the library that supplies FFP_Assign, as each stage is compiled with its
    // own copy of it.
    programs.mVertex.addDependency("FFPLib_Common");
    programs.mFragment.addDependency("FFPLib_Common");
    const int floatCount = ProgramProcessor::getParameterFloatCount(type);
    const ParameterPtr position = programs.mVsMain->resolveInputParameter(
        Parameter::SEMANTIC_POSITION, 0, Parameter::CONTENT_POSITION_OBJECT_SPACE, GCT_FLOAT4);
    // Every varying carries the leading components of this one input, so the number of varyings
    // can grow without further vertex inputs.
    const ParameterPtr source =
        programs.mVsMain->resolveInputParameter(Parameter::SEMANTIC_TEXTURE_COORDINATES, 0,
                                                Parameter::CONTENT_TEXTURE_COORDINATE0, GCT_FLOAT4);
    const ParameterPtr colour = programs.mFsMain->resolveOutputParameter(
        Parameter::SEMANTIC_COLOR, 0, Parameter::CONTENT_COLOR_DIFFUSE, GCT_FLOAT4);
    // The source and the colour are float4 while the varying may be narrower. Masking them to the
    // leading components, xy for a float2, gives both operands of FFP_Assign the same width.
    const int leading = ProgramProcessor::getParameterMaskByFloatCount(floatCount);

    auto* positionCopy = new FunctionInvocation("FFP_Assign", 100, 0, "void");
    positionCopy->pushOperand(position, Operand::OPSEM_IN);
    positionCopy->pushOperand(programs.mPosition, Operand::OPSEM_OUT);
    programs.mVsMain->addAtomInstace(positionCopy);
    for (int i = 0; i < count; ++i)
    {
        programs.addVarying(type);
        auto* write = new FunctionInvocation("FFP_Assign", 400, i, "void");
        write->pushOperand(source, Operand::OPSEM_IN,
                           floatCount == 4 ? Operand::MASK_ALL : leading);
        // The varying is pushed without a mask on both sides; after packing, its operand must
        // carry the mask of its place in the slot, which is what the compiler then checks.
        write->pushOperand(programs.mOutputs.back(), Operand::OPSEM_OUT);
        programs.mVsMain->addAtomInstace(write);
        auto* read = new FunctionInvocation("FFP_Assign", 200, i, "void");
        read->pushOperand(programs.mInputs.back(), Operand::OPSEM_IN);
        // All reads write the same colour, so a later one replaces an earlier one. The resulting
        // value does not matter here, only that each varying is really used in both stages.
        read->pushOperand(colour, Operand::OPSEM_OUT,
                          floatCount == 4 ? Operand::MASK_ALL : leading);
        programs.mFsMain->addAtomInstace(read);
    }
}

TEST_F(VertexCompaction, PackedProgramsCompileAndLinkWithTheLibrary)
{
    struct LinkCase
    {
        OutputPackingLevel level;
        GpuConstantType type;
        int count;
    };
    // Shared slots with shifted masks, and a split parameter with its locals and assignments.
    const LinkCase cases[] = {
        {OPL_MODERATE, GCT_FLOAT2, 3}, {OPL_MODERATE, GCT_FLOAT1, 5}, {OPL_TIGHT, GCT_FLOAT3, 4}};
    // Five float1 are one more than a slot holds, so that case needs a second slot. The programs
    // are built anew in each round because compaction changes them in place.
    for (const LinkCase& linkCase : cases)
    {
        VaryingPrograms programs;
        addLibraryVaryings(programs, linkCase.type, linkCase.count);
        ASSERT_TRUE(programs.compact(linkCase.level));

        GLSLProgramWriter writer;
        const std::string vertexSource = WriterTests::writeSource(writer, programs.mVertex);
        const std::string fragmentSource = WriterTests::writeSource(writer, programs.mFragment);
        // compilerWorkFolder() deletes and recreates the folder, so its name must differ from case
        // to case. Level and count are part of it but the type is not: two cases that differ only
        // in type would overwrite each other's files.
        const std::filesystem::path folder = WriterTests::compilerWorkFolder(
            std::string("PackedVaryings_") + packingLevelName(linkCase.level) + "_" +
            std::to_string(linkCase.count));
        // glslang takes the shader stage from the file extension, so the same library text is
        // written twice, once as .vert and once as .frag, and each stage finds its FFP_Assign when
        // linking.
        const std::pair<std::string, std::string> units[] = {
            {"Packed_VS.vert", vertexSource},
            {"FFPLib_Common.vert",
             WriterTests::readTextFile(WriterTests::libraryFile("FFPLib_Common.glsl"))},
            {"Packed_FS.frag", fragmentSource},
            {"FFPLib_Common.frag",
             WriterTests::readTextFile(WriterTests::libraryFile("FFPLib_Common.glsl"))},
        };
        // The option -l links all the units together, so mismatched varyings between the stages
        // are reported as well as errors within a single file.
        std::string arguments = "-l";
        for (const auto& [name, text] : units)
        {
            WriterTests::writeTextFile(folder / name, text);
            arguments += " " + WriterTests::quoted(folder / name);
        }
        std::string log;
        // The status comes from the shell, so a glslangValidator that cannot be started also gives
        // a non-zero value and fails the test. The log and both sources are printed in that case.
        EXPECT_EQ(WriterTests::runGlslang(folder, arguments, log), 0) << log << "\n"
                                                                      << vertexSource << "\n"
                                                                      << fragmentSource;
    }
}
} // namespace
