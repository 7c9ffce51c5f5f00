/*
 * Holds the state of one rendering pass: its colours, lighting, fog, blend and depth settings, its
 * texture units and up to three GPU programs with their parameters. The setters mostly just store
 * values for other code to read. The pass owns its texture units through raw pointers, so
 * creating, adding, copying and removing them all keep to the rule that a unit in the list is
 * deleted by the pass. Programs are shared pointers looked up by name in the program manager, and
 * the three stages go through one common routine that keeps a program and its parameter block in
 * step.
 */
#include "VeskPass.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskTextureUnitState.h"

namespace Vesk
{
Pass::Pass(Technique* parent, unsigned short index) : mParent(parent), mIndex(index) {}

// Delegating first gives the new pass its own parent and index, which copying leaves alone. It
// also means the object counts as constructed before the copy starts, so if the copy throws, the
// destructor runs and frees the units made so far.
Pass::Pass(Technique* parent, unsigned short index, const Pass& other) : Pass(parent, index)
{
    *this = other;
}

// Copies the settings but keeps this pass's own parent and index, so a pass can be overwritten
// without moving within its technique.
Pass& Pass::operator=(const Pass& other)
{
    // copySettings deletes this pass's texture units before it reads those of the other, so
    // assigning a pass to itself would lose them without this test.
    if (this != &other)
        copySettings(other);
    return *this;
}

Pass::~Pass()
{
    removeAllTextureUnitStates();
}

// Copies field by field, so a new setting in the class must be added here as well or copies will
// silently lack it. The other pass must not be this one.
void Pass::copySettings(const Pass& other)
{
    mName = other.mName;
    mAmbient = other.mAmbient;
    mDiffuse = other.mDiffuse;
    mSpecular = other.mSpecular;
    mEmissive = other.mEmissive;
    mShininess = other.mShininess;
    mTracking = other.mTracking;

    mLightingEnabled = other.mLightingEnabled;
    mMaxLights = other.mMaxLights;
    mStartLight = other.mStartLight;
    mIteratePerLight = other.mIteratePerLight;
    mRunOnlyForOneLightType = other.mRunOnlyForOneLightType;
    mOnlyLightType = other.mOnlyLightType;
    mLightsPerIteration = other.mLightsPerIteration;

    mFogOverride = other.mFogOverride;
    mFogMode = other.mFogMode;
    mFogColour = other.mFogColour;
    mFogStart = other.mFogStart;
    mFogEnd = other.mFogEnd;
    mFogDensity = other.mFogDensity;

    mSourceBlendFactor = other.mSourceBlendFactor;
    mDestBlendFactor = other.mDestBlendFactor;
    mDepthCheck = other.mDepthCheck;
    mDepthWrite = other.mDepthWrite;
    mDepthFunc = other.mDepthFunc;
    mDepthBiasConstant = other.mDepthBiasConstant;
    mDepthBiasSlopeScale = other.mDepthBiasSlopeScale;
    mAlphaRejectFunc = other.mAlphaRejectFunc;
    mAlphaRejectValue = other.mAlphaRejectValue;
    mColourWrite = other.mColourWrite;
    mCullMode = other.mCullMode;
    mManualCullMode = other.mManualCullMode;
    mShadeOptions = other.mShadeOptions;
    mPolygonMode = other.mPolygonMode;

    // The old units are deleted, so pointers to them obtained earlier are no longer valid. The new
    // ones are separate copies with this pass as their parent, in the same order and so with the
    // same indices.
    removeAllTextureUnitStates();
    for (const TextureUnitState* unit : other.mTextureUnitStates)
        mTextureUnitStates.push_back(new TextureUnitState(this, *unit));

    // Programs are shared; parameter blocks are copied so each pass writes its own values.
    auto copyParams = [](const GpuProgramParametersSharedPtr& params)
    { return params ? std::make_shared<GpuProgramParameters>(*params) : nullptr; };
    mVertexProgram = other.mVertexProgram;
    mFragmentProgram = other.mFragmentProgram;
    mGeometryProgram = other.mGeometryProgram;
    // A null block stays null, so a stage without parameters is copied as it is.
    mVertexParams = copyParams(other.mVertexParams);
    mFragmentParams = copyParams(other.mFragmentParams);
    mGeometryParams = copyParams(other.mGeometryParams);
}

// ---- colours ----

void Pass::setAmbient(Real red, Real green, Real blue)
{
    // Alpha is fixed at 1 here and for self-illumination; only diffuse and specular take one from
    // the caller.
    mAmbient = ColourValue(red, green, blue, 1);
}

void Pass::setDiffuse(Real red, Real green, Real blue, Real alpha)
{
    mDiffuse = ColourValue(red, green, blue, alpha);
}

void Pass::setSpecular(Real red, Real green, Real blue, Real alpha)
{
    mSpecular = ColourValue(red, green, blue, alpha);
}

void Pass::setSelfIllumination(Real red, Real green, Real blue)
{
    mEmissive = ColourValue(red, green, blue, 1);
}

// ---- lighting and fog ----

void Pass::setIteratePerLight(bool enabled, bool onlyForOneLightType, int lightType)
{
    // The light type is stored even when the pass is not limited to one type, so read it together
    // with mRunOnlyForOneLightType.
    mIteratePerLight = enabled;
    mRunOnlyForOneLightType = onlyForOneLightType;
    mOnlyLightType = lightType;
}

void Pass::setFog(bool overrideScene, FogMode mode, const ColourValue& colour, Real expDensity,
                  Real linearStart, Real linearEnd)
{
    mFogOverride = overrideScene;
    mFogMode = mode;
    mFogColour = colour;
    mFogDensity = expDensity;
    mFogStart = linearStart;
    mFogEnd = linearEnd;
}

// ---- raster state ----

void Pass::setSceneBlending(SceneBlendType type)
{
    // Each named blend type is shorthand for a pair of factors, and only the factors are stored. A
    // value outside these cases leaves the current factors as they are.
    switch (type)
    {
    case SBT_TRANSPARENT_ALPHA:
        // With a source alpha of 0.25 the result is 0.25 of the new colour plus 0.75 of what is
        // already in the target.
        setSceneBlending(SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA);
        return;
    case SBT_TRANSPARENT_COLOUR:
        setSceneBlending(SBF_SOURCE_COLOUR, SBF_ONE_MINUS_SOURCE_COLOUR);
        return;
    case SBT_ADD:
        setSceneBlending(SBF_ONE, SBF_ONE);
        return;
    case SBT_MODULATE:
        // The source is multiplied by the target and the old target is dropped: 0.5 drawn over 0.4
        // gives 0.2.
        setSceneBlending(SBF_DEST_COLOUR, SBF_ZERO);
        return;
    case SBT_REPLACE:
        setSceneBlending(SBF_ONE, SBF_ZERO);
        return;
    }
}

void Pass::setSceneBlending(SceneBlendFactor sourceFactor, SceneBlendFactor destFactor)
{
    mSourceBlendFactor = sourceFactor;
    mDestBlendFactor = destFactor;
}

// Derived from the blend factors alone: only the pair one and zero, as set by SBT_REPLACE, counts
// as opaque. Alpha rejection and the diffuse alpha play no part, so a pass with a diffuse alpha of
// 0.5 is still opaque until its blending is changed.
bool Pass::isTransparent() const
{
    return !(mSourceBlendFactor == SBF_ONE && mDestBlendFactor == SBF_ZERO);
}

void Pass::setDepthBias(float constantBias, float slopeScaleBias)
{
    mDepthBiasConstant = constantBias;
    mDepthBiasSlopeScale = slopeScaleBias;
}

void Pass::setAlphaRejectSettings(CompareFunction func, unsigned char value)
{
    mAlphaRejectFunc = func;
    mAlphaRejectValue = value;
}

// ---- texture units ----

TextureUnitState* Pass::createTextureUnitState()
{
    // The pass owns the new unit. The returned pointer is for setting it up and must not be
    // deleted by the caller; it stays valid until the unit is removed or the pass is overwritten
    // or destroyed.
    auto* unit = new TextureUnitState(this);
    mTextureUnitStates.push_back(unit);
    return unit;
}

TextureUnitState* Pass::createTextureUnitState(const String& textureName, unsigned int texCoordSet)
{
    auto* unit = new TextureUnitState(this, textureName, texCoordSet);
    mTextureUnitStates.push_back(unit);
    return unit;
}

// Takes ownership of a unit built elsewhere. Both checks come before any change, so after an
// exception the unit is untouched and still belongs to whoever held it.
void Pass::addTextureUnitState(TextureUnitState* state)
{
    if (!state)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Cannot add a null texture unit",
                    "Pass::addTextureUnitState");
    // A unit that has another pass as its parent is refused because that pass would delete it too.
    // A unit without a parent, or one already built with this pass as its parent, is accepted.
    if (state->getParent() && state->getParent() != this)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "The texture unit belongs to another pass; copy it instead",
                    "Pass::addTextureUnitState");
    state->_notifyParent(this);
    mTextureUnitStates.push_back(state);
}

