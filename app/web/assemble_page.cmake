# Makes a page from index.html.in and the page's script: the folder's index.html, which loads zifferon.wasm
# beside it (preloaded, so the module's download starts with the page's), or with WASM and ICON set the
# single file zifferon.html, which carries the module and the icon inside and so works from file://.
# cmake -DTEMPLATE=... -DSCRIPT=... -DOUTPUT=... -DPANEL_COLOUR=RRGGBB -DFACE_WIDTH=.. -DFACE_HEIGHT=..
#       [-DWASM=... -DICON=...] -P assemble_page.cmake
file(READ ${SCRIPT} PAGE_SCRIPT)

function(base64_of file out)
  execute_process(COMMAND base64 -w 0 ${file} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot encode ${file} in base64")
  endif()
  set(${out} "${encoded}" PARENT_SCOPE)
endfunction()

if(DEFINED WASM)
  base64_of(${WASM} wasm)
  base64_of(${ICON} icon)
  set(HEAD_LINKS "<link rel=\"icon\" href=\"data:image/x-icon;base64,${icon}\">")
  set(WASM_INLINE "<script type=\"application/octet-stream\" id=\"zifferon-wasm\">${wasm}</script>")
else()
  set(HEAD_LINKS [=[<link rel="preload" href="zifferon.wasm" as="fetch" type="application/wasm" crossorigin>
<link rel="icon" href="zifferon.ico">
<link rel="apple-touch-icon" href="icon-192.png">
<link rel="manifest" href="manifest.webmanifest">]=])
  set(WASM_INLINE "")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
