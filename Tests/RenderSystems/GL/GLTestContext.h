#pragma once
// Shared set-up of the GL render tests: one headless context per test, or a skip that says why
// EGL cannot start on this machine.

#include "VeskException.h"
#include "VeskGLContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace VeskTest
{
struct ContextOrReason
{
    std::unique_ptr<Vesk::GLContext> context;
    std::string reason;
};

inline ContextOrReason openGLContext()
{
    ContextOrReason result;
    try
    {
        result.context = std::make_unique<Vesk::GLContext>();
    }
    catch (const Vesk::RenderingAPIException& e)
    {
        result.reason = e.getDescription();
    }
    return result;
}
} // namespace VeskTest

#define VESK_REQUIRE_GL_CONTEXT(name)                                                              \
    auto name##Opened = VeskTest::openGLContext();                                                 \
    if (!name##Opened.context)                                                                     \
        GTEST_SKIP() << "EGL cannot start here: " << name##Opened.reason;                          \
    Vesk::GLContext& name = *name##Opened.context;                                                 \
    (void)name
