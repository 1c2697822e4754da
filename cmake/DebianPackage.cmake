# The Debian package made by `cpack -G DEB` in the build folder: dizaruvad_<version>_<arch>.deb,
# holding what cmake/Install.cmake installs, below /usr.
set(CPACK_PACKAGE_NAME "dizaruvad")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Zizuveva")
set(CPACK_PACKAGE_CONTACT "${DIZARUVAD_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${DIZARUVAD_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of a Japanese pachislot machine")
set(CPACK_PACKAGE_DESCRIPTION
"Dizaruvad plays one Japanese pachislot machine, game by game and exact to the
bit. Choose how many games to play, the machine setting and how many runs, and
get the whole story of each run: BIG and REG counts and odds, the balance in
yen, every game, every bonus, the rate of each small win, a slump graph and a
bonus chart. Runs are saved to and opened from .sim files.
.
The command dizaruvad-cli plays and reports runs from scripts, reproducibly
from a seed, and analyses the machine: the exact figures of every setting, an
estimate of the setting from bonus counts, and statistics of many runs.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": that section wants its programs in /usr/games, and these live in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
# Libraries from dpkg-shlibdeps; besides them the window needs the X11 platform plugin of Qt, the
# Japanese fonts it maps its fonts to and the Japanese texts of Qt's own dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")

include(CPack)
