# Installs the build into a scratch folder and runs the installed dialer
# there without the build tree's paths, so a program or library that finds
# the others only through the build tree fails. Run by a test:
#   cmake -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -P InstallCheck.cmake
set(install_dir ${WORK_DIR}/install)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${install_dir}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installing ${BUILD_DIR} failed: ${rc}")
endif()

# every library of ours that an installed file needs comes from the folder itself
file(GLOB installed ${install_dir}/*)
foreach(file ${installed})
  execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE needs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${file} failed")
  endif()
  if(needs MATCHES "not found")
    message(FATAL_ERROR "${file} misses a library:\n${needs}")
  endif()
  string(REGEX MATCHALL "lib(dalvano_[a-z]+|Ravik)\\.so => [^ ]+" ours "${needs}")
  foreach(line ${ours})
    string(REGEX REPLACE ".* => " "" where "${line}")
    get_filename_component(where_dir ${where} DIRECTORY)
    get_filename_component(where_dir ${where_dir} REALPATH)
    get_filename_component(expected ${install_dir} REALPATH)
    if(NOT where_dir STREQUAL expected)
      message(FATAL_ERROR "${file} finds ${line}, not the library beside it")
    endif()
  endforeach()
endforeach()

execute_process(
  COMMAND env -u LD_LIBRARY_PATH DALVANO_ROOT=${WORK_DIR}/root ${install_dir}/dalvano-dialer devices
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "modem")
  message(FATAL_ERROR "the installed dialer failed (${rc}):\n${out}${err}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
