#pragma once
// Parameters of the program model: plain function parameters, program-wide uniforms (some of them
// engine auto-constants) and literal constants, plus the table that names auto-constant uniforms.

#include "VeskShaderPrerequisites.h"

#include "VeskColourValue.h"
#include "VeskGpuProgramParams.h"
#include "VeskMatrix4.h"
#include "VeskMemoryAllocatorConfig.h"
#include "VeskVector.h"

#include <memory>
#include <utility>

namespace Vesk::Vantle
{
/// A named, typed value that a function reads or writes.
class Parameter : public AllocatedObject<MEMCATEGORY_GENERAL>
{
public:
    /// The vertex or interpolator channel a function parameter is bound to.
    enum Semantic : int
    {
        SEMANTIC_NONE = 0,
        SEMANTIC_POSITION = 1,
        SEMANTIC_BLEND_WEIGHTS = 2,
        SEMANTIC_BLEND_INDICES = 3,
        SEMANTIC_NORMAL = 4,
        /// Index 0 is the diffuse colour, index 1 the specular colour.
        SEMANTIC_COLOR = 5,
        /// Texture coordinates and every general-purpose interpolator.
        SEMANTIC_TEXTURE_COORDINATES = 7,
        SEMANTIC_BINORMAL = 8,
        SEMANTIC_TANGENT = 9
    };

    /// What a parameter holds, whatever channel it travels in; stages find each other's data by
    /// content. The values are fixed: stages add a light, shadow-map or texture-coordinate index to
    /// a block's first value, and per-light blocks are eight values long.
    enum Content : int
    {
        CONTENT_NONE = 0,
        CONTENT_POSITION_OBJECT_SPACE = 1,
        CONTENT_POSITION_WORLD_SPACE = 2,
        CONTENT_POSITION_VIEW_SPACE = 3,
        CONTENT_POSITION_PROJECTIVE_SPACE = 4,
        CONTENT_POSITION_LIGHT_SPACE0 = 5,
        CONTENT_POSITION_LIGHT_SPACE1 = 6,
        CONTENT_POSITION_LIGHT_SPACE2 = 7,
        CONTENT_POSITION_LIGHT_SPACE3 = 8,
        CONTENT_POSITION_LIGHT_SPACE4 = 9,
        CONTENT_POSITION_LIGHT_SPACE5 = 10,
        CONTENT_POSITION_LIGHT_SPACE6 = 11,
        CONTENT_POSITION_LIGHT_SPACE7 = 12,
        CONTENT_NORMAL_OBJECT_SPACE = 13,
        CONTENT_NORMAL_VIEW_SPACE = 15,
        CONTENT_NORMAL_TANGENT_SPACE = 16,
        CONTENT_TO_CAMERA_OBJECT_SPACE = 17,
        CONTENT_TO_CAMERA_TANGENT_SPACE = 20,
        CONTENT_TO_LIGHT_OBJECT_SPACE0 = 21,
        CONTENT_TO_LIGHT_OBJECT_SPACE1 = 22,
        CONTENT_TO_LIGHT_OBJECT_SPACE2 = 23,
        CONTENT_TO_LIGHT_OBJECT_SPACE3 = 24,
        CONTENT_TO_LIGHT_OBJECT_SPACE4 = 25,
        CONTENT_TO_LIGHT_OBJECT_SPACE5 = 26,
        CONTENT_TO_LIGHT_OBJECT_SPACE6 = 27,
        CONTENT_TO_LIGHT_OBJECT_SPACE7 = 28,
        CONTENT_TO_LIGHT_TANGENT_SPACE0 = 45,
        CONTENT_TO_LIGHT_TANGENT_SPACE1 = 46,
        CONTENT_TO_LIGHT_TANGENT_SPACE2 = 47,
        CONTENT_TO_LIGHT_TANGENT_SPACE3 = 48,
        CONTENT_TO_LIGHT_TANGENT_SPACE4 = 49,
        CONTENT_TO_LIGHT_TANGENT_SPACE5 = 50,
        CONTENT_TO_LIGHT_TANGENT_SPACE6 = 51,
        CONTENT_TO_LIGHT_TANGENT_SPACE7 = 52,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE0 = 53,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE1 = 54,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE2 = 55,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE3 = 56,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE4 = 57,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE5 = 58,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE6 = 59,
        CONTENT_LIGHT_DIRECTION_OBJECT_SPACE7 = 60,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE0 = 77,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE1 = 78,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE2 = 79,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE3 = 80,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE4 = 81,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE5 = 82,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE6 = 83,
        CONTENT_LIGHT_DIRECTION_TANGENT_SPACE7 = 84,
        CONTENT_TANGENT_OBJECT_SPACE = 110,
        CONTENT_BINORMAL_OBJECT_SPACE = 111,
        CONTENT_COLOR_DIFFUSE = 112,
        CONTENT_COLOR_SPECULAR = 113,
        CONTENT_DEPTH_VIEW_SPACE = 116,
        CONTENT_TEXTURE_COORDINATE0 = 118,
        CONTENT_TEXTURE_COORDINATE1 = 119,
        CONTENT_TEXTURE_COORDINATE2 = 120,
        CONTENT_TEXTURE_COORDINATE3 = 121,
        CONTENT_TEXTURE_COORDINATE4 = 122,
        CONTENT_TEXTURE_COORDINATE5 = 123,
        CONTENT_TEXTURE_COORDINATE6 = 124,
        CONTENT_TEXTURE_COORDINATE7 = 125
    };

