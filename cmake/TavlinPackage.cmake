# The Debian package, made by `cpack -G DEB` in the build folder: the 64-bit library and the jar,
# never the 32-bit library, which an amd64 package must not ship.
set(CPACK_PACKAGE_NAME tavlin)
set(CPACK_PACKAGE_VENDOR "Tavlin developers")
set(CPACK_PACKAGE_CONTACT "Tavlin developers <tavlin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write bytes to x86 I/O ports from Java")
set(CPACK_PACKAGE_DESCRIPTION "Tavlin is a small JNI library that lets Java programs write a byte to an I/O port,
such as a PC parallel port's data register or a port of an I/O card, for trigger codes
to EEG and physiology recorders, lab equipment and hobby hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION java)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-jre-headless | java17-runtime-headless")
set(CPACK_STRIP_FILES ON)
include(CPack)
