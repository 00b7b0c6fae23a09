# Only host/ speaks to the operating system: a source file anywhere else that
# includes an operating-system header (an angle-bracket include of a ".h"
# file, such as <unistd.h> or <sys/stat.h>; the C++ library's own headers
# have no ".h") fails the build here, naming the file and the line. The test
# and benchmark frameworks' headers are the only ".h" headers allowed. The
# tests' helper library (tests/support) runs the programs as processes and
# lays out files, so it is outside this rule, as host/ is; so are the
# benchmarks' reference programs (bench/reference), which, like cp and tar,
# do the plain kernel work that the commands are measured against.
#
#   cmake -DROOT=<source dir> -DSTAMP=<file> -P host_only_includes.cmake
cmake_minimum_required(VERSION 3.25)

set(dirs store front delete copy restore tools bench fuzz)
set(allowed "^(gtest|gmock|benchmark)/")
set(bad "")
foreach(dir ${dirs})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.cc ${ROOT}/${dir}/*.h)
  list(FILTER files EXCLUDE REGEX "/bench/reference/")
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<[^>]+\\.h>")
    foreach(l ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" header "${l}")
      if(NOT header MATCHES "${allowed}")
        file(RELATIVE_PATH rel ${ROOT} ${f})
        string(APPEND bad "  ${rel}: <${header}>\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Operating-system headers outside host/ (use the host::Host interface):\n${bad}")
endif()
file(TOUCH ${STAMP})
