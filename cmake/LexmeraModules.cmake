# lexmera_module(NAME SOURCES DIR [EXCLUDE SUBDIR...] [UI] DEPS ...)
#
# Makes the static library lexmera_NAME from every .cpp and .h below DIR,
# leaving out the listed sub-folders (which are modules of their own). A folder
# without sources yet gives an INTERFACE library, so later modules can already
# name it. UI modules are recorded in LEXMERA_UI_MODULES: their tests get a
# QApplication.
set_property(GLOBAL PROPERTY LEXMERA_MODULE_DIRS "")

# lexmera_warnings(TARGET): the warnings of the project's own code, errors when
# LEXMERA_WARNINGS_AS_ERRORS is on (scripts/test turns it on).
function(lexmera_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(LEXMERA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

function(lexmera_module name)
  cmake_parse_arguments(M "UI" "SOURCES" "EXCLUDE;DEPS" ${ARGN})
  set(target lexmera_${name})
  set(dir ${CMAKE_SOURCE_DIR}/${M_SOURCES})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h ${dir}/*.ui ${dir}/*.qrc)
  foreach(sub IN LISTS M_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  set(cpp ${files})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${files})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    # Headers that hold a Designer form as a member include its generated
    # ui_*.h, so users of the module (its tests) need uic's output folder too.
    target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/${target}_autogen/include)
    target_link_libraries(${target} PUBLIC ${M_DEPS})
    target_compile_definitions(${target} PUBLIC
      LEXMERA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    lexmera_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${M_DEPS})
    target_compile_definitions(${target} INTERFACE LEXMERA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
  set_property(GLOBAL APPEND PROPERTY LEXMERA_MODULE_DIRS "${M_SOURCES}|${name}|${M_UI}")
endfunction()
