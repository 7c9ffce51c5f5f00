#pragma once
// The main function of a benchmark program whose benchmarks share one engine: the engine starts
// once (a failure to start is reported and ends the program), the benchmarks are registered and
// run against it, and it goes down after the last one.

#include "VeskException.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

namespace VantleBench
{
template <class Engine>
int runBenchmarks(int argc, char** argv, const char* program, Engine*& current,
                  void (*registerBenchmarks)())
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::unique_ptr<Engine> engine;
    try
    {
        engine = std::make_unique<Engine>();
    }
    catch (const Vesk::Exception& e)
    {
        std::cerr << program << ": the engine did not start: " << e.what() << "\n";
        return 1;
    }
    current = engine.get();
    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current = nullptr;
    return 0;
}
} // namespace VantleBench
