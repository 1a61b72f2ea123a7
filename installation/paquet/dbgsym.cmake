# After CPack: the debug-symbol package rebuilt with its md5sums listing
# paths inside the package (CPack writes where it staged them) and its
# documentation folder pointing to the main package's, as Debian's own
# debug packages do.
foreach(paquet IN LISTS CPACK_PACKAGE_FILES)
  if(NOT paquet MATCHES "\\.ddeb$")
    continue()
  endif()
  set(racine ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-refait)
  file(REMOVE_RECURSE ${racine})
  execute_process(COMMAND dpkg-deb -R ${paquet} ${racine} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE fichiers RELATIVE ${racine} ${racine}/usr/*)
  list(SORT fichiers)
  set(md5sums "")
  foreach(f IN LISTS fichiers)
    if(NOT IS_SYMLINK ${racine}/${f})
      file(MD5 ${racine}/${f} somme)
      string(APPEND md5sums "${somme}  ${f}\n")
    endif()
  endforeach()
  file(WRITE ${racine}/DEBIAN/md5sums "${md5sums}")
  file(MAKE_DIRECTORY ${racine}/usr/share/doc)
  file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${racine}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${racine} ${paquet}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${racine})
endforeach()
