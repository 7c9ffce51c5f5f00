// Linked into the test programs and the tool of the sanitizer build only. Mesa's software driver
// and the LLVM it compiles shaders with keep allocations until the process ends; they are not
// the project's leaks. The test run keeps the driver loaded (LD_PRELOAD, set by CTest), so its
// frames resolve to their libraries and the suppressions below match them, and the sanitizer
// runtime is allowed to come after the preloaded driver.

extern "C" const char* __asan_default_options()
{
    return "verify_asan_link_order=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n"
           "leak:libEGL_mesa.so\n";
}
