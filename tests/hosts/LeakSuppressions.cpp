// The framework's LV2 hosting never frees the lilv world it loads plug-ins
// into; the leak checker of a sanitizer build reads this at exit. Other builds
// never call it.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_\nleak:juce::lv2_host::\n";
}
