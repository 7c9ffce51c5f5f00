#pragma once
// A function of a generated program: its inputs, outputs, locals and body. Stages do not create
// parameters of a function themselves; they resolve them by semantic, index, content and type,
// and receive what an earlier stage declared for that content, or a new standard parameter.

#include "VeskShaderFunctionAtom.h"

namespace Vesk::Vantle
{
class Function : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    enum FunctionType
    {
        /// A function that is no entry point.
        FUNCTION_INTERNAL = 0,
        /// Entry function of a vertex program.
        FUNCTION_VS_MAIN = 1,
        /// Entry function of a fragment program.
        FUNCTION_PS_MAIN = 2
    };

    /// Functions are created through Program::createFunction, which owns them.
    Function(const String& name, const String& description, const FunctionType functionType);
    ~Function();

    Function(const Function&) = delete;
    Function& operator=(const Function&) = delete;

    const String& getName() const { return mName; }
    /// Free text the writers put into a comment above the function.
    const String& getDescription() const { return mDescription; }
    FunctionType getFunctionType() const { return mFunctionType; }

    // The lists by reference: the parameter packing edits them.
    ShaderParameterList& getInputParameters() { return mInputParameters; }
    const ShaderParameterList& getInputParameters() const { return mInputParameters; }
    ShaderParameterList& getOutputParameters() { return mOutputParameters; }
    const ShaderParameterList& getOutputParameters() const { return mOutputParameters; }
    ShaderParameterList& getLocalParameters() { return mLocalParameters; }
    const ShaderParameterList& getLocalParameters() const { return mLocalParameters; }
    FunctionAtomInstanceList& getAtomInstances() { return mAtomInstances; }
    const FunctionAtomInstanceList& getAtomInstances() const { return mAtomInstances; }

    /// The input with this content and type, else the input of this semantic and index, else a
    /// new standard input from the parameter factory (index -1 takes the next free index of the
    /// semantic). Empty for semantics without a creator and texture coordinates of a non-float
    /// type; throws for blend weights and indices and for type mismatches.
    ParameterPtr resolveInputParameter(Parameter::Semantic semantic, int index,
                                       const Parameter::Content content, GpuConstantType type);
    /// As resolveInputParameter, on the outputs.
    ParameterPtr resolveOutputParameter(Parameter::Semantic semantic, int index,
                                        const Parameter::Content content, GpuConstantType type);
    /// The local of this name, or a new local of that name with no content.
    ParameterPtr resolveLocalParameter(Parameter::Semantic semantic, int index, const String& name,
                                       GpuConstantType type);
    /// The local with this content and type, or a new local named "lLocalParam_" followed by the
    /// number of locals (always new for CONTENT_NONE).
    ParameterPtr resolveLocalParameter(Parameter::Semantic semantic, int index,
                                       const Parameter::Content content, GpuConstantType type);

    // Lookups: the first match or an empty handle.
    static ParameterPtr getParameterByName(const ShaderParameterList& parameterList,
                                           const String& name);
    static ParameterPtr getParameterBySemantic(const ShaderParameterList& parameterList,
                                               const Parameter::Semantic semantic, int index);
    /// Always empty for CONTENT_NONE.
    static ParameterPtr getParameterByContent(const ShaderParameterList& parameterList,
                                              const Parameter::Content content,
                                              GpuConstantType type);

    /// Throws when an input of the same semantic and index, or an input or output of the same
    /// name, exists.
    void addInputParameter(ParameterPtr parameter);
    /// Throws when an output of the same semantic and index, or an input or output of the same
    /// name, exists.
    void addOutputParameter(ParameterPtr parameter);
    // Removal by identity; nothing happens when the parameter is absent.
    void deleteInputParameter(ParameterPtr parameter);
    void deleteOutputParameter(ParameterPtr parameter);
    void deleteAllInputParameters();
    void deleteAllOutputParameters();
    static void deleteParameter(ShaderParameterList& parameterList, ParameterPtr parameter);

    /// Appends the atom; the function takes ownership (the name keeps its historical spelling).
    void addAtomInstace(FunctionAtom* atomInstance);
    /// Deletes the atom and returns true, or returns false when the function does not hold it.
    bool deleteAtomInstance(FunctionAtom* atomInstance);
    /// Orders the body by group execution order, then internal execution order.
    void sortAtomInstances();

protected:
    /// Appends after checking the name against the inputs and outputs (locals are not compared).
    void addParameter(ShaderParameterList& parameterList, ParameterPtr parameter);

private:
    friend class Program;
    /// Makes the function a new, empty one of this name and type: the program reuses its
    /// functions for the next program it models, and their lists keep their room.
    void reset(const String& name, const String& description, FunctionType functionType);

    /// The shared resolution of inputs and outputs; they differ only in list, creators and
    /// the source text of their errors.
    ParameterPtr resolveInOutParameter(bool isInput, Parameter::Semantic semantic, int index,
                                       Parameter::Content content, GpuConstantType type);

    String mName;
    String mDescription;
    ShaderParameterList mInputParameters;
    ShaderParameterList mOutputParameters;
    ShaderParameterList mLocalParameters;
    FunctionAtomInstanceList mAtomInstances;
    FunctionType mFunctionType;
};
} // namespace Vesk::Vantle
