#pragma once
// GPU constant types, named constant definitions and the parameter block of a GPU program.
//
// Float and int values live in two flat buffers. A named constant maps to a physical index in
// one of them; samplers are int constants holding their texture unit. The float
// logical-to-physical map serves programs addressed by register index and carries the
// variability of each range.

#include "VeskColourValue.h"
#include "VeskMatrix4.h"
#include "VeskSharedPtr.h"

#include <cstring>
#include <map>

namespace Vesk
{
// The engine enumerations have a fixed underlying type so that any stored value, named or not,
// is a valid value of the type (writers map unnamed ones to an error instead of reading garbage).
enum GpuConstantType : int
{
    GCT_FLOAT1 = 1,
    GCT_FLOAT2 = 2,
    GCT_FLOAT3 = 3,
    GCT_FLOAT4 = 4,
    GCT_SAMPLER1D = 5,
    GCT_SAMPLER2D = 6,
    GCT_SAMPLER3D = 7,
    GCT_SAMPLERCUBE = 8,
    GCT_SAMPLER1DSHADOW = 9,
    GCT_SAMPLER2DSHADOW = 10,
    GCT_MATRIX_2X2 = 11,
    GCT_MATRIX_2X3 = 12,
    GCT_MATRIX_2X4 = 13,
    GCT_MATRIX_3X2 = 14,
    GCT_MATRIX_3X3 = 15,
    GCT_MATRIX_3X4 = 16,
    GCT_MATRIX_4X2 = 17,
    GCT_MATRIX_4X3 = 18,
    GCT_MATRIX_4X4 = 19,
    GCT_INT1 = 20,
    GCT_INT2 = 21,
    GCT_INT3 = 22,
    GCT_INT4 = 23,
    GCT_UNKNOWN = 99
};

enum GpuProgramType : int
{
    GPT_VERTEX_PROGRAM = 0,
    GPT_FRAGMENT_PROGRAM = 1,
    GPT_GEOMETRY_PROGRAM = 2
};

/// When a constant's value can change; auto-constant updates are filtered by these bits.
enum GpuParamVariability : uint16
{
    GPV_GLOBAL = 1,
    GPV_PER_OBJECT = 2,
    GPV_LIGHTS = 4,
    GPV_PASS_ITERATION_NUMBER = 8,
    GPV_ALL = 0xFFFF
};

struct GpuConstantDefinition
{
    GpuConstantType constType = GCT_UNKNOWN;
    /// Index into the float buffer (float types) or the int buffer (ints and samplers).
    size_t physicalIndex = SIZE_MAX;
    size_t logicalIndex = 0;
    /// Values per element (a float3 holds 3, a float4x4 16).
    size_t elementSize = 0;
    size_t arraySize = 1;
    mutable uint16 variability = GPV_GLOBAL;

