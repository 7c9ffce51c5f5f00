#pragma once
// One comparer per test process: the engine, the GL renderer and the shader generator start
// with the first case that needs them and stay for the rest of the process (a case of another
// language starts them again). CTest runs every case in a process of its own, so cases run in
// parallel; running the program by hand runs them all in one engine, which is why each case
// unloads its materials.

#include "RenderLanguages.h"
#include "VantleComparer.h"

#include <memory>
#include <string>
#include <vector>

namespace VantleImageSuite
{
class SuiteSession
{
public:
    explicit SuiteSession(const std::string& language,
                          Vesk::Vantle::OutputPackingLevel packing = Vesk::Vantle::OPL_RELAXED)
        : mLanguage(language), mPacking(packing)
    {
        try
        {
            Vesk::Vantle::Tools::SessionSettings settings;
            settings.language = language;
            settings.packing = packing;
            mComparer = std::make_unique<Vesk::Vantle::Tools::Comparer>(settings);
        }
        catch (const Vesk::Vantle::Tools::UnsupportedLanguageError& e)
        {
            mUnsupported = e.what();
        }
        catch (const std::exception& e)
        {
            mProblem = std::string("the GL comparison session did not start: ") + e.what();
        }
    }

    const std::string& getLanguage() const { return mLanguage; }
    Vesk::Vantle::OutputPackingLevel getPacking() const { return mPacking; }
    bool isAvailable() const { return mComparer != nullptr; }
    /// Why no render system of the build runs the language, or empty (the case then skips).
    const std::string& getUnsupported() const { return mUnsupported; }
    const std::string& getProblem() const { return mProblem; }
    Vesk::Vantle::Tools::Comparer& getComparer() { return *mComparer; }
    Vesk::Vantle::Tools::Session& getSession() { return mComparer->getSession(); }

private:
    std::string mLanguage;
    Vesk::Vantle::OutputPackingLevel mPacking;
    std::unique_ptr<Vesk::Vantle::Tools::Comparer> mComparer;
    std::string mProblem;
    std::string mUnsupported;
};

/// Skips the case when no render system runs its language, fails it when the session did not
/// start for another reason.
#define VANTLE_REQUIRE_SUITE_SESSION(suite)                                                        \
    do                                                                                             \
    {                                                                                              \
        if (!(suite).getUnsupported().empty())                                                     \
            GTEST_SKIP() << (suite).getUnsupported();                                              \
        ASSERT_TRUE((suite).isAvailable()) << (suite).getProblem();                                \
    } while (false)

using VantleRenderTests::renderLanguages;

/// The session of the language and packing level (by default the one running).
inline SuiteSession&
suiteSession(const std::string& language = std::string(),
             Vesk::Vantle::OutputPackingLevel packing = Vesk::Vantle::OPL_RELAXED)
{
    static std::unique_ptr<SuiteSession> session;
    if (!session || (!language.empty() &&
                     (session->getLanguage() != language || session->getPacking() != packing)))
    {
        session.reset(); // one engine at a time
        session = std::make_unique<SuiteSession>(language.empty() ? "glsl" : language, packing);
    }
    return *session;
}
} // namespace VantleImageSuite
