# The PNG sizes of the app icon (home-screen icons of the web app manifest) and the small favicon
# are rendered from their SVG sources at build time, so only the SVGs are kept in git.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(_icon_dir ${NIMBREL_RESOURCE_DIR}/images)
set(_icon_outputs)

# nimbrel_render_icon(SOURCE SIZE OUTPUT): SOURCE under resources/images, OUTPUT beside it in the build.
function(nimbrel_render_icon source size output)
  set(_in ${PROJECT_SOURCE_DIR}/resources/images/${source})
  set(_out ${_icon_dir}/${output})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${_out} ${_in}
    DEPENDS ${_in}
    COMMENT "Rendering ${output}"
    VERBATIM)
  set(_icon_outputs ${_icon_outputs} ${_out} PARENT_SCOPE)
endfunction()

nimbrel_render_icon(app-icon.svg 192 app-icon-192.png)
nimbrel_render_icon(app-icon.svg 512 app-icon-512.png)
nimbrel_render_icon(favicon.svg 32 favicon-32.png)
# What the share entry shares beside its text and link.
nimbrel_render_icon(shareicon.svg 512 shareicon.png)

add_custom_target(nimbrel_icons ALL DEPENDS ${_icon_outputs})