    bool isFloat() const { return isFloat(constType); }
    bool isSampler() const { return isSampler(constType); }
    static bool isFloat(GpuConstantType type);
    static bool isSampler(GpuConstantType type);
    static size_t getElementSize(GpuConstantType type, bool padToMultiplesOf4);
};

struct GpuNamedConstants
{
    size_t floatBufferSize = 0;
    size_t intBufferSize = 0;
    std::map<String, GpuConstantDefinition> map;
};
using GpuNamedConstantsPtr = SharedPtr<GpuNamedConstants>;

struct GpuLogicalIndexUse
{
    size_t physicalIndex = 0;
    size_t currentSize = 0;
    mutable uint16 variability = GPV_GLOBAL;
};

struct GpuLogicalBufferStruct
{
    std::map<size_t, GpuLogicalIndexUse> map;
    size_t bufferSize = 0;
};
using GpuLogicalBufferStructPtr = SharedPtr<GpuLogicalBufferStruct>;

class GpuProgramParameters
{
public:
    enum AutoConstantType
    {
        ACT_WORLD_MATRIX = 0,
        ACT_INVERSE_WORLD_MATRIX = 1,
        ACT_TRANSPOSE_WORLD_MATRIX = 2,
        ACT_INVERSE_TRANSPOSE_WORLD_MATRIX = 3,
        ACT_WORLD_MATRIX_ARRAY_3X4 = 4,
        ACT_WORLD_MATRIX_ARRAY = 5,
        ACT_VIEW_MATRIX = 6,
        ACT_INVERSE_VIEW_MATRIX = 7,
        ACT_TRANSPOSE_VIEW_MATRIX = 8,
        ACT_INVERSE_TRANSPOSE_VIEW_MATRIX = 9,
        ACT_PROJECTION_MATRIX = 10,
        ACT_INVERSE_PROJECTION_MATRIX = 11,
        ACT_TRANSPOSE_PROJECTION_MATRIX = 12,
        ACT_INVERSE_TRANSPOSE_PROJECTION_MATRIX = 13,
        ACT_VIEWPROJ_MATRIX = 14,
        ACT_INVERSE_VIEWPROJ_MATRIX = 15,
        ACT_TRANSPOSE_VIEWPROJ_MATRIX = 16,
        ACT_INVERSE_TRANSPOSE_VIEWPROJ_MATRIX = 17,
        ACT_WORLDVIEW_MATRIX = 18,
        ACT_INVERSE_WORLDVIEW_MATRIX = 19,
        ACT_TRANSPOSE_WORLDVIEW_MATRIX = 20,
        ACT_INVERSE_TRANSPOSE_WORLDVIEW_MATRIX = 21,
        ACT_WORLDVIEWPROJ_MATRIX = 22,
        ACT_INVERSE_WORLDVIEWPROJ_MATRIX = 23,
        ACT_TRANSPOSE_WORLDVIEWPROJ_MATRIX = 24,
        ACT_INVERSE_TRANSPOSE_WORLDVIEWPROJ_MATRIX = 25,
        ACT_RENDER_TARGET_FLIPPING = 26,
        ACT_VERTEX_WINDING = 27,
        ACT_FOG_COLOUR = 28,
        ACT_FOG_PARAMS = 29,
        ACT_SURFACE_AMBIENT_COLOUR = 30,
        ACT_SURFACE_DIFFUSE_COLOUR = 31,
        ACT_SURFACE_SPECULAR_COLOUR = 32,
        ACT_SURFACE_EMISSIVE_COLOUR = 33,
        ACT_SURFACE_SHININESS = 34,
        ACT_LIGHT_COUNT = 35,
        ACT_AMBIENT_LIGHT_COLOUR = 36,
        ACT_LIGHT_DIFFUSE_COLOUR = 37,
        ACT_LIGHT_SPECULAR_COLOUR = 38,
        ACT_LIGHT_ATTENUATION = 39,
        ACT_SPOTLIGHT_PARAMS = 40,
        ACT_LIGHT_POSITION = 41,
        ACT_LIGHT_POSITION_OBJECT_SPACE = 42,
        ACT_LIGHT_POSITION_VIEW_SPACE = 43,
        ACT_LIGHT_DIRECTION = 44,
        ACT_LIGHT_DIRECTION_OBJECT_SPACE = 45,
        ACT_LIGHT_DIRECTION_VIEW_SPACE = 46,
        ACT_LIGHT_DISTANCE_OBJECT_SPACE = 47,
        ACT_LIGHT_POWER = 48,
        ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED = 49,
        ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED = 50,
        ACT_LIGHT_DIFFUSE_COLOUR_ARRAY = 51,
        ACT_LIGHT_SPECULAR_COLOUR_ARRAY = 52,
        ACT_LIGHT_DIFFUSE_COLOUR_POWER_SCALED_ARRAY = 53,
        ACT_LIGHT_SPECULAR_COLOUR_POWER_SCALED_ARRAY = 54,
        ACT_LIGHT_ATTENUATION_ARRAY = 55,
        ACT_LIGHT_POSITION_ARRAY = 56,
        ACT_LIGHT_POSITION_OBJECT_SPACE_ARRAY = 57,
        ACT_LIGHT_POSITION_VIEW_SPACE_ARRAY = 58,
        ACT_LIGHT_DIRECTION_ARRAY = 59,
        ACT_LIGHT_DIRECTION_OBJECT_SPACE_ARRAY = 60,
        ACT_LIGHT_DIRECTION_VIEW_SPACE_ARRAY = 61,
        ACT_LIGHT_DISTANCE_OBJECT_SPACE_ARRAY = 62,
        ACT_LIGHT_POWER_ARRAY = 63,
        ACT_SPOTLIGHT_PARAMS_ARRAY = 64,
        ACT_DERIVED_AMBIENT_LIGHT_COLOUR = 65,
        ACT_DERIVED_SCENE_COLOUR = 66,
        ACT_DERIVED_LIGHT_DIFFUSE_COLOUR = 67,
        ACT_DERIVED_LIGHT_SPECULAR_COLOUR = 68,
        ACT_DERIVED_LIGHT_DIFFUSE_COLOUR_ARRAY = 69,
        ACT_DERIVED_LIGHT_SPECULAR_COLOUR_ARRAY = 70,
        ACT_LIGHT_NUMBER = 71,
        ACT_LIGHT_CASTS_SHADOWS = 72,
        ACT_SHADOW_EXTRUSION_DISTANCE = 73,
        ACT_CAMERA_POSITION = 74,
        ACT_CAMERA_POSITION_OBJECT_SPACE = 75,
        ACT_TEXTURE_VIEWPROJ_MATRIX = 76,
        ACT_TEXTURE_VIEWPROJ_MATRIX_ARRAY = 77,
        ACT_TEXTURE_WORLDVIEWPROJ_MATRIX = 78,
        ACT_TEXTURE_WORLDVIEWPROJ_MATRIX_ARRAY = 79,
        ACT_SPOTLIGHT_VIEWPROJ_MATRIX = 80,
        ACT_SPOTLIGHT_VIEWPROJ_MATRIX_ARRAY = 81,
        ACT_SPOTLIGHT_WORLDVIEWPROJ_MATRIX = 82,
        ACT_CUSTOM = 83,
        ACT_TIME = 84,
        ACT_TIME_0_X = 85,
        ACT_COSTIME_0_X = 86,
        ACT_SINTIME_0_X = 87,
        ACT_TANTIME_0_X = 88,
        ACT_TIME_0_X_PACKED = 89,
        ACT_TIME_0_1 = 90,
        ACT_COSTIME_0_1 = 91,
        ACT_SINTIME_0_1 = 92,
        ACT_TANTIME_0_1 = 93,
        ACT_TIME_0_1_PACKED = 94,
        ACT_TIME_0_2PI = 95,
        ACT_COSTIME_0_2PI = 96,
        ACT_SINTIME_0_2PI = 97,
        ACT_TANTIME_0_2PI = 98,
        ACT_TIME_0_2PI_PACKED = 99,
        ACT_FRAME_TIME = 100,
        ACT_FPS = 101,
        ACT_VIEWPORT_WIDTH = 102,
        ACT_VIEWPORT_HEIGHT = 103,
        ACT_INVERSE_VIEWPORT_WIDTH = 104,
        ACT_INVERSE_VIEWPORT_HEIGHT = 105,
        ACT_VIEWPORT_SIZE = 106,
        ACT_VIEW_DIRECTION = 107,
        ACT_VIEW_SIDE_VECTOR = 108,
        ACT_VIEW_UP_VECTOR = 109,
        ACT_FOV = 110,
        ACT_NEAR_CLIP_DISTANCE = 111,
        ACT_FAR_CLIP_DISTANCE = 112,
        ACT_PASS_NUMBER = 113,
        ACT_PASS_ITERATION_NUMBER = 114,
        ACT_ANIMATION_PARAMETRIC = 115,
        ACT_TEXEL_OFFSETS = 116,
        ACT_SCENE_DEPTH_RANGE = 117,
        ACT_SHADOW_SCENE_DEPTH_RANGE = 118,
        ACT_SHADOW_COLOUR = 119,
        ACT_TEXTURE_SIZE = 120,
        ACT_INVERSE_TEXTURE_SIZE = 121,
        ACT_PACKED_TEXTURE_SIZE = 122,
        ACT_TEXTURE_MATRIX = 123,
        ACT_LOD_CAMERA_POSITION = 124,
        ACT_LOD_CAMERA_POSITION_OBJECT_SPACE = 125,
    };

