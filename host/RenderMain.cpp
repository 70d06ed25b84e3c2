/*
 * Entry point for corvane-render: passes each argument after the program name to RenderCommand as
 * UTF-8 and exits with its code.
 */
#include "RenderCommand.h"

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    RenderCommand command (std::cout, std::cerr);
    // Progress is drawn only when standard error is a terminal, so redirected output stays free of
    // it.
    command.setShowsProgress (isatty (STDERR_FILENO) != 0);
    return command.run (arguments);
}
