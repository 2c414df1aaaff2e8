#pragma once

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>
#include <functional>

namespace juce
{
    // The message loop's own step, as the application's loop runs it: it sleeps until an event
    // arrives, where runDispatchLoopUntil() polls and sleeps a millisecond between polls.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

/** Steps the message loop as the application does until the condition holds or the time is up. */
inline bool stepMessageLoopUntil (const std::function<bool()>& done, double timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

/** A benchmark program's main: JUCE's message loop, and a private home so nothing a benchmark
    writes into the settings file reaches the user's.
*/
inline int runBenchmarks (int argc, char** argv)
{
    auto home = juce::File::createTempFile ("-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return 0;
}
