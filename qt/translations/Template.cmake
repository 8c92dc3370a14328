# Makes the template of the Qt face's translations with lupdate from the sources of qt/src,
# qt/include and qt/widgets as they are now, then writes it over tenax_qt.ts (MODE=update) or
# fails when tenax_qt.ts is not that (MODE=check). lupdate's warnings fail the check: a tr()
# that lupdate cannot place is one whose text a translation would not reach.
#   cmake -DMODE=update|check -DLUPDATE=<lupdate> -DWORK_DIR=<scratch folder>
#         [-DREFRESH=<the command that updates, for the check's message>] -P Template.cmake
cmake_minimum_required(VERSION 3.18)
foreach(v MODE LUPDATE WORK_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "Template.cmake: ${v} is not set")
  endif()
endforeach()
get_filename_component(qt_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(template ${CMAKE_CURRENT_LIST_DIR}/tenax_qt.ts)

# Files, not folders, in one order: the messages of a context spread over several files then
# come in the same order on every machine. Globbed now, so that new and renamed files count.
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${qt_dir}
  ${qt_dir}/src/*.cpp ${qt_dir}/src/*.h ${qt_dir}/include/*.h
  ${qt_dir}/widgets/*.cpp ${qt_dir}/widgets/*.h ${qt_dir}/widgets/*.ui)
list(SORT sources)

# Made afresh each time: merged into an existing file, lupdate would keep that file's order.
# No locations, so that moving code does not change the template; no language, as a template.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(fresh ${WORK_DIR}/tenax_qt.ts)
execute_process(
  COMMAND ${LUPDATE} -silent -locations none -no-obsolete
          -I include -I src -I widgets ${sources} -ts ${fresh}
  WORKING_DIRECTORY ${qt_dir}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS ${fresh})
  message(FATAL_ERROR "lupdate failed (${result}):\n${output}")
endif()
string(STRIP "${output}" output)

if(MODE STREQUAL "update")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fresh} ${template}
    COMMAND_ERROR_IS_FATAL ANY)
  if(output)
    message(WARNING "lupdate:\n${output}")
  endif()
  message(STATUS "qt/translations/tenax_qt.ts is current")
elseif(MODE STREQUAL "check")
  file(READ ${template} old)
  file(READ ${fresh} new)
  if(NOT old STREQUAL new)
    find_program(DIFF diff)
    if(DIFF)
      execute_process(COMMAND ${DIFF} -u ${template} ${fresh} OUTPUT_VARIABLE changes)
    endif()
    if(NOT REFRESH)
      set(REFRESH "cmake --build <build folder> --target update_translations")
    endif()
    message("${changes}")
    message(FATAL_ERROR "qt/translations/tenax_qt.ts is not what lupdate makes of the sources "
      "now; refresh it with\n  ${REFRESH}\nand commit it.")
  endif()
  if(output)
    message("${output}")
    message(FATAL_ERROR "lupdate warns (above). A tr() in a class without Q_OBJECT uses its "
      "base class's context at run time, where its translation is never found.")
  endif()
else()
  message(FATAL_ERROR "Template.cmake: MODE is update or check, not \"${MODE}\"")
endif()
