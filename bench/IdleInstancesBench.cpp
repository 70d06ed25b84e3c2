#include "BenchInstance.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/resource.h>

#include <memory>
#include <thread>
#include <vector>

// A large session at rest: prepared instances that process nothing for five
// seconds. What they cost is the CPU time of the whole process over that time
// (every thread, the worker and the loader queue's thread that the instances
// share included) and the threads the process runs.
namespace
{
    constexpr double idleSeconds = 5.0;

    double processCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + 1.0e-6 * (double) usage.ru_utime.tv_usec
             + (double) usage.ru_stime.tv_sec + 1.0e-6 * (double) usage.ru_stime.tv_usec;
    }

    int processThreads()
    {
        int count = 0;

        if (auto* tasks = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (tasks))
                if (entry->d_name[0] != '.')
                    ++count;

            closedir (tasks);
        }

        return count;
    }

    void measureIdle (benchmark::State& state)
    {
        const auto numInstances = (int) state.range (0);

        for (auto _ : state)
        {
            std::vector<std::unique_ptr<BenchInstance>> instances;

            // Each on a response style, the styles taken in turn.
            for (int i = 0, style = 0; i < numInstances; ++i)
            {
                do
                    style = (style + 1) % CorvaneAudioProcessor::numStyles;
                while (bench::isEqualiserStyle (style));

                instances.push_back (std::make_unique<BenchInstance> (48000.0, 1024));
                instances.back()->selectAndSettle (style, 0.0f, 512);
            }

            // Whatever the set-up left for the worker is done by now.
            std::this_thread::sleep_for (std::chrono::milliseconds (200));

            const auto cpuBefore = processCpuSeconds();
            const auto wallBefore = bench::wallSeconds();
            std::this_thread::sleep_for (std::chrono::duration<double> (idleSeconds));
            const auto cpu = processCpuSeconds() - cpuBefore;
            const auto wall = bench::wallSeconds() - wallBefore;

            state.SetIterationTime (wall);
            state.counters["pct_core"] = 100.0 * cpu / wall;
            state.counters["threads"] = processThreads();
        }
    }

    [[maybe_unused]] const bool registered = []
    {
        for (auto numInstances : { 1, 16, 64 })
            benchmark::RegisterBenchmark (("IdleInstances/instances:" + std::to_string (numInstances)).c_str(), measureIdle)
                ->Arg (numInstances)
                ->Iterations (1)
                ->UseManualTime()
                ->Unit (benchmark::kSecond);

        return true;
    }();
}