TextureUnitState* Pass::getTextureUnitState(unsigned short index) const
{
    // With two units the valid indices are 0 and 1; an empty pass has none, so every index throws.
    if (index >= mTextureUnitStates.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Texture unit index " + std::to_string(index) + " is out of range: pass " +
                        std::to_string(mIndex) + " has " +
                        std::to_string(mTextureUnitStates.size()) + " texture units",
                    "Pass::getTextureUnitState");
    return mTextureUnitStates[index];
}

// Returns the first unit with the name, so a later one with the same name is reachable only by
// index. Unlike the overload taking an index, a miss gives null instead of an exception.
TextureUnitState* Pass::getTextureUnitState(const String& name) const
{
    for (TextureUnitState* unit : mTextureUnitStates)
        if (unit->getName() == name)
            return unit;
    return nullptr;
}

unsigned short Pass::getTextureUnitStateIndex(const TextureUnitState* state) const
{
    // Compares addresses, not contents: an equal copy held by another pass is not found and ends
    // in the exception.
    for (size_t i = 0; i < mTextureUnitStates.size(); ++i)
        if (mTextureUnitStates[i] == state)
            return static_cast<unsigned short>(i);
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "The texture unit does not belong to this pass",
                "Pass::getTextureUnitStateIndex");
}

