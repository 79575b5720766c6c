# Makes the page from its parts: index.html.in, page.js, page.css, sw.js.in, manifest.webmanifest.in, the
# module, the face picture and the app icons.
#
# The folder (OUTPUT a folder): index.html and sw.js under their own names, the script, the style and the
# module named by their content (page.<hash>.js, page.<hash>.css, zifferon.<hash>.wasm), so that no cache
# anywhere can hand out an old one under a new page; the service worker's cache is named by a hash of every
# file, so a build that changes any byte is a new version. Nothing in it is inline: it works under
# Content-Security-Policy default-src 'self'. The folder's files are all made here: it is emptied first.
#
# The single file (SINGLE_FILE ON, OUTPUT a file): the script, the style, the module and the favicon inline,
# so it works from file://, where nothing else may be loaded; which is also why it cannot run under such a
# policy.
#
# cmake -DSETTINGS=<page_settings.cmake> -DOUTPUT=... [-DSINGLE_FILE=ON] [-DSCRIPT=...] -P assemble_page.cmake
# SETTINGS (written by the build) names every part; a part given with -D takes the place of the build's.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})

function(base64_of file out)
  execute_process(COMMAND base64 -w 0 ${file} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot encode ${file} in base64")
  endif()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

# The first 16 hex digits of a text's or a file's SHA-256: enough that two builds never meet.
function(short_hash_of_text text out)
  string(SHA256 hash "${text}")
  string(SUBSTRING ${hash} 0 16 hash)
  set(${out} ${hash} PARENT_SCOPE)
endfunction()
function(short_hash_of_file file out)
  file(SHA256 ${file} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(${out} ${hash} PARENT_SCOPE)
endfunction()

base64_of(${FACE} face_picture)
file(READ ${SCRIPT} script)
string(REPLACE "@FACE_PICTURE@" "${face_picture}" script "${script}")
string(REPLACE "@PANEL_COLOUR@" "${PANEL_COLOUR}" script "${script}")
file(READ ${STYLE} style)
string(REPLACE "@PANEL_COLOUR@" "${PANEL_COLOUR}" style "${style}")

if(SINGLE_FILE)
  string(REPLACE "@SINGLE_FILE@" "true" script "${script}")
  base64_of(${WASM} wasm)
  base64_of(${ICON_192} icon)
  set(HEAD "<!-- The single-file page: its script, style, module and icon are inline, so that it works from the
disk, where a page may load nothing else; so it cannot run under a Content-Security-Policy that forbids
inline script and style. The folder's page keeps each in a file of its own and runs under one. -->
<link rel=\"icon\" type=\"image/png\" href=\"data:image/png;base64,${icon}\">
<style>
${style}</style>")
  # The script before the module's text, so that the face is drawn before the browser reads that text.
  set(BODY_END "<script>
${script}</script>
<script type=\"application/octet-stream\" id=\"zifferon-wasm\">${wasm}</script>")
  configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
  return()
endif()

string(REPLACE "@SINGLE_FILE@" "false" script "${script}")
short_hash_of_text("${script}" script_hash)
short_hash_of_text("${style}" style_hash)
short_hash_of_file(${WASM} wasm_hash)
set(script_name page.${script_hash}.js)
set(style_name page.${style_hash}.css)
set(wasm_name zifferon.${wasm_hash}.wasm)

file(MAKE_DIRECTORY ${OUTPUT})
file(GLOB old_files LIST_DIRECTORIES false ${OUTPUT}/*)
if(old_files)
  file(REMOVE ${old_files})
endif()
file(WRITE ${OUTPUT}/${script_name} "${script}")
file(WRITE ${OUTPUT}/${style_name} "${style}")
file(COPY_FILE ${WASM} ${OUTPUT}/${wasm_name})
file(COPY_FILE ${ICON_192} ${OUTPUT}/icon-192.png)
file(COPY_FILE ${ICON_512} ${OUTPUT}/icon-512.png)

# The script is deferred and blocks rendering until it ran, so that the first frame has the face it draws.
set(HEAD "<link rel=\"stylesheet\" href=\"${style_name}\">
<script src=\"${script_name}\" defer blocking=\"render\"></script>
<link rel=\"preload\" href=\"${wasm_name}\" as=\"fetch\" type=\"application/wasm\" crossorigin>
<link rel=\"icon\" type=\"image/png\" href=\"icon-192.png\">
<link rel=\"apple-touch-icon\" href=\"icon-192.png\">
<link rel=\"manifest\" href=\"manifest.webmanifest\">")
set(BODY_END "")
configure_file(${TEMPLATE} ${OUTPUT}/index.html @ONLY)
configure_file(${MANIFEST} ${OUTPUT}/manifest.webmanifest @ONLY)

set(files index.html ${script_name} ${style_name} ${wasm_name} manifest.webmanifest icon-192.png icon-512.png)
set(all "")
foreach(name IN LISTS files)
  file(SHA256 ${OUTPUT}/${name} hash)
  string(APPEND all "${name} ${hash}\n")
endforeach()
short_hash_of_text("${all}" BUILD)
set(FILES "\"./\"")
foreach(name IN LISTS files)
  string(APPEND FILES ", \"${name}\"")
endforeach()
configure_file(${SERVICE_WORKER} ${OUTPUT}/sw.js @ONLY)
