# Installation (`cmake --install BUILD --prefix P`) and the Debian package (CPack, `cpack -G DEB`).
#
#   P/bin/Pluvora, P/bin/pluvora-cli       the programs
#   P/lib/pluvora/                        the profile picture writer of pluvora-cli
#   P/share/pluvora/                      the program folder of an installed program: the
#                                         manual, the area illustrations res/ and the marker
#                                         "pluvora-installed" (src/platform/Paths.h)
#   P/share/applications/pluvora.desktop  the desktop entry
#   P/share/icons/hicolor/*/apps/         the icon (SVG and PNG)
#   P/share/doc/pluvora/copyright         our notice and those of the libraries built in
include(GNUInstallDirs)

set(PLUVORA_SHARE_FOLDER ${CMAKE_INSTALL_DATADIR}/pluvora)
# Beside this file, also when the project is built as a part of another (fuzz/).
set(PLUVORA_PACKAGING ${CMAKE_CURRENT_LIST_DIR}/../packaging)

install(TARGETS pluvora-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The profile picture writer the command line loads in its profile command only; it looks for
# it beside itself and in ../lib/pluvora.
if(TARGET pluvora_profile_png)
  install(TARGETS pluvora_profile_png LIBRARY DESTINATION lib/pluvora)
endif()
install(FILES ${PLUVORA_PACKAGING}/pluvora-installed DESTINATION ${PLUVORA_SHARE_FOLDER})

if(TARGET Pluvora)
  install(TARGETS Pluvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PLUVORA_PACKAGING}/pluvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PLUVORA_PACKAGING}/pluvora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 128 256)
    install(FILES ${PLUVORA_PACKAGING}/icons/pluvora-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pluvora.png)
  endforeach()
endif()

# The documents made at build time (tools/docgen): the manual and the area illustrations.
if(TARGET pluvora-docgen)
  install(FILES "${CMAKE_BINARY_DIR}/软件说明书.pdf" DESTINATION ${PLUVORA_SHARE_FOLDER})
  install(DIRECTORY ${CMAKE_BINARY_DIR}/res/ DESTINATION ${PLUVORA_SHARE_FOLDER}/res
          FILES_MATCHING PATTERN "*.jpg" PATTERN "*.png" PATTERN "*.gif" PATTERN "*.bmp")
endif()

# The copyright file: ours, then the notices of the libraries compiled into the programs
# from their Debian packages (CLI11, BSD-3-clause; nlohmann-json, Expat), which their licences
# ask every binary copy to carry. Taken from those packages at configure time.
set(PLUVORA_COPYRIGHT "${CMAKE_BINARY_DIR}/copyright")
file(READ ${PLUVORA_PACKAGING}/copyright.head PLUVORA_COPYRIGHT_TEXT)
foreach(package libcli11-dev nlohmann-json3-dev)
  set(notice "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS ${notice})
    # Not a Debian build: the package made from it would lack the notice (the install test
    # checks for both).
    message(WARNING "${notice} not found: the copyright file lacks the notice of ${package}")
    continue()
  endif()
  file(READ ${notice} text)
  string(APPEND PLUVORA_COPYRIGHT_TEXT "\n----------------------------------------------------------------------\n"
         "From the Debian package ${package}:\n\n" "${text}")
endforeach()
file(GENERATE OUTPUT ${PLUVORA_COPYRIGHT} CONTENT "${PLUVORA_COPYRIGHT_TEXT}")
install(FILES ${PLUVORA_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pluvora)

# The Debian package: pluvora_<version>_<arch>.deb.
set(PLUVORA_PACKAGE_MAINTAINER "Pluvora <pluvora@pluvora.example.cn>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pluvora)
set(CPACK_PACKAGE_VERSION ${PLUVORA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR Pluvora)
set(CPACK_PACKAGE_CONTACT ${PLUVORA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "storm-water drainage design calculator for Chinese cities")
set(CPACK_PACKAGE_DESCRIPTION
  "Pluvora evaluates the published rainstorm-intensity formulas of Chinese provinces and cities
for a return period and a rain duration, computes the design rain flow of a catchment and sizes
roof gutters, risers, outdoor pipes and open channels with Manning's formula, showing each
calculation step by step. A detailed calculation works through a storm-sewer network (a chain
or a tree of pipe segments), computes the inverts, draws the longitudinal profile and exports a
spreadsheet. Includes the command-line tool pluvora-cli and the user manual.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PLUVORA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PLUVORA_MAKER_URL})
# The Chinese texts need a CJK font; the manual opens in the desktop's PDF viewer; Qt's
# standard dialogs and buttons read Chinese with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-microhei, xdg-utils, qt6-translations-l10n")
find_program(PLUVORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PLUVORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the Debian package lists the libraries by hand")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6widgets6, libqt6network6, libqt6gui6, libqt6core6, libqt6charts6, libsqlcipher0, libzip4, libsodium23, libdxflib3, libgsl27, libgslcblas0, libc6, libstdc++6, libgcc-s1")
endif()
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
