# Writes the files that follow the udev rule: the maintainer scripts, which
# re-apply the rule to the attached devices of its vendors, and the metainfo,
# which offers the programs for those devices. Run at build time, after the
# rule itself has been generated:
#
#   cmake -DRULE=... -DSOURCE_DIR=... -DOUT_DIR=... -DPROJECT_VERSION=...
#         -DZEM_MAKER_VENDOR_ID=... -DZEM_RELEASE_DATE=... -DCPACK_PACKAGE_NAME=...
#         -P rule_derived_files.cmake
file(STRINGS ${RULE} _rule_lines REGEX "idVendor")
set(ZEM_RULE_VENDORS "")
foreach(line IN LISTS _rule_lines)
  string(REGEX MATCHALL "idVendor}==\"[0-9a-fA-F]+\"" _matches "${line}")
  foreach(match IN LISTS _matches)
    string(REGEX REPLACE ".*\"([0-9a-fA-F]+)\"" "\\1" _vendor "${match}")
    string(TOLOWER "${_vendor}" _vendor)
    list(APPEND ZEM_RULE_VENDORS ${_vendor})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES ZEM_RULE_VENDORS)
if(NOT ZEM_RULE_VENDORS)
  message(FATAL_ERROR "No idVendor==\"xxxx\" found in the udev rule ${RULE}")
endif()
set(ZEM_TESTER_MODALIASES "")
foreach(vendor IN LISTS ZEM_RULE_VENDORS)
  string(TOUPPER "${vendor}" _vendor_upper)
  string(APPEND ZEM_TESTER_MODALIASES "    <modalias>usb:v${_vendor_upper}p*d*</modalias>\n")
endforeach()
math(EXPR _maker_vendor "${ZEM_MAKER_VENDOR_ID}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" _maker_vendor "${_maker_vendor}")
string(TOUPPER "000${_maker_vendor}" _maker_vendor)
string(REGEX REPLACE "^.*(....)$" "\\1" _maker_vendor "${_maker_vendor}")
set(ZEM_UPGRADER_MODALIASES "    <modalias>usb:v${_maker_vendor}p*d*</modalias>\n")
string(STRIP "${ZEM_TESTER_MODALIASES}" ZEM_TESTER_MODALIASES)
string(STRIP "${ZEM_UPGRADER_MODALIASES}" ZEM_UPGRADER_MODALIASES)
list(JOIN ZEM_RULE_VENDORS " " ZEM_RULE_VENDORS)

# Maintainer scripts: reload udev and re-apply the rule after install and
# removal.
foreach(script IN ITEMS postinst postrm)
  set(ZEM_SCRIPT_NAME ${script})
  if(script STREQUAL "postinst")
    set(ZEM_SCRIPT_DONE "installed")
    set(ZEM_SCRIPT_ACTIONS "configure")
  else()
    set(ZEM_SCRIPT_DONE "removed")
    set(ZEM_SCRIPT_ACTIONS "remove|purge")
  endif()
  configure_file(${SOURCE_DIR}/debian/udev_reload.sh.in ${OUT_DIR}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

foreach(id IN ITEMS com.zemrik.Tesvane com.zemrik.Flashory)
  configure_file(${SOURCE_DIR}/${id}.metainfo.xml.in ${OUT_DIR}/${id}.metainfo.xml @ONLY)
endforeach()
