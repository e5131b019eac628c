# Rules that zig's compilers need over CMake's own for the system, read
# after them. The compiler's ABI is detected with -Wl,-v on Apple systems,
# which zig rejects: -v alone shows the link.
foreach(language C CXX)
    set(CMAKE_${language}_VERBOSE_FLAG -v)
endforeach()
