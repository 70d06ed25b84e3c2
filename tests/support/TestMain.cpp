/*
 * Runs every Google Test case inside an initialised JUCE environment, with a logger installed for
 * the whole run so that a logged JUCE assertion fails whichever test is running.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // Framework assertions are logged (JUCE_LOG_ASSERTIONS); any of them fails
    // the test that is running.
    class FailOnAssertionLogger final : public juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            std::cerr << message << std::endl;

            if (message.startsWith ("JUCE Assertion failure"))
                ADD_FAILURE() << message;
        }
    };
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    FailOnAssertionLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto result = RUN_ALL_TESTS();

    // Cleared before main returns, while logger still exists, so the framework never holds a
    // pointer to a destroyed logger.
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
