# The installed layout holds the help beside the programs: installs the build into a fresh prefix
# and checks that the programs and each help page the window opens are in the program folder.
# cmake -DBUILD=<build folder> -DPREFIX=<fresh folder> -DPROGRAM_FOLDER=<folder below the prefix> -P check-installed-help.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE installed
                OUTPUT_QUIET)
set(missing)
if(installed EQUAL 0)
  foreach(file Harrowmere HarrowmereCmdLineParser service/HarrowmereAgent help/index.html help/faq.html
               help/quickstart.html help/whatsnew.html help/context-13.html help/context-131.html
               help/context-14.html help/context-562.html help/context-575.html help/configure-scans.html
               help/window.html help/images/main-window.png)
    if(NOT EXISTS ${PREFIX}/${PROGRAM_FOLDER}/${file})
      list(APPEND missing ${file})
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${PREFIX})
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
if(missing)
  message(FATAL_ERROR "not installed in ${PROGRAM_FOLDER}: ${missing}")
endif()