void Pass::removeTextureUnitState(unsigned short index)
{
    if (index >= mTextureUnitStates.size())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "Texture unit index " + std::to_string(index) + " is out of range: pass " +
                        std::to_string(mIndex) + " has " +
                        std::to_string(mTextureUnitStates.size()) + " texture units",
                    "Pass::removeTextureUnitState");
    // The unit is deleted before its slot is erased, while the index still refers to it. Later
    // units then move down by one: after removing index 1 of three, the former index 2 is 1, so
    // stored indices need to be looked up again.
    delete mTextureUnitStates[index];
    mTextureUnitStates.erase(mTextureUnitStates.begin() + index);
}

void Pass::removeAllTextureUnitStates()
{
    for (TextureUnitState* unit : mTextureUnitStates)
        delete unit;
    // The list must be emptied after the deletes, since copySettings goes on to refill it and
    // would otherwise keep dangling pointers.
    mTextureUnitStates.clear();
}

// ---- programs ----

void Pass::setProgram(GpuProgramType type, const String& name, bool resetParams)
{
    // These references pick the members of one stage, so the rest of the method is the same for
    // all three. A type that is neither vertex nor fragment ends up at the geometry stage.
    GpuProgramPtr& program = type == GPT_VERTEX_PROGRAM     ? mVertexProgram
                             : type == GPT_FRAGMENT_PROGRAM ? mFragmentProgram
                                                            : mGeometryProgram;
    GpuProgramParametersSharedPtr& params = type == GPT_VERTEX_PROGRAM     ? mVertexParams
                                            : type == GPT_FRAGMENT_PROGRAM ? mFragmentParams
                                                                           : mGeometryParams;
    // An empty name switches the stage off. The parameters go with the program, since a block
    // without one has nothing to apply to.
    if (name.empty())
    {
        program.reset();
        params.reset();
        return;
    }
    const char* source = type == GPT_VERTEX_PROGRAM     ? "Pass::setVertexProgram"
                         : type == GPT_FRAGMENT_PROGRAM ? "Pass::setFragmentProgram"
                                                        : "Pass::setGeometryProgram";
    GpuProgramPtr found;
    // Without a program manager nothing can be found, which is reported in the same way as an
    // unknown name.
    if (const GpuProgramManager* programs = GpuProgramManager::getSingletonPtr())
        found = programs->getByName(name);
    // Thrown before anything is assigned, so a failed lookup leaves the previous program and its
    // parameters in place.
    if (!found)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Unable to locate GPU program '" + name + "' for pass " +
                        std::to_string(mIndex),
                    source);
    // Has to be worked out before the assignment below, after which the two would always be equal.
    const bool sameProgram = program == found;
    program = found;
    // Values already written survive only if the same program is set again, a block exists and no
    // reset is asked for. A different program always gets a fresh block, because the old one was
    // made for the previous program.
    if (resetParams || !params || !sameProgram)
        params = program->createParameters();
}

