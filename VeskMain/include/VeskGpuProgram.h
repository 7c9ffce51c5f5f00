#pragma once
// A GPU program: vertex, fragment or geometry code of one syntax, its source (text or a file
// found through the resource groups) and its parameter layout.
//
// Compile errors never throw from load(): the program then reports hasCompileError() with the
// compiler's log, and isSupported() answers false. Missing source files do throw
// (FileNotFoundException), and an unsafe source file name is refused by the resource groups.

#include "VeskGpuProgramParams.h"
#include "VeskResource.h"

namespace Vesk
{
class GpuProgram : public Resource
{
public:
    GpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
               const String& group, bool isManual = false);
    ~GpuProgram() override;

    /// Reads the source from this file at load time; clears any source text. The name is a
    /// resource name (searched in the program's group, then in every group) or a path inside a
    /// registered location (a shader cache folder).
    virtual void setSourceFile(const String& filename);
    /// Source text the caller read from `filename` itself (a file it checked, such as a shader
    /// cache file): the program names the file as its source file but never opens it again,
    /// so no look-up through the resource groups can find another file of that name.
    void _setSourceFromFile(const String& filename, const String& source);
    /// Sets the source text; clears any source file.
    virtual void setSource(const String& source);
    const String& getSourceFile() const { return mFilename; }
    /// The source text (read from the source file once the program is loaded).
    const String& getSource() const { return mSource; }

    virtual void setType(GpuProgramType type) { mType = type; }
    GpuProgramType getType() const { return mType; }
    virtual void setSyntaxCode(const String& syntax) { mSyntaxCode = syntax; }
    const String& getSyntaxCode() const { return mSyntaxCode; }
    /// "asm" for low-level programs; high-level programs answer their language.
    virtual const String& getLanguage() const;

    /// True once a load ran into a compile error. A program that was never loaded but has
    /// source is loaded by this query, so a caller that just set the source learns whether it
    /// compiles.
    bool hasCompileError() const;
    /// The compiler's messages of the last compile (empty when it succeeded).
    const String& getCompileLog() const { return mCompileLog; }
    /// Clears the error so that the next load() compiles again.
    virtual void resetCompileError();
    /// False when the program failed to compile or its syntax is not supported.
    virtual bool isSupported() const;

    /// Named constant definitions the compiled program declares (empty before loading).
    const GpuNamedConstants& getConstantDefinitions() const { return *mConstantDefs; }
    const GpuNamedConstantsPtr& getNamedConstants() const { return mConstantDefs; }
    /// A new parameter block with this program's layout and a copy of the default parameters'
    /// values and auto-constants. Loads the program first when it is not loaded.
    virtual GpuProgramParametersSharedPtr createParameters();
    /// The program's shared default parameters (created on first request, with the layout).
    virtual GpuProgramParametersSharedPtr getDefaultParameters();
    bool hasDefaultParameters() const { return static_cast<bool>(mDefaultParams); }

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override;

    /// Reads the source file into mSource (when one is set).
    void loadSourceFromFile();
    /// Compiles mSource. Return false and fill the log on a compile error; throw only for
    /// failures that are not the program's fault. Low-level programs accept any source.
    virtual bool compileImpl(String& log);
    /// Takes the result of compileImpl (or of a subclass's later step that builds the program
    /// again, such as a relink): a failure sets the error and logs it, a success declares the
    /// program's constants anew and gives them to the default parameters.
    void finishCompile(bool compiled, const String& log);
    /// Declares the named constants of the compiled program with addConstantDefinition.
    virtual void buildConstantDefinitions() {}
    /// Releases what compileImpl built.
    virtual void unloadProgramImpl() {}

    /// Declares a named constant: floats (and matrices) go to the float buffer, ints and
    /// samplers to the int buffer, each at the next free physical index. The float and int
    /// logical maps get one entry per constant, keyed by its logical index (its order).
    void addConstantDefinition(const String& name, GpuConstantType type, size_t arraySize = 1);
    /// Forgets all definitions (the layout of existing parameter blocks is not changed).
    void clearConstantDefinitions();

    GpuProgramType mType = GPT_VERTEX_PROGRAM;
    String mFilename;
    String mSource;
    /// mSource already holds mFilename's contents (_setSourceFromFile).
    bool mSourceFileRead = false;
    String mSyntaxCode;
    bool mCompileError = false;
    String mCompileLog;
    GpuNamedConstantsPtr mConstantDefs;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuProgramParametersSharedPtr mDefaultParams;
};
using GpuProgramPtr = SharedPtr<GpuProgram>;
} // namespace Vesk
