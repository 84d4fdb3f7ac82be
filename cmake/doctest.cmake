# doctest from Debian's doctest-dev, copied into the build so the cross compiler sees only that header.
set(QM_DOCTEST_HEADER /usr/include/doctest/doctest.h CACHE FILEPATH "doctest's single header")
if(NOT EXISTS "${QM_DOCTEST_HEADER}")
    message(FATAL_ERROR "doctest.h not found: install doctest-dev (scripts/setup)")
endif()
configure_file("${QM_DOCTEST_HEADER}" "${CMAKE_BINARY_DIR}/third_party/doctest/doctest.h" COPYONLY)
add_library(qm_doctest INTERFACE)
target_include_directories(qm_doctest SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/third_party")
# The win32 thread model of MinGW-w64 has no std::mutex; the tests run on one thread anyway.
target_compile_definitions(qm_doctest INTERFACE DOCTEST_CONFIG_NO_MULTITHREADING)
