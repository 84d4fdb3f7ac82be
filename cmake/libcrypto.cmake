# qm_libcrypto: the static cross-built libcrypto for Windows, or Debian's libcrypto for the native build.
if(QM_NATIVE_CORE)
    find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
    add_library(qm_libcrypto INTERFACE)
    target_link_libraries(qm_libcrypto INTERFACE OpenSSL::Crypto)
else()
    if(NOT EXISTS "${QM_LIBCRYPTO_DIR}/lib/libcrypto.a")
        message(FATAL_ERROR "QM_LIBCRYPTO_DIR must name the cross-built libcrypto (scripts/build-libcrypto)")
    endif()
    add_library(qm_libcrypto STATIC IMPORTED GLOBAL)
    set_target_properties(qm_libcrypto PROPERTIES
        IMPORTED_LOCATION "${QM_LIBCRYPTO_DIR}/lib/libcrypto.a"
        INTERFACE_INCLUDE_DIRECTORIES "${QM_LIBCRYPTO_DIR}/include"
        INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;user32;advapi32")
endif()
