# Installing Morvel as a Unix tool, and its Debian package:
#   cmake --install build --prefix PREFIX
#   cd build && cpack -G DEB
include(GNUInstallDirs)

# Debian keeps manual pages and changelogs compressed with gzip -9n: no
# name and no time stamp inside, so every build writes the same bytes.
# Version 1.0 has no Debian revision, so the package is native and its one
# changelog is changelog.gz, as lintian expects of a native package.
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(manual_page ${packaging_out}/morvel.1.gz)
set(changelog ${packaging_out}/changelog.gz)
add_custom_command(
  OUTPUT ${manual_page} ${changelog}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/morvel.1 ${packaging_out}/morvel.1
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${packaging_out}/changelog
  COMMAND gzip -9nf ${packaging_out}/morvel.1 ${packaging_out}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/morvel.1 ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the manual page and the changelog"
  VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${manual_page} ${changelog})

install(TARGETS morvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The documentation, with the sample game as source and as both built
# files, so that an installed morvel has a database to list at once.
get_target_property(sample_dir sample SAMPLE_DIR)
set(docs
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/docs/format.md
  ${PROJECT_SOURCE_DIR}/docs/json.md
  ${PROJECT_SOURCE_DIR}/docs/source.md
  ${PROJECT_SOURCE_DIR}/docs/editors.md
  ${PROJECT_SOURCE_DIR}/sample/gullrock.game
  ${sample_dir}/EDT80.EXE
  ${sample_dir}/EDT40.EXE
  ${CMAKE_CURRENT_LIST_DIR}/copyright
  ${changelog})
install(FILES ${docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The colouring of game sources. Vim and neovim read these folders of
# their own accord; the TextMate grammar is read from an extension folder
# for VS Code, which other editors can be pointed at as well.
set(editors ${PROJECT_SOURCE_DIR}/editors)
foreach(vimfiles vim/vimfiles nvim/site)
  install(FILES ${editors}/vim/syntax/morvel.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/${vimfiles}/syntax)
  install(FILES ${editors}/vim/ftdetect/morvel.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/${vimfiles}/ftdetect)
endforeach()
install(FILES ${editors}/package.json ${editors}/language-configuration.json ${editors}/morvel.tmLanguage.json
  DESTINATION ${CMAKE_INSTALL_DATADIR}/morvel/vscode)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Morvel developers <morvel@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the stripped binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[lister for AdventureWriter game databases
Morvel reads the game database inside an AdventureWriter editor
executable (EDT80.EXE or EDT40.EXE) and writes a complete plain-text
listing of it: the vocabulary, messages, location descriptions,
movement, objects, the vocabulary action and status tables with every
condition and action by name, the display colours and the editor's own
messages. It can also write the whole database as one JSON document,
its map as a Graphviz graph, one cross-linked HTML page, or a source in a
game language that builds back into the editor's file byte for byte; it
checks a game or a source for numbers that name nothing, and serves game
sources to editors as a language server (--lsp), with syntax colouring
for vim and editors that read TextMate grammars.
.
It is meant for people who study, port, preserve or repair such games.
Damaged databases end in one clear message, never in a crash, and
listed to a terminal, the game's control characters are shown visibly.
The package includes a small sample game and a guide to the database
format.]=])
include(CPack)
