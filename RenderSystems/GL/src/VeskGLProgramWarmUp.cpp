#include "VeskGLProgramWarmUp.h"

#include "VeskException.h"
#include "VeskGLContext.h"
#include "VeskGLError.h"
#include "VeskGLMeshBuffers.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLRenderSystem.h"
#include "VeskGLRenderTexture.h"
#include "VeskGLSamplerState.h"
#include "VeskGLTexture.h"
#include "VeskMesh.h"
#include "VeskPass.h"
#include "VeskTextureUnitState.h"

#include <EGL/egl.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

namespace Vesk
{
namespace
{
// The pipelines' machine code does not depend on the target's size, only on its formats.
constexpr uint32 kTargetSize = 4;
// The stand-in mesh is drawn in place of the passes' meshes. Its vertices must be as many as a
// scene mesh's: Mesa joins the vertex arrays of one buffer that lie close together into one
// binding, and the vertex program's machine code depends on that layout, so the arrays of a
// small mesh would warm code no larger mesh uses (625 vertices keep every two arrays 5 KB apart).
constexpr unsigned kStandInTessellation = 24;

/// What the workers share: the jobs left, the programs being drawn, and what the calling thread
/// waits for.
struct WarmUpQueue
{
    explicit WarmUpQueue(const std::vector<GLProgramWarmUpJob>& jobs)
        : jobs(jobs), taken(jobs.size(), false), left(jobs.size())
    {
    }

    const std::vector<GLProgramWarmUpJob>& jobs;
    std::mutex mutex;
    /// The calling thread waits on it for progress and for the workers to stop.
    std::condition_variable changed;
    /// Workers wait on it for a program to leave the flight.
    std::condition_variable landed;
    std::vector<bool> taken;
    size_t left;
    /// Programs a worker is drawing now.
    std::set<unsigned> inFlight;
    bool stopping = false;
    size_t warmed = 0;
    unsigned running = 0;
    std::exception_ptr failure;

    /// The first job left whose programs no other worker is drawing, or null when none is left
    /// or the warm-up stops. Each context builds a program's code again unless Mesa's shader
    /// cache has it, which it has once a draw with it finished: a job that shares a program
    /// with a draw in flight waits for that draw rather than build the same code beside it.
    const GLProgramWarmUpJob* take()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            if (stopping || left == 0)
                return nullptr;
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                const GLProgramWarmUpJob& job = jobs[i];
                if (taken[i] || inFlight.count(job.vertexProgram) ||
                    inFlight.count(job.fragmentProgram))
                    continue;
                taken[i] = true;
                --left;
                inFlight.insert({job.vertexProgram, job.fragmentProgram});
                return &job;
            }
            landed.wait(lock);
        }
    }
    void noteWarmed(const GLProgramWarmUpJob& job)
    {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight.erase(job.vertexProgram);
        inFlight.erase(job.fragmentProgram);
        ++warmed;
        changed.notify_one();
        landed.notify_all();
    }
    /// The workers stop after their current draw. Call with the mutex held.
    void stop(std::exception_ptr error)
    {
        if (!failure)
            failure = error;
        stopping = true;
        landed.notify_all();
    }
    void noteStopped(std::exception_ptr error)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (error)
            stop(error);
        --running;
        changed.notify_one();
    }
};

/// Binds the pass's texture units as the render system's draws bind them; shadow units get no
/// texture (the render system's shadow textures belong to its own context's draws).
void bindPassTextures(const Pass& pass, GLSamplerBank& samplers, unsigned textureUnits)
{
    const Pass::TextureUnitStates& units = pass.getTextureUnitStates();
    const unsigned count = std::min(unsigned(units.size()), textureUnits);
    for (unsigned i = 0; i < count; ++i)
    {
        const bool shadow = units[i]->getContentType() == TextureUnitState::CONTENT_SHADOW;
        samplers.bind(i, *units[i],
                      shadow ? nullptr
                             : dynamic_cast<const GLTexture*>(units[i]->_getTexturePtr().get()));
    }
    samplers.unbindFrom(count);
}

