# What `make install` and `make deb` put on a system: the program, its desktop entry with the
# command-line actions, the icon, the AppStream metadata and the sounds it plays. Everything the
# program reads at run time is found relative to the installed binary (bin/../share/tavrin).
include(GNUInstallDirs)

set(TAVRIN_DATA_DESTINATION "${CMAKE_INSTALL_DATADIR}/tavrin")

install(TARGETS tavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# A tree of shared libraries (the test tree) installs the project's libraries the program links,
# in a folder of its own beside which the program and each library find them.
if(TAVRIN_SHARED_LIBS)
    # The project's shared libraries reached from `target` through its links.
    function(tavrin_linked_shared_libraries target out)
        set(seen ${${out}})
        get_target_property(direct ${target} LINK_LIBRARIES)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        foreach(item IN LISTS direct interface)
            # Optional links are written as $<TARGET_NAME_IF_EXISTS:name>, private ones of
            # static libraries as $<LINK_ONLY:name>.
            string(REGEX REPLACE "^\\$<(TARGET_NAME_IF_EXISTS|LINK_ONLY):(.+)>$" "\\2" item "${item}")
            if(NOT TARGET ${item} OR item IN_LIST seen)
                continue()
            endif()
            get_target_property(imported ${item} IMPORTED)
            if(imported)
                continue()
            endif()
            list(APPEND seen ${item})
            tavrin_linked_shared_libraries(${item} seen)
        endforeach()
        set(${out} ${seen} PARENT_SCOPE)
    endfunction()

    set(tavrin_linked)
    tavrin_linked_shared_libraries(tavrin tavrin_linked)
    set(tavrin_installed_libraries)
    foreach(library IN LISTS tavrin_linked)
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "SHARED_LIBRARY")
            list(APPEND tavrin_installed_libraries ${library})
        endif()
    endforeach()
    install(TARGETS ${tavrin_installed_libraries}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tavrin NAMELINK_SKIP)
    set_target_properties(${tavrin_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
    set_target_properties(tavrin PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}/tavrin")
endif()

install(DIRECTORY "${PROJECT_SOURCE_DIR}/app/resources/sounds" DESTINATION ${TAVRIN_DATA_DESTINATION})
# share/doc/<package>, where Debian looks for a package's documents (the default DOCDIR is
# named after the project, "Tavrin").
install(FILES "${PROJECT_SOURCE_DIR}/app/resources/emojis.LICENSE"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrin)
# Exec names the installed program by its full path, under the prefix of the install itself (a
# package's is not the build's): KWin matches the entry to a program by that path
# (X-KDE-DBUS-Restricted-Interfaces).
install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/packaging/tavrin.desktop\" entry)
    string(REPLACE \"Exec=tavrin\" \"Exec=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tavrin\"
        entry \"\${entry}\")
    file(WRITE \"${PROJECT_BINARY_DIR}/tavrin.desktop\" \"\${entry}\")
")
install(FILES "${PROJECT_BINARY_DIR}/tavrin.desktop"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${PROJECT_SOURCE_DIR}/app/resources/Logo.svg"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tavrin.svg)
configure_file("${PROJECT_SOURCE_DIR}/packaging/com.zundra.Tavrin.metainfo.xml.in"
    "${PROJECT_BINARY_DIR}/com.zundra.Tavrin.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/com.zundra.Tavrin.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `make deb`: a Debian package whose Depends are worked out from the libraries the program
# loads (dpkg-shlibdeps), plus what it loads at run time without linking.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tavrin")
set(CPACK_PACKAGE_VENDOR "Zundra")
set(CPACK_PACKAGE_CONTACT "Zundra <support@zundra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dictate into any application")
# One string: separate arguments would make a list, whose semicolons end up in the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tavrin lives in the tray: press its hot key, speak, press it again, and the transcript\n"
    "is pasted into the application in front. Also AI shortcuts on selected text, snippets,\n"
    "an omnibar launcher, notes and region screenshots. Needs an X11 session.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library link names them: Qt's platform themes and SVG icons and
# images, and FFmpeg for AAC recordings (opened by the major version the build's headers have).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-image-formats-plugins")
pkg_check_modules(TAVRIN_RUNTIME_FFMPEG QUIET libavcodec libavformat libavutil)
foreach(library IN ITEMS avcodec avformat avutil)
    string(REGEX MATCH "^[0-9]+" major "${TAVRIN_RUNTIME_FFMPEG_lib${library}_VERSION}")
    if(major)
        string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", lib${library}${major}")
    endif()
endforeach()
# Packed relative relocations need the loader of glibc 2.36. dpkg-shlibdeps reads the symbols a
# binary takes, not that version requirement, and would ask for 2.35.
if(TAVRIN_LINKER_PACKS_RELOCS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.36)")
endif()
# With the UI fonts installed the program uses them instead of loading its embedded copies.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring, fonts-noto-color-emoji, fonts-inter, fonts-dejavu-core, at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVRIN_PRODUCT_URL}")
set(CPACK_STRIP_FILES ON)
include(CPack)
