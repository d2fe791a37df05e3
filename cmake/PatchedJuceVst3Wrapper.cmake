# The plug-in's VST3 wrapper compiled from a patched copy of the framework's: JUCE 7.0.5 on Linux
# drops every view's run loop registration when one view closes, which leaves the plug-in's other
# open windows dead (patches/juce-7.0.5-vst3-shared-run-loop.patch). The rest of the framework is
# the installed package, untouched.
function(vexa_use_patched_juce_vst3_wrapper)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper_source "${module}/juce_audio_plugin_client_VST3.cpp")
    set(patch_file "${PROJECT_SOURCE_DIR}/patches/juce-7.0.5-vst3-shared-run-loop.patch")
    set(staging "${PROJECT_BINARY_DIR}/juce-vst3-wrapper/staging")
    set(copy "${PROJECT_BINARY_DIR}/juce-vst3-wrapper/juce_audio_plugin_client")

    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FIND sources "${wrapper_source}" wrapper_index)
    if(wrapper_index EQUAL -1)
        message(FATAL_ERROR "juce_audio_plugin_client_VST3 does not compile ${wrapper_source} "
                            "(another JUCE version?): the patched VST3 wrapper cannot take its place.")
    endif()

    find_program(VEXA_PATCH_PROGRAM patch)
    if(NOT VEXA_PATCH_PROGRAM)
        message(FATAL_ERROR "'patch' is needed to mend JUCE's VST3 wrapper (scripts/setup-deps installs it).")
    endif()

    # A fresh copy on every configure, then the patch: reconfiguring never patches twice.
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}/VST3")
    file(COPY "${wrapper_source}" DESTINATION "${staging}")
    file(COPY "${module}/VST3/juce_VST3_Wrapper.cpp" DESTINATION "${staging}/VST3")
    execute_process(
        COMMAND "${VEXA_PATCH_PROGRAM}" --batch --forward --fuzz=0 --strip=1 --no-backup-if-mismatch
                --reject-file=- --directory=${staging} --input=${patch_file}
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        string(REPLACE "\r" "" patch_output "${patch_output}")
        message(FATAL_ERROR "${patch_file} no longer applies to ${module}/VST3/juce_VST3_Wrapper.cpp "
                            "(another JUCE version?). See whether that version still drops other views' "
                            "run loop registrations, then update or remove the patch.\n${patch_output}")
    endif()

    # Only files whose content changed are rewritten, so a reconfigure rebuilds nothing.
    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/*")
    foreach(file IN LISTS staged)
        get_filename_component(folder "${copy}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${file}" "${copy}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")

    # The wrapper's own relative includes (../utility/...) lead back to the framework's headers:
    # the module header includes some of them too, and a copy would be compiled twice.
    file(STRINGS "${copy}/VST3/juce_VST3_Wrapper.cpp" relative_includes REGEX "^#include \"\\.\\./")
    foreach(line IN LISTS relative_includes)
        string(REGEX REPLACE "^#include \"\\.\\./([^\"]+)\".*" "\\1" header "${line}")
        file(CONFIGURE OUTPUT "${copy}/${header}"
             CONTENT "#pragma once\n#include <juce_audio_plugin_client/${header}>\n")
    endforeach()

    list(REMOVE_AT sources ${wrapper_index})
    list(INSERT sources ${wrapper_index} "${copy}/juce_audio_plugin_client_VST3.cpp")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${patch_file}" "${module}/VST3/juce_VST3_Wrapper.cpp")
endfunction()
