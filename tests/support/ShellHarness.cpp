/*
 * Runs the shell against simulated units on one shared manual clock and in-memory backend. Steps
 * that cause traffic end in settle(), so a test sees the state after the answers were handled.
 * Time for deadlines moves only through expire() and passTimeUntil(), which repeat a step until a
 * condition holds.
 */
#include "support/ShellHarness.h"

ShellHarness::ShellHarness()
    : shell (std::make_unique<VTMShell> (backend, clock))
{
    settle();
}

ShellHarness::~ShellHarness()
{
    // The window goes first because it shows the shell, and the shell before the units it talks
    // to. The last pump handles messages still posted.
    window.reset();
    shell.reset();
    units.clear();
    pumpFor (10);
}

SimulatedUnit& ShellHarness::addUnit (Model model, const juce::String& name, const juce::String& identifier)
{
    units.push_back (std::make_unique<SimulatedUnit> (backend, model, name, identifier));
    // Unit and shell must share this clock, or late answers and deadlines would not line up.
    units.back()->setClock (&clock);
    return *units.back();
}

void ShellHarness::rescan()
{
    // The real tick comes a second after the last one: answers already on their way are in by then.
    settle();
    controller().tick();
    settle();
}

void ShellHarness::open (const juce::String& modelId)
{
    const auto* definition = findDefinition (shell->getHome().getDefinitions(), modelId);
    jassert (definition != nullptr);

    if (definition == nullptr)
        return;

    if (shell->getHome().onDefinitionChosen != nullptr)
        shell->getHome().onDefinitionChosen (*definition);

    // The result is ignored, so a query that never ends costs the full wait without failing here.
    if (state().isConnected() && ! state().isInUpdateMode())
        pumpUntil ([this] { return state().getFirmwareStatus() != 0; });

    settle();
}

SimulatedUnit& ShellHarness::connect (Model model, const juce::String& name, const juce::String& identifier)
{
    auto& unit = addUnit (model, name, identifier);
    rescan();
    open (modelId (model));
    return unit;
}

juce::String ShellHarness::modelId (Model model)
{
    switch (model)
    {
        case Model::veloria:   return "veloria";
        case Model::ithrane:   return "ithrane";
        case Model::zandrel:   return "zandrel";
    }

    return {};
}

TestWindow& ShellHarness::showInWindow()
{
    if (window == nullptr)
        window = std::make_unique<TestWindow> (*shell, shell->getWidth(), shell->getHeight());

    return *window;
}

void ShellHarness::settle()
{
    // A failure is recorded but the test goes on.
    EXPECT_TRUE (backend.waitUntilQuiet()) << "the link never fell quiet";
}

void ShellHarness::expire (juce::uint32 ms)
{
    clock.advance (ms);
    // The clock alone triggers nothing; the timers must run to notice it. From 1000, the default
    // step reaches 1301, just past a deadline at 1300.
    runTimersOnce (answerDeadlineCheckMs);
    settle();
}

bool ShellHarness::expireUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return repeatUntil (condition, [this] { expire(); }, timeoutMs);
}

bool ShellHarness::passTimeUntil (SimulatedUnit& unit, const std::function<bool()>& condition,
                                  const std::function<void()>& afterAnswers)
{
    return repeatUntil (condition, [&]
    {
        // afterAnswers runs only for steps that sent answers, not for those that merely passed a
        // deadline.
        if (passToNextEvent (clock, unit, [this] { settle(); }, [this] { expire(); }) && afterAnswers != nullptr)
            afterAnswers();
    });
}