    /// What the datum of an auto-constant means: none, an index (light, texture unit), a factor.
    enum ACDataType
    {
        ACDT_NONE,
        ACDT_INT,
        ACDT_REAL
    };

    struct AutoConstantDefinition
    {
        AutoConstantType acType;
        const char* name;
        size_t elementCount;
        ACDataType dataType;
        uint16 variability;
    };

    struct AutoConstantEntry
    {
        AutoConstantType paramType;
        size_t physicalIndex;
        size_t elementCount;
        union
        {
            size_t data;
            Real fData;
        };
        uint16 variability;

        AutoConstantEntry(AutoConstantType type, size_t index, size_t theData, uint16 var,
                          size_t count)
            : paramType(type), physicalIndex(index), elementCount(count), data(theData),
              variability(var)
        {
        }
        AutoConstantEntry(AutoConstantType type, size_t index, Real theData, uint16 var,
                          size_t count)
            : paramType(type), physicalIndex(index), elementCount(count), data(0), variability(var)
        {
            fData = theData;
        }
    };
    using AutoConstantList = std::vector<AutoConstantEntry>;

    GpuProgramParameters() = default;

    /// Every auto-constant the engine knows, by type (type 81 is the unused array form).
    static const AutoConstantDefinition* getAutoConstantDefinition(AutoConstantType type);
    static const AutoConstantDefinition* getAutoConstantDefinition(const String& name);
    static size_t getNumAutoConstantDefinitions();

