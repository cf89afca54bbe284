# The welcome video is made at build time from our own still (resources/images/welcome-still.svg)
# by tools/welcome-video/make-welcome-video.sh, with the ffmpeg and rsvg-convert tools. Only the
# script and the still are kept in git; the video is made again when either changes.
find_program(FFMPEG_TOOL ffmpeg REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(_welcome_script ${PROJECT_SOURCE_DIR}/tools/welcome-video/make-welcome-video.sh)
set(_welcome_still ${PROJECT_SOURCE_DIR}/resources/images/welcome-still.svg)
set(_welcome_video ${NIMBREL_RESOURCE_DIR}/welcomeVideoE.mov)
add_custom_command(OUTPUT ${_welcome_video}
  COMMAND ${_welcome_script} ${_welcome_still} ${_welcome_video}
  DEPENDS ${_welcome_script} ${_welcome_still}
  COMMENT "Making the welcome video"
  VERBATIM)
add_custom_target(nimbrel_welcome_video ALL DEPENDS ${_welcome_video})
