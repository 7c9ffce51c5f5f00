#pragma once
// The in-memory model of one generated GPU program: its uniforms, its functions (one of them the
// entry point) and the shader library files it includes.

#include "VeskShaderFunction.h"

#include <array>
#include <string_view>
#include <unordered_map>

namespace Vesk::Vantle
{
class Program : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    /// The program manager creates and destroys programs; until it exists the constructor is
    /// open to whoever builds a program set.
    explicit Program(GpuProgramType type);
    /// Releases the uniforms, then deletes the functions.
    ~Program();

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    GpuProgramType getType() const { return mType; }

    /// A new function owned by the program; throws when the name is taken. The entry point is
    /// left as it is.
    Function* createFunction(const String& name, const String& description,
                             const Function::FunctionType functionType);
    /// The first function of that name, or null.
    Function* getFunctionByName(const String& name) const;
    const ShaderFunctionList& getFunctions() const { return mFunctions; }
    void setEntryPointFunction(Function* function) { mEntryPointFunction = function; }
    Function* getEntryPointFunction() const { return mEntryPointFunction; }

    /// A plain uniform. Index -1 numbers it after the non-auto uniforms of its type (so it is
    /// always new); another index returns the first uniform of that type and index, whatever its
    /// name, or creates it.
    UniformParameterPtr resolveParameter(GpuConstantType type, int index, uint16 variability,
                                         const String& suggestedName);
    /// The first uniform of this auto-constant type when it has a real datum equal to data, else
    /// a new one.
    UniformParameterPtr resolveAutoParameterReal(GpuProgramParameters::AutoConstantType autoType,
                                                 float data);
    /// The first uniform of this auto-constant type when it has an integer datum equal to data,
    /// else a new one.
    UniformParameterPtr resolveAutoParameterInt(GpuProgramParameters::AutoConstantType autoType,
                                                unsigned int data);

    /// Throws when a uniform of the same name exists.
    void addParameter(UniformParameterPtr parameter);
    /// Removes by identity; nothing happens when the uniform is absent.
    void removeParameter(UniformParameterPtr parameter);
    // Lookups: the first match or an empty handle.
    UniformParameterPtr getParameterByName(const String& name) const;
    UniformParameterPtr getParameterByType(GpuConstantType type, int index) const;
    UniformParameterPtr
    getParameterByAutoType(GpuProgramParameters::AutoConstantType autoType) const;
    const UniformParameterList& getParameters() const { return mParameters; }

    /// Names a shader library file (without extension) the program includes; repeats are dropped.
    void addDependency(const String& libraryName);
    size_t getDependencyCount() const { return mDependencies.size(); }
    /// Throws for an index not below the count.
    const String& getDependency(unsigned int index) const;

    void destroyParameters();
    void destroyFunctions();

    /// True when the colour varyings (the diffuse and specular colours the vertex program
    /// passes on) keep one vertex's value across a triangle instead of being interpolated: the
    /// pass is flat shaded. The colour stage sets it on both programs; writers qualify those
    /// varyings in the language's form.
    void setFlatColours(bool flat) { mFlatColours = flat; }
    bool hasFlatColours() const { return mFlatColours; }

private:
    friend class CpuProgramPool;
    /// Makes the program a new, empty one of this type. The program manager reuses the programs
    /// of released passes: their functions, lists and indexes keep their room, so modelling
    /// the next pass allocates little.
    void reset(GpuProgramType type);

    /// Indexes of mParameters by the keys uniforms are looked up by, so that resolving a
    /// program's uniforms is linear in their number (a program with many lights has hundreds).
    /// They hold positions in mParameters; names are viewed in the uniforms' own names, which
    /// never change.
    struct ParameterIndex
    {
        std::unordered_map<std::string_view, size_t> byName;
        /// The first uniform of a (type, index) pair.
        std::unordered_map<uint64, size_t> byTypeAndIndex;
        /// The first uniform of each auto-constant type (every auto-constant uniform has a type
        /// of the table, 0 to 125), kNone where there is none.
        std::array<size_t, AutoParameterCount + 1> byAutoType;
        /// Plain (not auto-constant) uniforms per GPU type.
        std::unordered_map<int, int> plainCountByType;

        static constexpr size_t kNone = size_t(-1);

        ParameterIndex() { byAutoType.fill(kNone); }
        void add(const UniformParameter& parameter, size_t position);
        void clear();
    };

    static uint64 typeAndIndexKey(GpuConstantType type, int index);
    template <class Map, class Key>
    UniformParameterPtr findParameter(const Map& map, const Key& key) const;

    GpuProgramType mType;
    UniformParameterList mParameters;
    ParameterIndex mParameterIndex;
    ShaderFunctionList mFunctions;
    /// Functions of an earlier use of the program, taken again by createFunction.
    ShaderFunctionList mSpareFunctions;
    Function* mEntryPointFunction;
    StringVector mDependencies;
    bool mFlatColours = false;
};
} // namespace Vesk::Vantle
