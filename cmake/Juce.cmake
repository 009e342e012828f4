# JUCE 7.0.5 from Debian. Debian's package leaves out the codec sources that
# JUCE carries upstream, so the system's codec libraries are linked instead.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FERROW_CODECS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg zlib libpng libjpeg)

set(FERROW_JUCE_FLAGS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_REPORT_APP_USAGE=0)

# Every module below the window, compiled once. Test programs and the libraries
# below the window link only this, so they run without a display.
add_library(juce_headless STATIC)
target_link_libraries(juce_headless
    PRIVATE
        juce::juce_core juce::juce_events juce::juce_data_structures
        juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
        juce::juce_dsp juce::juce_cryptography
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PkgConfig::FERROW_CODECS)
target_compile_definitions(juce_headless PUBLIC ${FERROW_JUCE_FLAGS})
target_compile_definitions(juce_headless INTERFACE
    $<TARGET_PROPERTY:juce_headless,COMPILE_DEFINITIONS>)
target_include_directories(juce_headless SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce_headless,INCLUDE_DIRECTORIES>)
set_target_properties(juce_headless PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)

# The window's modules on top of them, for the application and for the tests of
# its window code (so that the sanitizer build covers the window too).
if(FERROW_BUILD_APP OR FERROW_BUILD_TESTS)
    pkg_check_modules(FERROW_GUI_DEPS REQUIRED IMPORTED_TARGET freetype2 fontconfig)
    add_library(juce_gui STATIC
        ${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
        ${JUCE_MODULES_DIR}/juce_gui_basics/juce_gui_basics.cpp
        ${JUCE_MODULES_DIR}/juce_gui_extra/juce_gui_extra.cpp)
    target_include_directories(juce_gui SYSTEM PUBLIC ${JUCE_MODULES_DIR})
    target_compile_definitions(juce_gui PUBLIC
        JUCE_MODULE_AVAILABLE_juce_graphics=1
        JUCE_MODULE_AVAILABLE_juce_gui_basics=1
        JUCE_MODULE_AVAILABLE_juce_gui_extra=1)
    target_link_libraries(juce_gui PUBLIC juce_headless PkgConfig::FERROW_GUI_DEPS)
    set_target_properties(juce_gui PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
    if(FERROW_SANITIZE)
        # JUCE's GIF decoder reads two bytes before its buffer when it starts a
        # block; X11's dragging-hand cursor is a GIF it decodes. The bounds
        # check is left out of that module only; the rest of it stays checked.
        set_source_files_properties(${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
            PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)
    endif()
endif()