    Parameter(GpuConstantType type, const String& name, const Semantic& semantic, int index,
              const Content& content);
    virtual ~Parameter();

    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    /// The identifier written into the generated source.
    const String& getName() const { return mName; }
    GpuConstantType getType() const { return mType; }
    Semantic getSemantic() const { return mSemantic; }
    /// Which position, colour or texture-coordinate set; 0 or -1 for parameters without one.
    int getIndex() const { return mIndex; }
    Content getContent() const { return mContent; }

    virtual bool isConstParameter() const;
    /// Appends the text an operand writes for this parameter: its name, or a constant's literal.
    virtual void appendToString(String& out) const;
    /// The text appendToString appends.
    String toString() const;

protected:
    String mName;
    GpuConstantType mType;
    Semantic mSemantic;
    int mIndex;
    Content mContent;
};

/// A program-wide global. Auto-constants carry the engine's auto-constant type and datum; the
/// engine fills them. Stages write the others while rendering through setValue, once the uniform
/// is bound to its GPU program's parameter block.
class UniformParameter : public Parameter
{
public:
    /// A plain uniform; unbound until bind finds its name in a parameter block.
    UniformParameter(GpuConstantType type, const String& name, const Semantic& semantic, int index,
                     const Content& content, uint16 variability);
    /// An auto-constant with a real datum, named and typed by the auto-constant table.
    UniformParameter(GpuProgramParameters::AutoConstantType autoType, float autoConstantData);
    /// An auto-constant with an integer datum (a light or texture unit index), named and typed
    /// by the auto-constant table.
    UniformParameter(GpuProgramParameters::AutoConstantType autoType,
                     unsigned int autoConstantData);
    ~UniformParameter() override;

    bool isFloat() const;
    bool isSampler() const;

    bool isAutoConstant() const { return mIsAutoConstantReal || mIsAutoConstantInt; }
    bool isAutoConstantReal() const { return mIsAutoConstantReal; }
    bool isAutoConstantInt() const { return mIsAutoConstantInt; }
    /// Meaningful only for auto-constants.
    GpuProgramParameters::AutoConstantType autoConstantType() const { return mAutoConstantType; }
    float autoConstantRealData() const { return mAutoConstantData.realData; }
    uint32 autoConstantIntData() const { return mAutoConstantData.intData; }
    /// Mask of GpuParamVariability bits.
    uint16 variability() const { return mVariability; }

    /// Attaches the uniform to the block when the block declares its name; otherwise (and for
    /// an empty handle) the previous binding stays.
    void bind(GpuProgramParametersSharedPtr paramsPtr);
    /// The block the uniform was last bound to (not owned), null while unbound.
    GpuProgramParameters* getBoundParameters() const { return mParamsPtr; }
    /// Position of the uniform's storage in the bound block; all bits set while unbound.
    size_t getPhysicalIndex() const { return mPhysicalIndex; }

    /// A number that changes with every successful bind (unique in the process): values a
    /// stage wrote under one binding are gone under the next.
    uint64 getBindingSerial() const { return mBindingSerial; }

