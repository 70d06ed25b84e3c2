#include "BenchInstance.h"
#include "Parameters.h"
#include "TestBuffers.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A large session on a multi-threaded host: 32 stereo instances at 96 kHz on
// 4 audio threads, each thread running its 8 instances in blocks of 128 once
// per period (1.333 ms) and sleeping until the next period starts. A cycle is
// one thread's run of its instances; it is late when it takes longer than the
// period. Run A holds every style (its response built, every cross-fade over);
// run B, on the same instances straight after, changes every instance's style
// together every 0.25 s, through response and equaliser styles, as automation
// does: the host sets the parameters on the audio thread, inside the cycle.
//
// "steady_late_pct" and "changing_late_pct" are the shares of late cycles in
// runs A and B, "extra_late_pp" is B less A in percentage points, and
// "*_slowest_ms" and "*_mean_ms" the slowest and the mean cycle. The threads
// run at SCHED_FIFO when the process may ("sched_fifo" 1, and the label says
// which priority they had).
namespace
{
    constexpr double sampleRate = 96000.0;
    constexpr int blockSize = 128;
    constexpr int numThreads = 4;
    constexpr int instancesPerThread = 8;
    constexpr int cyclesPerRun = 9000;                 // 12 s
    constexpr int warmUpCycles = 1500;                 // 2 s
    constexpr int cyclesPerChange = 188;               // 0.25 s
    constexpr int fifoPriority = 70;

    constexpr double periodSeconds = blockSize / sampleRate;

    // Response and equaliser styles in turn.
    constexpr int styleCycle[] { 15, 1, 17, 10, 0, 14, 5, 3, 19, 2, 4, 13, 18, 7 };
    constexpr int styleCycleLength = (int) (sizeof (styleCycle) / sizeof (styleCycle[0]));

    struct Run
    {
        std::vector<double> cycleSeconds;
        int late = 0;

        double latePercent() const { return 100.0 * late / (double) juce::jmax<size_t> (1, cycleSeconds.size()); }
        double slowestMs() const { return 1000.0 * *std::max_element (cycleSeconds.begin(), cycleSeconds.end()); }

        double meanMs() const
        {
            double sum = 0.0;

            for (auto s : cycleSeconds)
                sum += s;

            return 1000.0 * sum / (double) cycleSeconds.size();
        }
    };

    timespec addSeconds (timespec time, double seconds)
    {
        const auto nanoseconds = (long long) time.tv_nsec + (long long) (seconds * 1.0e9);
        time.tv_sec += (time_t) (nanoseconds / 1000000000LL);
        time.tv_nsec = (long) (nanoseconds % 1000000000LL);
        return time;
    }

    class Session
    {
    public:
        Session()
        {
            for (int i = 0; i < numThreads * instancesPerThread; ++i)
            {
                instances.push_back (std::make_unique<BenchInstance> (sampleRate, blockSize));
                instances.back()->setPlainValue (styleParamId, (float) styleFor (i, 0));
                steps.push_back (0);
            }
        }

        // Runs the cycles on every thread from a common start; with changes,
        // every instance moves to its next style at cycle 0 and every 0.25 s.
        // Returns false when any thread was refused SCHED_FIFO.
        bool run (int numCycles, bool changing, Run& result)
        {
            std::vector<Run> perThread ((size_t) numThreads);
            std::atomic<bool> allFifo { true };
            timespec start {};
            clock_gettime (CLOCK_MONOTONIC, &start);
            start = addSeconds (start, 0.05);

            std::vector<std::thread> threads;

            for (int t = 0; t < numThreads; ++t)
            {
                threads.emplace_back ([&, t]
                {
                    sched_param parameters {};
                    parameters.sched_priority = fifoPriority;

                    if (pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) != 0)
                        allFifo = false;

                    runThread (t, numCycles, changing, start, perThread[(size_t) t]);
                });
            }

            for (auto& thread : threads)
                thread.join();

            for (auto& run : perThread)
            {
                result.cycleSeconds.insert (result.cycleSeconds.end(), run.cycleSeconds.begin(), run.cycleSeconds.end());
                result.late += run.late;
            }

            return allFifo.load();
        }

    private:
        static int styleFor (int instance, int step) { return styleCycle[(instance + step) % styleCycleLength]; }

        void runThread (int thread, int numCycles, bool changing, timespec start, Run& run)
        {
            auto input = makeNoise (2, blockSize, thread + 1, 0.5f);
            juce::AudioBuffer<float> block (2, blockSize);
            run.cycleSeconds.reserve ((size_t) numCycles);

            for (int cycle = 0; cycle < numCycles; ++cycle)
            {
                const auto periodStart = addSeconds (start, cycle * periodSeconds);
                clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &periodStart, nullptr);

                const auto began = bench::wallSeconds();

                for (int i = 0; i < instancesPerThread; ++i)
                {
                    const auto index = thread * instancesPerThread + i;
                    auto& instance = *instances[(size_t) index];

                    if (changing && cycle % cyclesPerChange == 0)
                        instance.setPlainValue (styleParamId, (float) styleFor (index, ++steps[(size_t) index]));

                    for (int c = 0; c < 2; ++c)
                        block.copyFrom (c, 0, input, c, 0, blockSize);

                    instance.process (block);
                }

                const auto seconds = bench::wallSeconds() - began;
                run.cycleSeconds.push_back (seconds);

                if (seconds > periodSeconds)
                    ++run.late;
            }
        }

        std::vector<std::unique_ptr<BenchInstance>> instances;
        std::vector<int> steps;
    };

    void measureCycles (benchmark::State& state)
    {
        for (auto _ : state)
        {
            Session session;

            // Every style's response built and every cross-fade over.
            Run warmUp, steady, changing;
            auto fifo = session.run (warmUpCycles, false, warmUp);
            fifo = session.run (cyclesPerRun, false, steady) && fifo;
            fifo = session.run (cyclesPerRun, true, changing) && fifo;

            state.SetIterationTime (2.0 * cyclesPerRun * periodSeconds);
            state.SetLabel (fifo ? "SCHED_FIFO " + std::to_string (fifoPriority)
                                 : std::string ("normal priority (SCHED_FIFO refused)"));

            state.counters["period_ms"] = 1000.0 * periodSeconds;
            state.counters["sched_fifo"] = fifo ? 1.0 : 0.0;
            state.counters["steady_late_pct"] = steady.latePercent();
            state.counters["changing_late_pct"] = changing.latePercent();
            state.counters["extra_late_pp"] = changing.latePercent() - steady.latePercent();
            state.counters["steady_slowest_ms"] = steady.slowestMs();
            state.counters["changing_slowest_ms"] = changing.slowestMs();
            state.counters["steady_mean_ms"] = steady.meanMs();
            state.counters["changing_mean_ms"] = changing.meanMs();
        }
    }

    [[maybe_unused]] const bool registered = []
    {
        const auto name = "Cycles/rate:" + std::to_string ((int) sampleRate) + "/block:" + std::to_string (blockSize)
                        + "/prepared:" + std::to_string (blockSize) + "/instances:" + std::to_string (numThreads * instancesPerThread)
                        + "/threads:" + std::to_string (numThreads);

        benchmark::RegisterBenchmark (name.c_str(), measureCycles)
            ->Iterations (1)
            ->UseManualTime()
            ->Unit (benchmark::kSecond);

        return true;
    }();
}
