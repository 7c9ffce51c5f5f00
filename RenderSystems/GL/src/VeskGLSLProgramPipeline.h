#pragma once
// Program pipelines of vertex and fragment separable programs, made once per pair and kept
// until the render system shuts down. Either program may be missing: that stage then runs the
// fixed-function pipeline (the compatibility profile allows it). Varyings meet by name (or by
// location where they have a location qualifier), which GL guarantees for separable programs
// only when both sides declare the same set of varyings; a pair that does not is refused with
// both lists rather than drawn with undefined inputs.

#include "VeskPrerequisites.h"

#include <map>
#include <utility>

namespace Vesk
{
class GLSLSeparableProgram;

class GLSLProgramPipelineCache
{
public:
    GLSLProgramPipelineCache() = default;
    ~GLSLProgramPipelineCache();
    GLSLProgramPipelineCache(const GLSLProgramPipelineCache&) = delete;
    GLSLProgramPipelineCache& operator=(const GLSLProgramPipelineCache&) = delete;

    /// The pipeline object of the pair, created on first request. Raises
    /// RenderingAPIException when the vertex outputs and fragment inputs are not the same set.
    unsigned int acquire(const GLSLSeparableProgram* vertex, const GLSLSeparableProgram* fragment);
    size_t size() const { return mPipelines.size(); }
    /// Validates each new pipeline (OpenGL ES: its interfaces must match exactly, precision
    /// included, or draws fail) and refuses one GL does not accept.
    void setValidating(bool validating) { mValidating = validating; }
    void clear();

private:
    std::map<std::pair<uint64, uint64>, unsigned int> mPipelines;
    bool mValidating = false;
};

} // namespace Vesk
