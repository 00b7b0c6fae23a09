# The name of the store's root directory is written in one place: a source
# file that spells it in a string literal fails the build here, naming the
# file and the line. The store's path module (store/storepath) builds every
# store path from it, and the host's one constant (host/host.h, which the
# path module checks against its own) serves the host. Comments may name it;
# tests, benchmarks and fuzzers lay out and read stores as they are and are
# not checked. The operator tools' help texts below show the operator the
# path as it is typed and stay as they are.
#
#   cmake -DROOT=<source dir> -DSTAMP=<file> -P store_root_name.cmake
cmake_minimum_required(VERSION 3.25)

set(dirs store front delete copy restore tools host)
set(allowed
  store/storepath.h store/storepath.cc host/host.h
  # help texts
  tools/dgls.cc tools/dgpriv.cc tools/dgcheck.cc)
set(bad "")
foreach(dir ${dirs})
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.cc ${ROOT}/${dir}/*.h)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(rel IN_LIST allowed)
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "ZORVEN")
    foreach(l ${lines})
      string(REGEX REPLACE "//.*$" "" code "${l}")
      if(code MATCHES "\"[^\"]*ZORVEN")
        string(STRIP "${l}" shown)
        string(APPEND bad "  ${rel}: ${shown}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "The store's root directory spelt outside store/storepath (use kStoreRootName, or host::kStoreDirName in host/):\n${bad}")
endif()
file(TOUCH ${STAMP})