    // ---- layout ----
    /// Sizes both buffers for the definitions (values already written are kept where they fit).
    void _setNamedConstants(const GpuNamedConstantsPtr& constants);
    void _setLogicalIndexes(const GpuLogicalBufferStructPtr& floatIndexMap,
                            const GpuLogicalBufferStructPtr& intIndexMap);
    bool hasNamedParameters() const { return static_cast<bool>(mNamedConstants); }
    const GpuNamedConstants& getConstantDefinitions() const;
    /// The definition of a named constant, or null when the program declares no such name (an
    /// InvalidParametersException instead when throwIfMissing is set).
    const GpuConstantDefinition* _findNamedConstantDefinition(const String& name,
                                                              bool throwIfMissing = false) const;
    const GpuLogicalBufferStructPtr& getFloatLogicalBufferStruct() const
    {
        return mFloatLogicalToPhysical;
    }
    const GpuLogicalBufferStructPtr& getIntLogicalBufferStruct() const
    {
        return mIntLogicalToPhysical;
    }

    // ---- raw writes at a physical index; the buffer grows when needed ----
    // The float writes are inline: per-object updates make them for every uniform of every
    // object drawn. A write of the values the block already holds (compared bitwise) is skipped
    // and leaves the version unchanged, so a render system uploads nothing for it.
    void _writeRawConstant(size_t physicalIndex, const Vector4& vec, size_t count = 4)
    {
        _writeRawConstants(physicalIndex, vec.ptr(), count < 4 ? count : 4);
    }
    void _writeRawConstant(size_t physicalIndex, const Vector3& vec)
    {
        _writeRawConstants(physicalIndex, vec.ptr(), 3);
    }
    void _writeRawConstant(size_t physicalIndex, const Vector2& vec)
    {
        _writeRawConstants(physicalIndex, vec.ptr(), 2);
    }
    void _writeRawConstant(size_t physicalIndex, Real value)
    {
        _writeRawConstants(physicalIndex, &value, 1);
    }
    void _writeRawConstant(size_t physicalIndex, const Matrix4& m, size_t elementCount)
    {
        _writeRawConstants(physicalIndex, m.ptr(), elementCount < 16 ? elementCount : 16);
    }
    void _writeRawConstant(size_t physicalIndex, const ColourValue& colour, size_t count = 4)
    {
        _writeRawConstants(physicalIndex, colour.ptr(), count < 4 ? count : 4);
    }
    void _writeRawConstants(size_t physicalIndex, const float* values, size_t count)
    {
        // Only a write past the end leaves the line: the counts the inline writers pass are
        // constants, so the comparison and the copy become a few moves.
        if (physicalIndex + count > mFloatConstants.size())
        {
            growAndWriteFloats(physicalIndex, values, count);
            return;
        }
        float* target = mFloatConstants.data() + physicalIndex;
        if (std::memcmp(target, values, count * sizeof(float)) == 0)
            return;
        std::memcpy(target, values, count * sizeof(float));
        ++mVersion;
    }
    void _writeRawConstant(size_t physicalIndex, int value);
    void _writeRawConstants(size_t physicalIndex, const int* values, size_t count);

