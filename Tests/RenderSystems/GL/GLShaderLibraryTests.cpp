// Every GLSL file of the shader function library that defines functions compiles as a library
// shader object of both program types with the driver that draws it. (A file with no
// declaration at all is not a valid GLSL shader for Mesa; placeholders are left out.)
#include "GLRenderFixture.h"

#include "VeskGLSLProgram.h"

#include <fstream>
#include <sstream>

using namespace Vesk;

namespace
{
class GLShaderLibrary : public VeskTest::GLRenderFixture
{
};
} // namespace

TEST_F(GLShaderLibrary, GlslFilesCompileAsVertexAndFragmentObjects)
{
    const std::filesystem::path folder = std::filesystem::path(VANTLE_MEDIA_DIR) / "VantleLib";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no shader library folder";
    mResources->addResourceLocation(folder.string(), "FileSystem");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".glsl")
            continue;
        std::ostringstream text;
        text << std::ifstream(entry.path()).rdbuf();
        if (text.str().find("void ") == String::npos)
            continue;
        ++files;
        const String library = entry.path().stem().string();
        for (GpuProgramType type : {GPT_VERTEX_PROGRAM, GPT_FRAGMENT_PROGRAM})
        {
            const String name = library + (type == GPT_VERTEX_PROGRAM ? "_VS" : "_FS");
            HighLevelGpuProgramPtr program = mHighLevel->createProgram(
                name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl", type);
            program->setSourceFile(entry.path().filename().string());
            program->load();
            EXPECT_FALSE(program->hasCompileError()) << program->getCompileLog();
            EXPECT_NE(dynamic_cast<GLSLProgram*>(program.get())->getShaderObject(), nullptr);
        }
    }
    EXPECT_GT(files, 0);
}
