# vesk_include_root(<target> <folder>)
# The target's include root: a folder of the build tree that holds one link, named as the folder,
# to the folder itself. Includes name their folder ("drive/runlog.h"), so a file sees its own folder
# and those of the targets it links, and a wrong include fails to compile.
function(vesk_include_root target folder)
  get_filename_component(name ${folder} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# vesk_library(<target> [QT] DEPS <libraries...>)
# One library per source folder, built from every .cpp in that folder (not its subfolders).
# QT turns on moc, uic and rcc for the folder's Qt classes and forms.
function(vesk_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  file(GLOB forms CONFIGURE_DEPENDS ${folder}/*.ui ${folder}/*.qrc)
  if(sources)
    add_library(${target} STATIC ${sources} ${forms})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON
                            AUTOUIC_SEARCH_PATHS ${folder})
      # The windows' headers include their generated form classes, also where tests include them.
      target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/include)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  vesk_include_root(${target} ${folder})
endfunction()
