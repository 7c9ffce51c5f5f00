#pragma once
// A GPU program written in a shading language ("glsl", "cg", "hlsl"); render systems derive
// one class per language and register a HighLevelGpuProgramFactory for it.
//
// String parameters every high-level program understands: "entry_point" (default "main"),
// "target", "profiles" and "attach" (a blank-separated list of programs to link with this one;
// the GL render system reads it). load() reads the source, calls compileImpl and then
// buildConstantDefinitions of the subclass.

#include "VeskGpuProgram.h"

namespace Vesk
{
class HighLevelGpuProgram : public GpuProgram
{
public:
    HighLevelGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                        const String& group, bool isManual = false);
    ~HighLevelGpuProgram() override;

    const String& getLanguage() const override { return mLanguage; }
    void _setLanguage(const String& language) { mLanguage = language; }

    const String& getEntryPoint() const { return mEntryPoint; }
    void setEntryPoint(const String& entryPoint) { mEntryPoint = entryPoint; }
    const String& getTarget() const { return mTarget; }
    void setTarget(const String& target) { mTarget = target; }
    const String& getProfiles() const { return mProfiles; }
    void setProfiles(const String& profiles) { mProfiles = profiles; }
    const String& getAttach() const { return mAttach; }
    /// Programs to link with this one; a subclass overrides to relink a loaded program.
    virtual void setAttach(const String& attach) { mAttach = attach; }

protected:
    String mLanguage;
    String mEntryPoint = "main";
    String mTarget;
    String mProfiles;
    String mAttach;
};
using HighLevelGpuProgramPtr = SharedPtr<HighLevelGpuProgram>;

/// Creates the programs of one language; the render system registers it with the manager.
class HighLevelGpuProgramFactory
{
public:
    virtual ~HighLevelGpuProgramFactory() = default;
    virtual const String& getLanguage() const = 0;
    /// A new program object; the manager sets its language and type and registers it.
    virtual HighLevelGpuProgram* create(ResourceManager* creator, const String& name,
                                        ResourceHandle handle, const String& group,
                                        bool isManual) = 0;
};
} // namespace Vesk
