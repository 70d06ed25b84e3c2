#include "HostDescription.h"
#include "HostInstance.h"

#include <iostream>

namespace
{
    void printUsage (std::ostream& out)
    {
        out << "Usage: corvane-render --describe\n"
               "       corvane-render --help\n"
               "\n"
               "  --describe   print the plug-in description and its parameters as the host sees them\n"
               "  --help       print this text\n";
    }
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        printUsage (args.isEmpty() ? std::cerr : std::cout);
        return args.isEmpty() ? 2 : 0;
    }

    if (args[0] == "--describe" && args.size() == 1)
    {
        std::cout << toText (describePlugin()) << "\n";

        HostInstance instance;
        std::cout << "Parameters:\n" << toText (instance.getParameters());
        return 0;
    }

    std::cerr << "corvane-render: unknown arguments: " << args.joinIntoString (" ") << "\n";
    printUsage (std::cerr);
    return 2;
}
