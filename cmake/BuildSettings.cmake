# Settings fixed when the program is built. They land in the generated header
# BuildSettings.h; code reads them through pluvora::build (src/app/BuildSettings.h).
set(PLUVORA_VERSION_TEXT "2.16" CACHE STRING "Program and database version")
set(PLUVORA_DB_PASSWORD "雨水暴雨强度Pluvora2016Storm公式库Qd7x9K" CACHE STRING "Password of the shipped formula database (31 characters)")
set(PLUVORA_MAKER_URL "https://pluvora.example.cn" CACHE STRING "Maker's web address")
set(PLUVORA_UPDATE_URL "https://pluvora.example.cn/zb_users/upload/storm_formula/update.php" CACHE STRING "Update script")
set(PLUVORA_UPLOAD_URL "https://pluvora.example.cn/zb_users/upload/storm_formula/upload.php" CACHE STRING "Upload script")
set(PLUVORA_QQ_GROUP_URL "https://pluvora.example.cn/qq-group" CACHE STRING "Discussion group join link")
set(PLUVORA_UPDATE_PUBLIC_KEY "" CACHE STRING "Ed25519 public key (hex) that signs update program files")
set(PLUVORA_UPDATE_ARCHIVE_PREFIX "https://pluvora.example.cn/zb_users/upload/storm_formula/" CACHE STRING "Where update archives lie: an archive address offered must begin with this")
# An update is fetched only over https (plain http only to this computer, for tests).
foreach(setting PLUVORA_UPDATE_URL PLUVORA_UPDATE_ARCHIVE_PREFIX)
  if(NOT ${setting} MATCHES "^https://" AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    message(FATAL_ERROR "${setting} must be an https address in a release build")
  endif()
endforeach()
mark_as_advanced(PLUVORA_DB_PASSWORD PLUVORA_UPDATE_PUBLIC_KEY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
