# Makes the folder links that the Windows tests index: loops back to an
# ancestor, to a folder itself and between two folders, 24 levels each linked
# twice to the next, and a link to the file system's root. Run by the build machine's CMake, because wine
# cannot make links of its own; the machine's links show through it as the
# folders they lead to.
#   cmake -DROOT=<folder> -P HostLinkTree.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()
file(REMOVE_RECURSE "${ROOT}")

set(loops "${ROOT}/loops")
file(WRITE "${loops}/top.txt" "t")
file(WRITE "${loops}/a/b/deep.txt" "d")
file(CREATE_LINK "../.." "${loops}/a/b/up" SYMBOLIC)
file(CREATE_LINK "." "${loops}/a/self" SYMBOLIC)
file(WRITE "${loops}/x/x.txt" "x")
file(WRITE "${loops}/y/y.txt" "y")
file(CREATE_LINK "../y" "${loops}/x/to y" SYMBOLIC)
file(CREATE_LINK "../x" "${loops}/y/to x" SYMBOLIC)

set(branches "${ROOT}/branches")
foreach(level RANGE 0 23)
  math(EXPR next "${level} + 1")
  file(WRITE "${branches}/level${level}/file.txt" "x")
  file(CREATE_LINK "../level${next}" "${branches}/level${level}/a" SYMBOLIC)
  file(CREATE_LINK "../level${next}" "${branches}/level${level}/b" SYMBOLIC)
endforeach()
file(WRITE "${branches}/level24/file.txt" "x")

file(MAKE_DIRECTORY "${ROOT}/to_root")
file(CREATE_LINK "/" "${ROOT}/to_root/everything" SYMBOLIC)
