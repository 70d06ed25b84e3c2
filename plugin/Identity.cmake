# The plug-in's identity, fixed at build time. Everything that needs a name, a
# code or the version reads it from the framework's generated JucePlugin_*
# settings, which juce_add_plugin derives from these values.
set(CORVANE_PRODUCT_NAME   "Corvane")
set(CORVANE_COMPANY_NAME   "Trelkin")
set(CORVANE_MANUFACTURER   "Tkln")
set(CORVANE_PLUGIN_CODE    "Crvn")
set(CORVANE_VERSION        "1.1.5")
set(CORVANE_BUNDLE_ID      "com.Trelkin.Corvane")
set(CORVANE_LV2_URI        "https://trelkin.com/plugins/corvane")
# Effect (0x2000) and harmonic (0x40): 0x2040.
set(CORVANE_AAX_CATEGORY   ePlugInCategory_Effect ePlugInCategory_Harmonic)