    // Raw writes at the physical index; dropped while the uniform is unbound. Inline: the
    // per-object updates make them for every uniform of every object drawn.
    void setValue(const Vector4& value)
    {
        if (mParamsPtr != nullptr)
            mParamsPtr->_writeRawConstant(mPhysicalIndex, value, 4);
    }
    void setValue(const ColourValue& value)
    {
        if (mParamsPtr != nullptr)
            mParamsPtr->_writeRawConstant(mPhysicalIndex, value, 4);
    }
    void setValue(const Vector3& value)
    {
        if (mParamsPtr != nullptr)
            mParamsPtr->_writeRawConstant(mPhysicalIndex, value);
    }
    void setValue(const Matrix4& value)
    {
        if (mParamsPtr != nullptr)
            mParamsPtr->_writeRawConstant(mPhysicalIndex, value, 16);
    }

private:
    bool mIsAutoConstantReal;
    bool mIsAutoConstantInt;
    GpuProgramParameters::AutoConstantType mAutoConstantType;
    union
    {
        float realData;
        uint32 intData;
    } mAutoConstantData;
    uint16 mVariability;
    GpuProgramParameters* mParamsPtr;
    size_t mPhysicalIndex;
    uint64 mBindingSerial = 0;
};

/// A literal: written into the source as its value. Created by the parameter factory only.
template <class ValueType> class ConstParameter : public Parameter
{
public:
    ConstParameter(ValueType value, GpuConstantType type, const Semantic& semantic,
                   const Content& content)
        : Parameter(type, "Constant", semantic, 0, content), mValue(value)
    {
    }

    const ValueType& getValue() const { return mValue; }
    bool isConstParameter() const override { return true; }

protected:
    ValueType mValue;
};

class ConstParameterFloat : public ConstParameter<float>
{
public:
    ConstParameterFloat(float value, GpuConstantType type, const Semantic& semantic,
                        const Content& content);
    /// The number, with ".0" appended when its text holds no "." (1 gives 1.0).
    void appendToString(String& out) const override;
};

class ConstParameterVec2 : public ConstParameter<Vector2>
{
public:
    ConstParameterVec2(Vector2 value, GpuConstantType type, const Semantic& semantic,
                       const Content& content);
    /// "x,y" without a type constructor.
    void appendToString(String& out) const override;
};

class ConstParameterVec3 : public ConstParameter<Vector3>
{
public:
    ConstParameterVec3(Vector3 value, GpuConstantType type, const Semantic& semantic,
                       const Content& content);
    /// "x,y,z" without a type constructor.
    void appendToString(String& out) const override;
};

class ConstParameterVec4 : public ConstParameter<Vector4>
{
public:
    ConstParameterVec4(Vector4 value, GpuConstantType type, const Semantic& semantic,
                       const Content& content);
    /// "x,y,z,w" without a type constructor.
    void appendToString(String& out) const override;
};

/// One entry of the auto-constant table: the engine's name and GPU type of an auto-constant.
class AutoShaderParameter
{
public:
    AutoShaderParameter(GpuProgramParameters::AutoConstantType autoType, const String& autoName,
                        GpuConstantType type);

    GpuProgramParameters::AutoConstantType autoType;
    String name;
    GpuConstantType type;

    /// The table entry of an auto-constant type, or null when the table has none (81 and
    /// values above 125).
    static const AutoShaderParameter* find(GpuProgramParameters::AutoConstantType autoType);
};

/// Hands out memory from the engine's allocator for std::allocate_shared, so that a parameter and
/// its reference count are one allocation.
template <class T> struct ParameterAllocator
{
    using value_type = T;

    ParameterAllocator() = default;
    template <class U> ParameterAllocator(const ParameterAllocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(allocBytes(count * sizeof(T))); }
    void deallocate(T* pointer, size_t) { deallocBytes(pointer); }

    template <class U> bool operator==(const ParameterAllocator<U>&) const { return true; }
};

/// A new parameter of type T, held by a shared handle allocated together with it.
template <class T, class... Arguments> SharedPtr<T> makeParameter(Arguments&&... arguments)
{
    return std::allocate_shared<T>(ParameterAllocator<T>(), std::forward<Arguments>(arguments)...);
}

inline constexpr size_t AutoParameterCount = 125;
/// Every auto-constant a uniform can be, in ascending order of type; type 81 has no entry.
extern const AutoShaderParameter g_AutoParameters[AutoParameterCount];
} // namespace Vesk::Vantle