    /// Raw float writes of several values at once, for per-object updates: the block's floats
    /// are found once, and the version steps once, when the writer goes, if any value changed.
    /// A write past the end grows the block as _writeRawConstants does.
    class RawFloatWriter
    {
    public:
        explicit RawFloatWriter(GpuProgramParameters& params)
            : mParams(params), mFloats(params.mFloatConstants.data()),
              mSize(params.mFloatConstants.size())
        {
        }
        ~RawFloatWriter()
        {
            if (mChanged)
                ++mParams.mVersion;
        }
        RawFloatWriter(const RawFloatWriter&) = delete;
        RawFloatWriter& operator=(const RawFloatWriter&) = delete;

        GpuProgramParameters& params() const { return mParams; }

        void write(size_t physicalIndex, const float* values, size_t count)
        {
            if (physicalIndex + count > mSize)
            {
                mParams.growAndWriteFloats(physicalIndex, values, count);
                mFloats = mParams.mFloatConstants.data();
                mSize = mParams.mFloatConstants.size();
                return;
            }
            float* target = mFloats + physicalIndex;
            if (std::memcmp(target, values, count * sizeof(float)) == 0)
                return;
            std::memcpy(target, values, count * sizeof(float));
            mChanged = true;
        }

    private:
        GpuProgramParameters& mParams;
        float* mFloats;
        size_t mSize;
        bool mChanged = false;
    };

    // ---- named writes; a missing name throws unless missing names are ignored ----
    void setIgnoreMissingParams(bool ignore) { mIgnoreMissingParams = ignore; }
    bool getIgnoreMissingParams() const { return mIgnoreMissingParams; }
    void setNamedConstant(const String& name, Real value);
    void setNamedConstant(const String& name, int value);
    void setNamedConstant(const String& name, const Vector4& vec);
    void setNamedConstant(const String& name, const Vector3& vec);
    void setNamedConstant(const String& name, const Matrix4& m);
    void setNamedConstant(const String& name, const ColourValue& colour);
    void setNamedConstant(const String& name, const float* values, size_t count);
    void setNamedConstant(const String& name, const int* values, size_t count);

    // ---- auto-constants ----
    void setNamedAutoConstant(const String& name, AutoConstantType type, size_t extraInfo = 0);
    void setNamedAutoConstantReal(const String& name, AutoConstantType type, Real rData);
    void clearNamedAutoConstant(const String& name);
    void clearAutoConstants();
    const AutoConstantList& getAutoConstantList() const { return mAutoConstants; }
    const AutoConstantEntry* findFloatAutoConstantEntry(size_t physicalIndex) const;
    /// Union of the variability of every auto-constant entry.
    uint16 getAutoConstantVariability() const { return mCombinedVariability; }
    /// Refreshes the auto-constants whose variability intersects the mask from the source.
    void _updateAutoParams(const AutoParamDataSource* source, uint16 variabilityMask);

    // ---- read access (render systems upload from here) ----
    const std::vector<float>& getFloatConstantList() const { return mFloatConstants; }
    const std::vector<int>& getIntConstantList() const { return mIntConstants; }
    float* getFloatPointer(size_t physicalIndex) { return &mFloatConstants[physicalIndex]; }
    const float* getFloatPointer(size_t physicalIndex) const
    {
        return &mFloatConstants[physicalIndex];
    }
    int* getIntPointer(size_t physicalIndex) { return &mIntConstants[physicalIndex]; }
    const int* getIntPointer(size_t physicalIndex) const { return &mIntConstants[physicalIndex]; }
    /// Bumped by every write, so a render system can skip uploading unchanged blocks.
    uint64 getVersion() const { return mVersion; }

private:
    void growAndWriteFloats(size_t physicalIndex, const float* values, size_t count);
    const GpuConstantDefinition* findForWrite(const String& name) const;
    void addAutoConstant(const AutoConstantEntry& entry);

    std::vector<float> mFloatConstants;
    std::vector<int> mIntConstants;
    GpuLogicalBufferStructPtr mFloatLogicalToPhysical;
    GpuLogicalBufferStructPtr mIntLogicalToPhysical;
    GpuNamedConstantsPtr mNamedConstants;
    AutoConstantList mAutoConstants;
    uint16 mCombinedVariability = 0;
    bool mIgnoreMissingParams = false;
    uint64 mVersion = 0;
};
using GpuProgramParametersSharedPtr = SharedPtr<GpuProgramParameters>;
using GpuProgramParametersPtr = SharedPtr<GpuProgramParameters>;
} // namespace Vesk