void Pass::setVertexProgram(const String& name, bool resetParams)
{
    setProgram(GPT_VERTEX_PROGRAM, name, resetParams);
}

void Pass::setFragmentProgram(const String& name, bool resetParams)
{
    setProgram(GPT_FRAGMENT_PROGRAM, name, resetParams);
}

void Pass::setGeometryProgram(const String& name, bool resetParams)
{
    setProgram(GPT_GEOMETRY_PROGRAM, name, resetParams);
}

namespace
{
const String& programName(const GpuProgramPtr& program)
{
    // The function returns a reference, so the empty result needs an object that outlives the
    // call.
    static const String none;
    return program ? program->getName() : none;
}

void replaceParams(GpuProgramParametersSharedPtr& target, const GpuProgramPtr& program,
                   const GpuProgramParametersSharedPtr& params, const char* source)
{
    if (!program)
        VESK_EXCEPT(Exception::ERR_INVALID_STATE,
                    "The pass has no such program, so it cannot take its parameters", source);
    // Stores the pointer itself, so the pass and the caller share one block and later writes by
    // either are seen by both. A null block is accepted; setProgram creates a new one the next
    // time it sets a program for that stage.
    target = params;
}
} // namespace

const String& Pass::getVertexProgramName() const
{
    return programName(mVertexProgram);
}
const String& Pass::getFragmentProgramName() const
{
    return programName(mFragmentProgram);
}
const String& Pass::getGeometryProgramName() const
{
    return programName(mGeometryProgram);
}

void Pass::setVertexProgramParameters(const GpuProgramParametersSharedPtr& params)
{
    replaceParams(mVertexParams, mVertexProgram, params, "Pass::setVertexProgramParameters");
}

void Pass::setFragmentProgramParameters(const GpuProgramParametersSharedPtr& params)
{
    replaceParams(mFragmentParams, mFragmentProgram, params, "Pass::setFragmentProgramParameters");
}

void Pass::setGeometryProgramParameters(const GpuProgramParametersSharedPtr& params)
{
    replaceParams(mGeometryParams, mGeometryProgram, params, "Pass::setGeometryProgramParameters");
}

// A stage without a program cannot make the pass unsupported, so a pass with no programs at all is
// supported.
bool Pass::isSupported() const
{
    // Lists addresses of the members, which avoids copying the shared pointers just to look at
    // them.
    for (const GpuProgramPtr* program : {&mVertexProgram, &mFragmentProgram, &mGeometryProgram})
        if (*program && !(*program)->isSupported())
            return false;
    return true;
}

void Pass::_load()
{
    // Loads only the programs; texture units are not touched. If one load throws, the stages after
    // it are not loaded.
    for (const GpuProgramPtr* program : {&mVertexProgram, &mFragmentProgram, &mGeometryProgram})
        if (*program)
            (*program)->load();
}

void Pass::_unload()
{
    // Programs stay loaded here, as copied passes may share them.
    for (TextureUnitState* unit : mTextureUnitStates)
        unit->_unload();
}
} // namespace Vesk
