# Run by CPack on the staged files before it makes the Debian package: the package's copyright
# and changelog go where Debian keeps them, and its manual pages are gzipped, as Debian's policy
# asks. `cmake --install` alone leaves the pages plain.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${usr}/share/doc/${CPACK_PACKAGE_NAME}")

# gzip -9n: the best compression and no name or time in the header, so that the same files give
# the same package.
function(gzip_best source target)
    execute_process(COMMAND gzip -9nc "${source}" OUTPUT_FILE "${target}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${source}: ${failed}")
    endif()
    file(CHMOD "${target}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

file(GLOB pages "${usr}/share/man/man1/*.1")
foreach(page IN LISTS pages)
    gzip_best("${page}" "${page}.gz")
    file(REMOVE "${page}")
endforeach()

file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_CLUSTROVA_PACKAGING_DIR}/copyright" "${doc}/copyright")
file(CHMOD "${doc}/copyright" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_best("${CPACK_CLUSTROVA_CHANGELOG}" "${doc}/changelog.gz")