/// One worker thread: takes jobs until none is left, each drawn once with its pass's state.
void warmJobs(const GLRenderSystem& renderSystem, const std::shared_ptr<GLContext>& context,
              const Mesh& standIn, unsigned textureUnits, WarmUpQueue& queue)
{
    std::exception_ptr error;
    try
    {
        context->makeCurrent();
        GLRenderTexture target(kTargetSize, kTargetSize, context->isES());
        target.bind();
        GLSamplerBank samplers(textureUnits, context->isES());
        GLMeshBuffers& buffers = GLMeshBuffers::acquire(standIn, context);
        // Generated, then made by binding it: ES has no glCreateProgramPipelines.
        GLuint pipeline = 0;
        glGenProgramPipelines(1, &pipeline);
        glBindProgramPipeline(pipeline);
        while (const GLProgramWarmUpJob* job = queue.take())
        {
            renderSystem.applyCommonState(*job->pass);
            bindPassTextures(*job->pass, samplers, textureUnits);
            glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, job->vertexProgram);
            glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, job->fragmentProgram);
            buffers.bindAttributes(job->attributeMask);
            // The draw builds the pair's machine code whether or not it covers a pixel. What
            // fails here fails again at the pass's own draw, which reports it.
            buffers.drawTriangles();
            readGLErrors();
            queue.noteWarmed(*job);
        }
        glFinish();
        glBindProgramPipeline(0);
        glDeleteProgramPipelines(1, &pipeline);
        glBindVertexArray(0);
        // The mesh's buffers and the target belong to this context: they go while it is current.
        standIn._setRenderData(nullptr);
    }
    catch (...)
    {
        error = std::current_exception();
        standIn._setRenderData(nullptr);
    }
    eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
    queue.noteStopped(error);
}
} // namespace

unsigned GLProgramWarmUp::getWorkerCount(size_t jobs)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::min<size_t>({cores, kMaxWorkers, jobs}));
}

void GLProgramWarmUp::run(const GLRenderSystem& renderSystem, GLContext& context,
                          unsigned textureUnits, const std::vector<GLProgramWarmUpJob>& jobs,
                          const RenderSystem::ProgramWarmUpProgress& progress)
{
    if (jobs.empty())
        return;
    // Everything the workers read (linked programs, uniforms, textures) is complete before
    // another context looks at it.
    glFinish();
    const unsigned workerCount = getWorkerCount(jobs.size());
    std::vector<std::shared_ptr<GLContext>> contexts;
    std::vector<SharedPtr<Mesh>> standIns;
    try
    {
        for (unsigned i = 0; i < workerCount; ++i)
        {
            // Made here, one after another (EGL's display is counted without a lock); each is
            // current on this thread until the next one is made.
            contexts.push_back(std::make_shared<GLContext>(context.getKind(), &context));
            standIns.push_back(Mesh::createPlane("GLProgramWarmUp", kStandInTessellation));
        }
    }
    catch (...)
    {
        context.makeCurrent();
        throw;
    }
    context.makeCurrent();

    WarmUpQueue queue(jobs);
    std::vector<std::thread> workers;
    queue.running = workerCount;
    for (unsigned i = 0; i < workerCount; ++i)
        try
        {
            workers.emplace_back(warmJobs, std::cref(renderSystem), contexts[i],
                                 std::cref(*standIns[i]), textureUnits, std::ref(queue));
        }
        catch (...)
        {
            // The workers that started stop and are joined before the failure is raised.
            std::lock_guard<std::mutex> lock(queue.mutex);
            queue.running -= workerCount - i;
            queue.stop(std::current_exception());
            break;
        }
    size_t reported = 0;
    {
        std::unique_lock<std::mutex> lock(queue.mutex);
        while (queue.running > 0)
        {
            queue.changed.wait(lock,
                               [&] { return queue.running == 0 || queue.warmed != reported; });
            if (queue.warmed == reported)
                continue;
            reported = queue.warmed;
            if (!progress || queue.failure)
                continue;
            lock.unlock();
            try
            {
                progress(reported, jobs.size());
            }
            catch (...)
            {
                // The workers stop after their current draw and are joined all the same.
                lock.lock();
                queue.stop(std::current_exception());
                continue;
            }
            lock.lock();
        }
    }
    for (std::thread& worker : workers)
        worker.join();
    if (queue.failure)
        std::rethrow_exception(queue.failure);
}

} // namespace Vesk
