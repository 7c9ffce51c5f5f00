#pragma once
// Program pipelines warmed before their first draw. llvmpipe builds the machine code of a
// vertex/fragment program pair (one variant per pass state it meets) when a draw first uses it,
// which makes the first frame of many new programs wait on LLVM, one pair after another. The
// warm-up draws each pair once, with its pass's state, into a tiny target on worker threads that
// each own a context sharing objects with the render system's, so the driver builds the pairs in
// parallel; Mesa's shader cache (on unless the environment turns it off) then hands what they
// built to the render system's context at its first draw of each pair.
//
// Each context builds a program's code again unless the shader cache holds it already, so no
// two workers draw pairs that share a program at the same time: a worker takes the first pair
// whose programs no draw in flight uses, and the others find that code in the cache.
//
// Workers: as many as the machine has cores, at most kMaxWorkers and never more than there are
// pairs. All of them are joined before run() returns; nothing runs between warm-ups. The
// programs must be linked and their uniforms (sampler units above all) uploaded, and the pass
// textures loaded, by the render system's context before run() (which finishes that context's
// work first, so that the workers see it).

#include "VeskRenderSystem.h"

#include <vector>

namespace Vesk
{
class GLContext;
class GLRenderSystem;

/// One pair to warm.
struct GLProgramWarmUpJob
{
    /// The pass the pair is drawn with: its blending, depth, culling and texture units.
    const Pass* pass = nullptr;
    /// The linked separable programs.
    unsigned int vertexProgram = 0;
    unsigned int fragmentProgram = 0;
    /// The generic attributes the vertex program reads (GLSLSeparableProgram::getAttributeMask).
    uint32 attributeMask = 0;
};

class GLProgramWarmUp
{
public:
    /// The most worker threads a warm-up starts.
    static constexpr unsigned kMaxWorkers = 8;
    /// The workers a warm-up of `jobs` pairs starts on this machine.
    static unsigned getWorkerCount(size_t jobs);

    /// Draws every job with `renderSystem`'s pass state on worker contexts of the kind of
    /// `context` (the render system's, current on this thread and current again afterwards)
    /// that share its objects, binding at most `textureUnits` units; `progress` (may be empty)
    /// runs on this thread.
    /// Raises RenderingAPIException when a worker context cannot be made, and what `progress`
    /// raises, each after every worker has stopped. A draw that fails is left for the pass's
    /// own draw to report.
    static void run(const GLRenderSystem& renderSystem, GLContext& context, unsigned textureUnits,
                    const std::vector<GLProgramWarmUpJob>& jobs,
                    const RenderSystem::ProgramWarmUpProgress& progress);
};

} // namespace Vesk
