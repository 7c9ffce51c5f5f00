#include "VeskGLSLProgramPipeline.h"

#include "VeskException.h"
#include "VeskGLPrerequisites.h"
#include "VeskGLSLProgramObject.h"

#include <set>
#include <sstream>
#include <tuple>

namespace Vesk
{
namespace
{
using Varying = std::tuple<String, GLint, GLint>; // name or location, type, array size

// User-declared varyings of one side of the interface (built-ins are matched by GL itself).
// Varyings with a location qualifier meet by location, the others by name.
std::set<Varying> interfaceVaryings(GLuint program, GLenum interface)
{
    std::set<Varying> varyings;
    GLint count = 0, maxName = 0;
    glGetProgramInterfaceiv(program, interface, GL_ACTIVE_RESOURCES, &count);
    glGetProgramInterfaceiv(program, interface, GL_MAX_NAME_LENGTH, &maxName);
    std::vector<char> name(std::size_t(maxName > 0 ? maxName : 1) + 1);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        glGetProgramResourceName(program, interface, GLuint(i), GLsizei(name.size()), &length,
                                 name.data());
        const String text(name.data(), std::size_t(length));
        if (text.compare(0, 3, "gl_") == 0)
            continue;
        const GLenum properties[] = {GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION};
        GLint values[3] = {0, 0, -1};
        glGetProgramResourceiv(program, interface, GLuint(i), 3, properties, 3, nullptr, values);
        varyings.emplace(values[2] >= 0 ? "location " + std::to_string(values[2]) : text, values[0],
                         values[1]);
    }
    return varyings;
}

bool isLocationQualified(const Varying& varying)
{
    return std::get<0>(varying).compare(0, 9, "location ") == 0;
}

// Varyings meeting by name must be the same set on both sides (Mesa leaves the inputs
// undefined otherwise); at an explicit location GL only needs every input fed, and an output
// that nothing reads is allowed (a fragment program may ignore what the vertex program writes).
bool interfacesMatch(const std::set<Varying>& outputs, const std::set<Varying>& inputs)
{
    for (const Varying& input : inputs)
        if (!outputs.count(input))
            return false;
    for (const Varying& output : outputs)
        if (!isLocationQualified(output) && !inputs.count(output))
            return false;
    return true;
}

void writeVaryings(std::ostream& os, const std::set<Varying>& varyings)
{
    if (varyings.empty())
        os << " (none)";
    for (const Varying& v : varyings)
        os << " " << std::get<0>(v);
}
} // namespace
GLSLProgramPipelineCache::~GLSLProgramPipelineCache()
{
    clear();
}

unsigned int GLSLProgramPipelineCache::acquire(const GLSLSeparableProgram* vertex,
                                               const GLSLSeparableProgram* fragment)
{
    const std::pair<uint64, uint64> key(vertex ? vertex->getSerial() : 0,
                                        fragment ? fragment->getSerial() : 0);
    const auto found = mPipelines.find(key);
    if (found != mPipelines.end())
        return found->second;
    // GL's introspection of SPIR-V programs has no names and its own idea of their types;
    // their varyings meet by the locations the modules carry.
    if (vertex && fragment && !vertex->isReflected() && !fragment->isReflected())
    {
        // Separable programs meet by name only when both sides declare the same varyings;
        // otherwise GL leaves the fragment inputs undefined (see interfacesMatch).
        const std::set<Varying> outputs = interfaceVaryings(vertex->getHandle(), GL_PROGRAM_OUTPUT);
        const std::set<Varying> inputs = interfaceVaryings(fragment->getHandle(), GL_PROGRAM_INPUT);
        if (!interfacesMatch(outputs, inputs))
        {
            std::ostringstream os;
            os << "the varyings of vertex program '" << vertex->getName()
               << "' and fragment program '" << fragment->getName()
               << "' differ (separable programs need the same names and types on both sides): "
                  "vertex outputs";
            writeVaryings(os, outputs);
            os << "; fragment inputs";
            writeVaryings(os, inputs);
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR, os.str(),
                        "GLSLProgramPipelineCache::acquire");
        }
    }
    GLuint pipeline = 0;
    // ES has no glCreateProgramPipelines; validation is asked for there alone.
    if (mValidating)
        glGenProgramPipelines(1, &pipeline);
    else
        glCreateProgramPipelines(1, &pipeline);
    if (vertex)
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex->getHandle());
    if (fragment)
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fragment->getHandle());
    if (mValidating)
    {
        GLint valid = GL_FALSE, logLength = 0;
        glValidateProgramPipeline(pipeline);
        glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &valid);
        if (!valid)
        {
            glGetProgramPipelineiv(pipeline, GL_INFO_LOG_LENGTH, &logLength);
            std::vector<char> log(std::size_t(logLength > 0 ? logLength : 1), '\0');
            glGetProgramPipelineInfoLog(pipeline, GLsizei(log.size()), nullptr, log.data());
            glDeleteProgramPipelines(1, &pipeline);
            VESK_EXCEPT(Exception::ERR_RENDERINGAPI_ERROR,
                        "the pipeline of vertex program '" +
                            (vertex ? vertex->getName() : String()) + "' and fragment program '" +
                            (fragment ? fragment->getName() : String()) +
                            "' does not validate (their varyings must match exactly, precision "
                            "qualifiers included)" +
                            (log[0] ? String(": ") + log.data() : String()),
                        "GLSLProgramPipelineCache::acquire");
        }
    }
    mPipelines.emplace(key, pipeline);
    return pipeline;
}

void GLSLProgramPipelineCache::clear()
{
    for (const auto& entry : mPipelines)
        glDeleteProgramPipelines(1, &entry.second);
    mPipelines.clear();
}

} // namespace Vesk
