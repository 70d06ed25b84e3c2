#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <iosfwd>

// corvane-render: renders an audio file through one plug-in instance, driven
// the way a host drives it for offline processing. run() takes the arguments
// without the program name and returns the exit code: 0 on success, 1 when the
// render fails, 2 for a bad command line.
class RenderCommand
{
public:
    struct Settings
    {
        juce::File input;
        juce::File output;

        // Plain parameter values by ID, in the order given; unset ones keep
        // their defaults.
        std::vector<std::pair<juce::String, float>> parameterValues;

        int blockSize = 512;
        bool renderTail = true;
    };

    RenderCommand (std::ostream& standardOutput, std::ostream& standardError);

    int run (const juce::StringArray& arguments);

    // A progress bar on standard error for renders that take more than a moment.
    void setShowsProgress (bool shouldShowProgress) noexcept { showsProgress = shouldShowProgress; }

    static void printUsage (std::ostream& stream);

private:
    // Fills settings from the arguments; on error prints one line and returns false.
    bool parse (const juce::StringArray& arguments, Settings& settings);
    bool parseParameterValue (const juce::String& option, const juce::String& text, Settings& settings);
    bool parseStyle (const juce::String& text, Settings& settings);

    int render (const Settings& settings);
    void showProgress (double fraction, double secondsSoFar);
    void listStyles();

    bool fail (const juce::String& message);
    int renderError (const juce::String& message);

    std::ostream& out;
    std::ostream& err;
    bool showsProgress = false;
    bool progressShown = false;
};
