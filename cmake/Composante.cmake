# qz_add_component(<name> SOURCES <files...>)
# A component module: the component's own sources with the runtime's export frame compiled in,
# named exactly <name>.so, exporting only its entry points.
set(QZ_FRAME_SOURCES ${CMAKE_CURRENT_LIST_DIR}/../runtime/src/frame/ExportsComposante.cpp)

function(qz_add_component name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
    add_library(${name} SHARED ${ARG_SOURCES} ${QZ_FRAME_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    target_link_libraries(${name} PRIVATE runtime platform)
    # Calls inside the module stay inside it even when another module exports the same name.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic ${QZ_LIEN_COMPLET})
endfunction()
