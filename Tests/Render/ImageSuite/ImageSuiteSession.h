#pragma once
// One comparer per test process: the engine, the GL renderer and the shader generator start
// with the first case that needs them and stay for the rest of the process. CTest runs every
// case in a process of its own, so cases run in parallel; running the program by hand runs
// them all in one engine, which is why each case unloads its materials.

#include "VantleComparer.h"

#include <memory>

namespace VantleImageSuite
{
class SuiteSession
{
public:
    SuiteSession()
    {
        try
        {
            mComparer = std::make_unique<Vesk::Vantle::Tools::Comparer>();
        }
        catch (const std::exception& e)
        {
            mProblem = std::string("the GL comparison session did not start: ") + e.what();
        }
    }

    bool isAvailable() const { return mComparer != nullptr; }
    const std::string& getProblem() const { return mProblem; }
    Vesk::Vantle::Tools::Comparer& getComparer() { return *mComparer; }
    Vesk::Vantle::Tools::Session& getSession() { return mComparer->getSession(); }

private:
    std::unique_ptr<Vesk::Vantle::Tools::Comparer> mComparer;
    std::string mProblem;
};

inline SuiteSession& suiteSession()
{
    static SuiteSession session;
    return session;
}
} // namespace VantleImageSuite
